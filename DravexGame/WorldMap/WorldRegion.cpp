/*
 * Keeps what a region of the world map holds: its minions, its activity, its current act and the
 * numbers worked out from them. Minions are tracked twice, as referenced pointers in mMinions and
 * as present, requested and returning counts per description ID in mMinionStates, and the two must
 * change together. A minion is requested, arrives, may be flagged to return, and is handed out
 * with its reference by CollectReturning when no act is running. Arrivals and departures also
 * shift the modifiers and void the cached cash. Heat, cash, plotting and information levels are
 * computed from these, the region's description and the domination manager.
 */
#include "DravexGame/WorldMap/WorldRegion.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/WorldAttrition.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "TarnBase/General/Console.h"

#include <algorithm>
#include <cstdio>

TCVar<bool> DF_WorldMapAlwaysBreachSecrecy("DF_WorldMapAlwaysBreachSecrecy", "Always count as breaching security.",
                                           false);
TCVar<float> WorldDomFeedbackInterval("WorldDomFeedbackInterval", "", 10.0f);

namespace worldmap {

// Null both for a null minion and for one whose description is of another type; callers count such
// a minion's values as 0.
const TEntMinionDescription* MinionValues(const TEntCharacter* minion) {
    return minion ? dynamic_cast<const TEntMinionDescription*>(minion->GetDescription()) : nullptr;
}

uint32_t DescriptionIDOf(const TEntity* entity) {
    return entity && entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
}

// Unlike DescriptionIDOf, this needs an entity that is not null.
const char* ShortNameOf(const TEntity* entity) {
    const char* name = entity->GetDescription() ? entity->GetDescription()->GetShortName().GetData() : nullptr;
    return name ? name : "";
}

} // namespace worldmap

namespace {

using worldmap::DescriptionIDOf;
using worldmap::MinionValues;
using worldmap::ShortNameOf;

// The largest CashPotential and JusticePresence of every region description
// read, the scale of their ratings.
int32_t gLargestCashPotential = 0;
int32_t gLargestJusticePresence = 0;

// The sum of one value of the minions' descriptions (0 for a minion without
// one), each printed as "<name>: <value><unit>" when asked.
int32_t SumMinionValues(const std::vector<TEntCharacter*>& minions, int32_t TEntMinionDescription::*field,
                        const char* unit, bool print) {
    int32_t sum = 0;
    char line[256];
    for (TEntCharacter* minion : minions) {
        const TEntMinionDescription* values = MinionValues(minion);
        int32_t value = values ? values->*field : 0;
        sum += value;
        if (print) {
            std::snprintf(line, sizeof(line), "%s: %i%s", ShortNameOf(minion), value, unit);
            ConsolePrint(line);
        }
    }
    return sum;
}

void Print(const char* format, int a, int b = 0) {
    char line[256];
    // Both numbers are passed whatever the format uses; printf formatting ignores the surplus one.
    std::snprintf(line, sizeof(line), format, a, b);
    ConsolePrint(line);
}

} // namespace

// --- Description ---

TError TEntWorldRegionDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntityDescription::ReadAscii(filter);
    for (;;) {
        // The case numbers below are positions in this keyword list, so the two must be kept in
        // the same order. "---" is 0 and falls to the default, and reading goes on until no
        // keyword matches.
        int key = MatchKeyword(&filter, 7, "---", "Region", "JusticePresence", "CashPotential", "Secrecy",
                               "InformationEntityThreshold", "InsetGeometry");
        if (key < 0) break;
        switch (key) {
        case 1: ReadKeywordInteger(mRegion); break;
        case 2: ReadKeywordInteger(mJusticePresence); break;
        case 3: ReadKeywordInteger(mCashPotential); break;
        case 4: ReadKeywordInteger(mSecrecy); break;
        case 5: ReadKeywordInteger(mInformationEntityThreshold); break;
        case 6: {
            mInsetGeometry = GetKeywordLine().ReadValue();
            mInsetGeometry.TrimLeft(" \t").TrimRight(" \t\r\n");
            break;
        }
        default: break;
        }
    }
    if (mRegion < 0 || mRegion > 4) ReportKeywordError("Region %d names no law agency (0 to 4)", mRegion);
    // The maxima only grow, and ratings are scaled by them at the time of the call, so a rating
    // asked for before all regions are read can come out higher than later.
    gLargestCashPotential = std::max(gLargestCashPotential, mCashPotential);
    gLargestJusticePresence = std::max(gLargestJusticePresence, mJusticePresence);
    return result;
}

