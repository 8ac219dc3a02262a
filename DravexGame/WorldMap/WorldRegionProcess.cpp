// The region's frame: its tickers, in a fixed order, on the game's frame
// time.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldMapIndicators.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "TarnBase/General/Console.h"

#include <algorithm>

namespace {

// The feature switch that stops every region gaining plotting points.
constexpr int kPlottingPauseFeature = 5;

} // namespace

// Runs from the first Process and not from loading, because the intervals come from the manager's
// and the agency's descriptions. Without one of them, the tickers it feeds keep the interval they
// already had.
void TEntWorldRegion::InitialiseTickers() {
    mTickersInitialised = true;
    if (const TEntWorldDominationManagerDescription* manager = mManagerDescription) {
        mPlotTicker.SetInterval(manager->mPlottingInterval);
        mStealTicker.SetInterval(manager->mLootingInterval);
        mJusticeCheckTicker.SetInterval(manager->mJusticePresenceCheckInterval);
        mJusticeModifierTicker.SetInterval(float(manager->mJusticePresenceIncrementInterval));
    }
    if (const TEntLawAgencyDescription* agency = GetLawAgencyValues())
        mHeatTicker.SetInterval(agency->mWorldDominationHeatInterval);
    mFeedbackTicker.SetInterval(WorldDomFeedbackInterval);
    // A loaded heat is kept when it is above the calculated one and is raised otherwise: 30 from
    // the record with 45 calculated starts at 45.
    mHeat = std::max(mHeat, CalculateHeat(false));
}

// The order of the steps matters. The justice check comes before the modifier and the heat, so it
// rolls with the values left by the frame before, and an increment or decay due in this frame
// counts from the next check on.
void TEntWorldRegion::Process() {
    float seconds = GetGameTimer().GetFrameStepSeconds();
    if (!mTickersInitialised) InitialiseTickers();
    const bool inWorld = mClump && mClump->IsInWorld();
    // The display flag is compared with the clump's real state every frame, so the table is
    // touched only when the two differ.
    if (GetTableDisplayFlag(TWorldMapTableScene::ShowRegions) && !inWorld)
        AddToWorld();
    else if (!GetTableDisplayFlag(TWorldMapTableScene::ShowRegions) && inWorld)
        RemoveFromWorld();
    ProcessPlotting(seconds);
    ProcessStealing(seconds);
    ProcessJusticeCheck(seconds);
    ProcessJusticeModifier(seconds);
    ProcessHeat(seconds);
    if (mFeedbackTicker.Tick(seconds) > 0) ShowRegionActivityIndicator(this);
    ProcessInformation();
    ProcessHiding(seconds);
}

void TEntWorldRegion::ProcessPlotting(float seconds) {
    // Tick answers how many intervals ended, so a long frame that completes two of them gains
    // points twice. Ticks that fall during an act or a pause are used up by the continue and are
    // not made good later.
    for (int32_t ticks = mPlotTicker.Tick(seconds); ticks > 0; --ticks) {
        if (mCurrentAct || GetGameSession()->GetGuiFeature(kPlottingPauseFeature)) continue;
        // CalculatePlotting may be negative. A level of 3 with a result of -5 stops at 0.
        mPlottingLevel = std::max(0, mPlottingLevel + CalculatePlotting(false));
    }
}

void TEntWorldRegion::ProcessStealing(float seconds) {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    // Read again every frame, since the manager's interval can change during the game. The one set
    // by InitialiseTickers lasts only while no manager is found.
    if (manager) mStealTicker.SetInterval(manager->GetLootingInterval());
    for (int32_t ticks = mStealTicker.Tick(seconds); ticks > 0; --ticks) {
        // Ticks are spent even while the region is not stealing, is empty or has an act running,
        // so no loot builds up for later.
        if (mActivity != Stealing || mMinions.empty() || mCurrentAct) continue;
        int32_t cash = GetCash(false);
        if (cash > 0 && manager) manager->AddCashToReturn(cash);
    }
}