int32_t TEntWorldRegionDescription::GetCashRating() const {
    // The product comes first because the division is an integer one: 500 against a largest of
    // 1500 gives 4500 / 1500 = 3, where dividing first would give 0. The richest region rates 9.
    return gLargestCashPotential > 0 ? mCashPotential * 9 / gLargestCashPotential : 0;
}

int32_t TEntWorldRegionDescription::GetJusticeRating() const {
    return gLargestJusticePresence > 0 ? mJusticePresence * 9 / gLargestJusticePresence : 0;
}

TString TEntWorldRegionDescription::GetCameraDummyName() const {
    TString name("Pos_Dummy_Camera_");
    name.Append(GetObjectName().GetData() ? GetObjectName().GetData() : "");
    return name;
}

// --- Life ---

TEntWorldRegion::~TEntWorldRegion() {
    // Both calls clear what they release, so running them again after Destroy releases nothing
    // twice.
    ReleaseMinions();
    ReleaseCurrentAct();
}

void TEntWorldRegion::ReleaseCurrentAct() {
    if (mCurrentAct) mCurrentAct->Release();
    mCurrentAct = nullptr;
}

const TEntWorldRegionDescription* TEntWorldRegion::GetRegionDescription() const {
    return dynamic_cast<const TEntWorldRegionDescription*>(GetDescription());
}

TEntLawAgency* TEntWorldRegion::GetLawAgency() const {
    const TEntWorldRegionDescription* description = GetRegionDescription();
    return description ? FindLawAgency(description->mRegion) : nullptr;
}

const TEntLawAgencyDescription* TEntWorldRegion::GetLawAgencyValues() const {
    TEntLawAgency* agency = GetLawAgency();
    return agency ? agency->GetAgencyDescription() : nullptr;
}

void TEntWorldRegion::RegisterWithManager() {
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    if (!manager) return;
    manager->RegisterRegion(this);
    // The description is kept for the hiding duration and the plotting decay; both count as 0
    // while there is none.
    mManagerDescription = manager->GetManagerDescription();
}

void TEntWorldRegion::AddToGame(TPlayer* player) {
    TEntity::AddToGame(player);
    // While the grid is loading, the region is not registered here, so mManagerDescription is not
    // set by this call either.
    if (!GetWorldGrid().IsLoading()) RegisterWithManager();
    LinkProcessList(this);
}

void TEntWorldRegion::ReleaseMinions() {
    for (TEntCharacter* minion : mMinions) minion->Release();
    mMinions.clear();
}

void TEntWorldRegion::Destroy() {
    // The region's own clean-up runs once, however often Destroy is called.
    if (!IsDestroyed()) {
        ReleaseMinions();
        ReleaseCurrentAct();
        UnlinkProcessList(this);
        RemoveFromWorld();
        DropInset();
    }
    TEntity::Destroy();
}

void TEntWorldRegion::DropInset() {
    if (!mInset) return;
    TWorldMapTableScene* table = GetWorldMapTableScene();
    // The marker standing on the inset and the world holding it are both found through the inset,
    // so they must let go of it before it is deleted.
    if (TGui3DModel* marker = table ? table->GetRegionMarkerOn(mInset) : nullptr) marker->RemoveFromScene();
    if (T3DWorld* world = mInset->GetRayWorld()) world->RemoveClump(mInset);
    delete mInset;
    mInset = nullptr;
}

void TEntWorldRegion::AddToWorld() {
    TWorldMapTableScene* table = GetWorldMapTableScene();
    if (!table || !mClump || mClump->IsInWorld()) return;
    const TEntWorldRegionDescription* description = GetRegionDescription();
    // The inset is built the first time the region enters the world. RemoveFromWorld leaves it
    // alone, so a later entry uses the same one; DropInset ends it.
    if (!mInset && description && !description->mInsetGeometry.IsEmpty()) {
        mInset = new TElementClump;
        mInset->AddGeometry(description->mInsetGeometry.GetData(), 0);
    }
    table->AddRegion(this);
}

void TEntWorldRegion::RemoveFromWorld() {
    TWorldMapTableScene* table = GetWorldMapTableScene();
    if (!table || !mClump || !mClump->IsInWorld()) return;
    table->RemoveRegion(this);
}

// --- Minion states ---

int32_t TEntWorldRegion::GetPresentCount(uint32_t descriptionID) const {
    auto found = mMinionStates.find(descriptionID);
    return found == mMinionStates.end() ? 0 : found->second.mPresent;
}

int32_t TEntWorldRegion::GetRequestedCount(uint32_t descriptionID) const {
    auto found = mMinionStates.find(descriptionID);
    return found == mMinionStates.end() ? 0 : found->second.mRequested;
}

void TEntWorldRegion::AddRequested(uint32_t descriptionID) {
    // Asked before the new request is counted, or the region would never look deserted. The first
    // minion for a deserted region resets its activity to Stealing, whatever was set before.
    bool anyone = std::any_of(mMinionStates.begin(), mMinionStates.end(), [](const auto& entry) {
        return entry.second.mPresent > 0 || entry.second.mRequested > 0;
    });
    if (!anyone) SetActivity(Stealing);
    ++mMinionStates[descriptionID].mRequested;
}

void TEntWorldRegion::RemoveRequested(uint32_t descriptionID) {
    auto found = mMinionStates.find(descriptionID);
    // A request that has already been met or withdrawn is not taken off again, so the count stays
    // at 0 or above.
    if (found != mMinionStates.end() && found->second.mRequested > 0) --found->second.mRequested;
}

bool TEntWorldRegion::FlagForReturn(uint32_t descriptionID) {
    auto found = mMinionStates.find(descriptionID);
    // Keeps the returning count within the present one: with 3 present, a fourth flag is refused.
    // A flag marks a number, not a particular minion, and the minion stays in the region until it
    // is collected.
    if (found == mMinionStates.end() || found->second.mReturning >= found->second.mPresent) return false;
    ++found->second.mReturning;
    return true;
}

bool TEntWorldRegion::TakeReturn(uint32_t descriptionID) {
    auto found = mMinionStates.find(descriptionID);
    if (found == mMinionStates.end() || found->second.mReturning < 1) return false;
    // Takes back one flag and nothing else; the present count and the minion itself are changed by
    // TakeMinion.
    --found->second.mReturning;
    return true;
}

bool TEntWorldRegion::HasRequestsOrReturns() const {
    return std::any_of(mMinionStates.begin(), mMinionStates.end(),
                       [](const auto& entry) { return entry.second.mRequested > 0 || entry.second.mReturning > 0; });
}

void TEntWorldRegion::PurgeMinionState() {
    for (auto it = mMinionStates.begin(); it != mMinionStates.end();) {
        const TRegionMinionState& state = it->second;
        // The other methods leave entries behind when their counts reach 0; this is where they go.
        if (state.mPresent == 0 && state.mRequested == 0 && state.mReturning == 0)
            it = mMinionStates.erase(it);
        else
            ++it;
    }
}

void TEntWorldRegion::AddMinionModifiers(TEntCharacter* minion, int32_t sign) {
    const TEntMinionDescription* values = MinionValues(minion);
    if (!values) return;
    // Called with +1 on arrival and -1 on departure. The sums are kept unclipped so that the two
    // cancel exactly; the limits are applied in the getters.
    mActTimeModifier += sign * values->mAOITimeModifier;
    mActHeatModifier += sign * values->mAOIHeatModifier;
    mInformationModifier += sign * values->mInfoModifier;
}

bool TEntWorldRegion::MinionArrives(TEntCharacter* minion) {
    uint32_t id = DescriptionIDOf(minion);
    auto found = mMinionStates.find(id);
    // A minion is let in only against an open request of its kind. A null minion has the ID 0, so
    // the lookup above does no harm before this check.
    if (!minion || found == mMinionStates.end() || found->second.mRequested < 1) return false;
    int32_t before = CalculateHeat(false);
    --found->second.mRequested;
    ++found->second.mPresent;
    minion->AddRef();
    mMinions.push_back(minion);
    mCashCache = -1;
    // mHeat moves by the change the newcomer makes, not to the calculated value: if that goes from
    // 20 to 35, mHeat rises by 15. The first value must therefore be taken before the minion joins
    // the list.
    mHeat += CalculateHeat(false) - before;
    AddMinionModifiers(minion, +1);
    return true;
}

TEntCharacter* TEntWorldRegion::TakeMinion(uint32_t descriptionID) {
    auto it = std::find_if(mMinions.begin(), mMinions.end(),
                           [descriptionID](TEntCharacter* minion) { return DescriptionIDOf(minion) == descriptionID; });
    if (it == mMinions.end()) return nullptr;
    TEntCharacter* minion = *it;
    mMinions.erase(it);
    // The returning count is left to the caller; CollectReturning lowers it before calling. The
    // present count can be lowered without a check because a minion of this kind was just found.
    --mMinionStates[descriptionID].mPresent;
    AddMinionModifiers(minion, -1);
    mCashCache = -1;
    // The region's reference goes to the caller with the pointer.
    return minion;
}