void TEntWorldRegion::ProcessJusticeCheck(float seconds) {
    int32_t divisor = mManagerDescription ? mManagerDescription->mChanceOfJusticePresence : 0;
    for (int32_t ticks = mJusticeCheckTicker.Tick(seconds); ticks > 0; --ticks) {
        // Guards the division below, which would otherwise be by zero without a manager
        // description. The ticker has moved on by then, so its timing goes on as usual.
        if (divisor <= 0) break;
        // Integer arithmetic: heat 40 with a divisor of 200 gives 20, and a modifier of 5 makes
        // the chance 25, so a pick below 25 succeeds.
        int32_t chance = std::min(mHeat * 100 / divisor + mJusticePresenceModifier, 100);
        // The draw is made on each tick, even when the chance is 0 or 100, so the number of draws
        // from the game's generator does not depend on the heat.
        if (PickGameRandomIndex(100) >= chance) continue;
        TEntLawAgency* agency = GetLawAgency();
        const TEntLawAgencyDescription* values = agency ? agency->GetAgencyDescription() : nullptr;
        if (values && agency->IsEnabled()) CreateAttritionPiece(values->mAttritionPieceID, 1);
        // A successful roll spends the modifier even if no piece was created, as with a disabled
        // agency. Further ticks in the same frame roll on heat alone.
        mJusticePresenceModifier = 0;
    }
}

// Builds up the bonus that ProcessJusticeCheck adds to its chance: an increment of 2 over 3 ticks
// adds 6. The bonus of an emptied region is cleared at the next tick, not at the moment the last
// minion leaves.
void TEntWorldRegion::ProcessJusticeModifier(float seconds) {
    int32_t ticks = mJusticeModifierTicker.Tick(seconds);
    if (ticks <= 0) return;
    if (mMinions.empty())
        mJusticePresenceModifier = 0;
    else if (mManagerDescription)
        mJusticePresenceModifier += mManagerDescription->mJusticePresenceIncrement * ticks;
}

void TEntWorldRegion::ProcessHeat(float seconds) {
    const TEntLawAgencyDescription* agency = GetLawAgencyValues();
    // Leaves before the ticker is advanced, so a region without an agency keeps both its heat and
    // its time left.
    if (!agency) return;
    for (int32_t ticks = mHeatTicker.Tick(seconds); ticks > 0; --ticks) {
        mHeat -= agency->mWorldDominationHeatDecay;
        // The calculated heat is a floor under the decay: 50 less a decay of 5 gives 45, but a
        // calculated 48 holds it at 48.
        mHeat = std::max(mHeat, CalculateHeat(false));
        TEntWorldDominationManager* manager = FindWorldDominationManager();
        int32_t reduction = manager ? manager->GetWorldModifier(3) : 0;
        // The world modifier shortens the wait, to no less than half. With an agency interval of
        // 60 seconds, a reduction of 30 gives 42 seconds, and one of 80 gives 30.
        float interval = float(std::max(50, 100 - reduction)) * agency->mWorldDominationHeatInterval * 0.01f;
        mHeatTicker.SetInterval(interval);
        // The time left is set as well, so the next decay is one full new interval away and the
        // changed length applies at once.
        mHeatTicker.SetTimeLeft(interval);
        if (manager) manager->SetHeatDirty();
    }
}

// Takes the region's information objective off the player's list once enough is known. It runs
// every frame, and the status test keeps SetStatus from being called again when the objective is
// already off.
void TEntWorldRegion::ProcessInformation() {
    const TEntWorldRegionDescription* description = GetRegionDescription();
    if (!description || GetInfoLevel() < description->mInformationEntityThreshold) return;
    uint32_t objective = const_cast<TEntWorldRegionDescription*>(description)->GetInformationEntity();
    TObjectiveList* objectives = GetPlayer() ? GetPlayer()->GetObjectives() : nullptr;
    // Status 0 takes the objective off the list (completing it would set 2).
    if (objective != 0 && objectives && objectives->GetStatus(objective) != ObjectiveNone)
        objectives->SetStatus(objective, ObjectiveNone, 0);
}

void TEntWorldRegion::ProcessHiding(float seconds) {
    if (mActivity != Hiding) return;
    mHidingTimeout -= seconds;
    // A timeout of exactly 0 still hides for this frame; only a negative one ends it.
    if (mHidingTimeout >= 0.0f) return;
    mActivity = mOldActivity;
    // When the activity before was hiding too, the region starts another full hiding period and
    // drops its act instead of coming out.
    if (mActivity == Hiding) {
        mHidingTimeout = mManagerDescription ? mManagerDescription->mHidingDuration : 0.0f;
        AbortCurrentAct();
    }
}