void TEntWorldRegion::CollectReturning(std::vector<TEntCharacter*>& out) {
    // No one leaves while an act is set. The flags stay, and SetCurrentAct calls for the
    // helicopter once the act is cleared.
    if (mCurrentAct) return;
    for (auto& [id, state] : mMinionStates) {
        while (state.mReturning > 0) {
            // Lowered before the search, so the loop ends even if no minion of this kind is found.
            // TakeMinion touches an entry that already exists, so walking the map stays valid.
            --state.mReturning;
            if (TEntCharacter* minion = TakeMinion(id)) out.push_back(minion);
        }
    }
    // Losing a minion with a heat benefit can raise the calculated heat, and mHeat follows it up
    // but not down: at 40, a calculated 55 makes it 55, while 25 leaves it at 40.
    mHeat = std::max(mHeat, CalculateHeat(false));
}

void TEntWorldRegion::RemoveLostMinions() {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    for (auto it = mMinions.begin(); it != mMinions.end();) {
        TEntCharacter* minion = *it;
        if (!IsLostMinion(minion)) {
            ++it;
            continue;
        }
        it = mMinions.erase(it);
        uint32_t id = DescriptionIDOf(minion);
        TRegionMinionState& state = mMinionStates[id];
        --state.mPresent;
        // With 3 present and 3 flagged, one loss leaves 2 of each. With 3 present and 1 flagged,
        // the flag stays, since another of the same kind can still go.
        if (state.mPresent < state.mReturning) {
            // A lost minion that was flagged to come back comes no more.
            --state.mReturning;
            if (manager) manager->SubtractCommitted(id, -1);
        }
        // The modifiers are read from the minion's description, so they must come off before the
        // release, which may drop the last reference.
        AddMinionModifiers(minion, -1);
        minion->Release();
        mCashCache = -1;
    }
    if (auto* act = dynamic_cast<TEntActOfInfamy*>(mCurrentAct)) act->PruneMinions();
    RefreshRegion(this);
}

// --- Activity and acts ---

int32_t TEntWorldRegion::GetActivity() const {
    bool requested = std::any_of(mMinionStates.begin(), mMinionStates.end(),
                                 [](const auto& entry) { return entry.second.mRequested > 0; });
    // mActivity keeps its value while the region is deserted, but callers are told Empty until a
    // minion is present or requested.
    return !mMinions.empty() || requested ? mActivity : int32_t(Empty);
}

float TEntWorldRegion::GetActivityProgress() const {
    // 3 of 4 acts give 0.75; with none counted the progress reads as complete.
    return mActsCounted > 0 ? float(mActsCompleted) / float(mActsCounted) : 1.0f;
}

static float HidingDurationOf(const TEntWorldDominationManagerDescription* description) {
    return description ? description->mHidingDuration : 0.0f;
}

void TEntWorldRegion::AbortCurrentAct() {
    if (auto* act = dynamic_cast<TEntActOfInfamy*>(mCurrentAct)) act->AbortAct();
}

void TEntWorldRegion::SetActivity(int32_t activity) {
    // mOldActivity remembers the last activity other than Hiding set here, for SetCurrentAct to
    // return to. Setting Hiding again restarts its timeout.
    mActivity = activity;
    if (activity == Hiding) {
        mHidingTimeout = HidingDurationOf(mManagerDescription);
        AbortCurrentAct();
    } else {
        mOldActivity = activity;
    }
}

void TEntWorldRegion::SetCurrentAct(TEntity* act) {
    // The new reference is taken before the old one is released, so passing the act already set
    // cannot destroy it in between.
    if (act) act->AddRef();
    ReleaseCurrentAct();
    mCurrentAct = act;
    if (act && mActivity == Hiding) {
        // A new act brings the region out of hiding and back to its remembered activity.
        mActivity = mOldActivity;
        if (mActivity == Hiding) {
            mHidingTimeout = HidingDurationOf(mManagerDescription);
            AbortCurrentAct();
        }
    }
    if (act) return;
    // Minions held back by the act may leave now.
    bool returning = std::any_of(mMinionStates.begin(), mMinionStates.end(),
                                 [](const auto& entry) { return entry.second.mReturning > 0; });
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    // CollectReturning gave out no one during the act, so flagged minions may still be waiting for
    // transport.
    if (returning && manager) manager->LaunchHelicopterIfNone();
}

// --- Calculations ---

int32_t TEntWorldRegion::CalculateHeat(bool print) const {
    if (mMinions.empty()) return 0;
    char line[256];
    if (print) {
        ConsolePrint(GetTextDescription().GetData() ? GetTextDescription().GetData() : "");
        ConsolePrint("-------");
    }
    // A minion with a heat benefit lowers the pool that the others' penalties fill, while its own
    // penalty goes to the fixed part, which no benefit can offset.
    int32_t pooled = 0, fixed = 0;
    for (TEntCharacter* minion : mMinions) {
        const TEntMinionDescription* values = MinionValues(minion);
        int32_t benefit = values ? values->mRegionalHeatBenefit : 0;
        int32_t penalty = values ? values->mRegionalHeatPenalty : 0;
        if (benefit > 0) {
            pooled -= benefit;
            fixed += penalty;
        } else {
            pooled += penalty;
        }
        if (print) {
            std::snprintf(line, sizeof(line), "%s: UnModified: %3i Modified: %3i", ShortNameOf(minion),
                          benefit > 0 ? penalty : 0, benefit > 0 ? -benefit : penalty);
            ConsolePrint(line);
        }
    }
    // Benefits cannot push the pool below 0. A minion with benefit 10 and penalty 4 beside
    // penalties of 6 and 12 gives 8 + 4 = 12; beside the 6 alone it gives 0 + 4 = 4.
    int32_t total = std::max(pooled, 0) + fixed;
    const TEntWorldRegionDescription* description = GetRegionDescription();
    int32_t justicePresence = description ? description->mJusticePresence : 0;
    // The modifier scales the justice presence, which is then added to 100 percent: a presence of
    // 40 with a modifier of -50 gives 50 * 40 / 100 + 100 = 120. A total of 12 then makes 1440 /
    // 100 = 14.
    int32_t multiplier = (mJusticeModifier + 100) * justicePresence / 100 + 100;
    int32_t heat = total * multiplier / 100;
    if (print) {
        Print("Total: %i x %i%% = ", total, multiplier);
        Print("              %i", heat);
        if (heat > 100) ConsolePrint("Clipped to 100");
        ConsolePrint("");
    }
    return std::min(heat, 100);
}

int32_t TEntWorldRegion::GetCashPotential(bool print) const {
    int32_t percentage = SumMinionValues(mMinions, &TEntMinionDescription::mCashPotentialPercentage, " percent", print);
    // Three minions of 45 percent each add up to 135 and count as 100.
    return std::min(percentage, 100);
}

int32_t TEntWorldRegion::GetCash(bool print) {
    // -1 marks the cache as stale, which arrivals, departures and losses do. Printing always
    // recalculates, so that the single lines appear.
    if (!print && mCashCache != -1) return mCashCache;
    if (print) {
        ConsolePrint("Cash Calculation");
        ConsolePrint("----");
    }
    int32_t percentage = GetCashPotential(print);
    const TEntWorldRegionDescription* description = GetRegionDescription();
    int32_t potential = description ? description->mCashPotential : 0;
    // A potential of 2000 at 35 percent yields 700.
    int32_t cash = int32_t(float(potential) * float(percentage) * 0.01f);
    if (print) {
        char line[256];
        std::snprintf(line, sizeof(line), "Total Cash: %i x %f%% = ", potential, double(percentage));
        ConsolePrint(line);
        Print("                %i", cash);
    }
    mCashCache = cash;
    return cash;
}

int32_t TEntWorldRegion::CalculatePlotting(bool print) const {
    if (print) {
        ConsolePrint("Plotting Calculation");
        ConsolePrint("----");
    }
    if (mMinions.empty()) {
        // A region without minions loses plotting points: a decay of 4 returns -4. With minions
        // who do something else the result is 0, neither gain nor loss.
        int32_t decay = mManagerDescription ? mManagerDescription->mPlottingDecay : 0;
        if (print) Print("No Minions Present: %i Decay", -decay);
        return -decay;
    }
    if (mActivity != Plotting) {
        if (print) ConsolePrint("No Minions Plotting: 0 Points");
        return 0;
    }
    int32_t sum = SumMinionValues(mMinions, &TEntMinionDescription::mPlottingBenefit, "", print);
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    int32_t fromBase = manager ? manager->GetWorldModifier(0) : 0;
    if (print) {
        Print("Plotting benefit from base: %i", fromBase);
        Print("Total Plotting Benefit: %i", sum + fromBase);
    }
    // Minions worth 3 and 5 with 2 from the base give 10 points.
    return sum + fromBase;
}

void TEntWorldRegion::PrintInfo() {
    ConsolePrint(GetTextDescription().GetData() ? GetTextDescription().GetData() : "");
    ConsolePrint("-----------------");
    ConsolePrint("");
    Print("Plotting Level: %i", mPlottingLevel);
    ConsolePrint("");
    CalculatePlotting(true);
    ConsolePrint("");
    // This also renews the cached cash.
    GetCash(true);
}

// --- Information and modifiers ---

int32_t TEntWorldRegion::GetInfoLevel() const {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    // The modifier is a percentage on top of 100: an information level of 80 with a modifier of 25
    // gives 125 * 80 / 100 = 100. Without a manager the level is 0.
    return manager ? (mInformationModifier + 100) * manager->GetCurrentInfoLevel() / 100 : 0;
}

int32_t TEntWorldRegion::GetActualInfoLevel() const {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    return manager ? (mInformationModifier + 100) * manager->GetActualInfoLevel() / 100 : 0;
}

bool TEntWorldRegion::IsInfoKnown() const {
    if (DF_WorldMapAlwaysBreachSecrecy) return true;
    const TEntWorldRegionDescription* description = GetRegionDescription();
    // Reaching the secrecy value exactly is enough. The console variable above overrides the test,
    // even for a region without a description.
    return description && GetInfoLevel() >= description->mSecrecy;
}

void TEntWorldRegion::AddModifiers(int32_t justice, int32_t actTime, int32_t actRisk) {
    // These add to the running sums, so an effect is undone by passing the same values negated.
    // The act time sum is shared with the minions' modifiers.
    mJusticeModifier += justice;
    mActTimeModifier += actTime;
    mActRiskModifier += actRisk;
}

// The limit applies to the value read, not to the sum: -70 reads as -50, and after +30 it reads as
// -40, not -20.
int32_t TEntWorldRegion::GetActTimeModifier() const { return std::max(mActTimeModifier, -50); }

int32_t TEntWorldRegion::GetActHeatModifier() const { return std::max(mActHeatModifier, -50); }

TVector3 TEntWorldRegion::GetDummyPosition(const char* format, int32_t number) const {
    TVector3 position = GetPosition();
    if (!mClump) return position;
    const char* objName = GetDescription()->GetObjectName().GetData();
    char name[128];
    // The format must take the object name first and the number second; for minion 3 of an object
    // X this makes "Pos_Dummy_Minion_X_03".
    std::snprintf(name, sizeof(name), format, objName ? objName : "", number);
    int32_t index = mClump->GetDummyIndex(name);
    // Without a clump or a dummy of that name, the region's own position is the answer.
    if (index >= 0) mClump->GetDummyPos(index, position);
    return position;
}

TVector3 TEntWorldRegion::GetMinionPosition(int32_t number) const {
    return GetDummyPosition("Pos_Dummy_Minion_%s_%02d", number);
}

TVector3 TEntWorldRegion::GetClumpPosition() const {
    if (!mClump) return GetPosition();
    const TObb3 box = mClump->GetObb();
    TVector3 at(0.0f, 0.0f, 0.0f);
    if (!box.mEmpty)
        at = TVector3((box.mMin.x + box.mMax.x) * 0.5f, (box.mMin.y + box.mMax.y) * 0.5f,
                      (box.mMin.z + box.mMax.z) * 0.5f);
    // The box centre is in the box's own frame and is carried over by its transform: corners
    // (0,0,0) and (4,2,6) give (2,1,3) before that. An empty box yields the transform's origin.
    at.Mul(box.mTransform);
    return at;
}

TEntity* TEntWorldRegion::CreateAttritionPiece(uint32_t descriptionID, int32_t dummyNumber) {
    // Half a turn about z, facing out of the table.
    const TQuaternion halfTurn(0.0f, 0.0f, 0.0f, 1.0f);
    TVector3 position = GetDummyPosition("Pos_Dummy_Agent_%s_%02i", dummyNumber);
    TEntity* piece = CreateEntity(descriptionID, position, halfTurn, NewEntityID());
    if (!piece) return nullptr;
    piece->AddToGame(GetPlayer());
    // The piece joins the game before it is attached. An entity of another type is still created
    // and returned, but not tied to the region.
    if (auto* attrition = dynamic_cast<TEntWorldAttrition*>(piece)) attrition->AttachToRegion(this);
    return piece;
}
