/*
 * Runs a timed threat piece in a world region and rolls for the minions it may cost that region.
 * Each frame Process settles the model on the table, counts down the piece's time and passes due
 * attrition ticks to Roll, which goes through the region to the manager; the losses come back up
 * the same path in a map of description IDs to counts, from which Roll builds an event record. The
 * region's modifiers are added on attaching, placing or loading and taken off in Destroy, so a
 * change to one side needs the matching change on the other.
 */
#include "DravexGame/WorldMap/WorldAttrition.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/FigureBase.h"
#include "DravexGame/WorldMap/TableWorld.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldEventLog.h"
#include "DravexGame/WorldMap/WorldMapAlertIndicator.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/General/NameHash.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

TCVar<bool> DF_WorldMapShowAttritionWorking("DF_WorldMapShowAttritionWorking", "Shows attrition workings.", false);

namespace {

using worldmap::DescriptionIDOf;
using worldmap::MinionValues;
using worldmap::ShortNameOf;

// The attribute has the compiler check the arguments against the format as it does for printf; 1
// is the format's place and 2 that of the first variable argument.
void Workings(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Workings(const char* format, ...) {
    // Leaves before any formatting, so the many calls inside the roll loops cost little while the
    // variable is off. A line longer than 255 characters is cut by vsnprintf, not written past the
    // buffer.
    if (!DF_WorldMapShowAttritionWorking) return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    ConsolePrint(line);
}

// What a minion must roll at least to survive. With m = risk + 100 at 0 the
// division has no value: the limit as m falls to 0 is used, so any chance of
// perishing fails every roll and none survives every roll.
int32_t NeededRoll(int32_t chanceOfPerishing, int32_t m) {
    if (m == 0) return chanceOfPerishing > 0 ? 100 : 0;
    // Whole-number division, rounded toward zero: a chance of 30 with m = 120 gives 3000 / 120 =
    // 25, and with m = 50 it gives 60. A roll equal to the result survives.
    return chanceOfPerishing * 100 / m;
}

} // namespace

// --- Description ---

TError TEntWorldAttritionDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntityDescription::ReadAscii(filter);
    for (;;) {
        // The case numbers below are places in this list, with "---" as 0, and 12 is the length of
        // the list. A new keyword goes at the end with the count raised, or every later case
        // shifts.
        int key = MatchKeyword(&filter, 12, "---", "MinDuration", "MaxDuration", "AttritionInterval",
                               "AttritionRiskModifier", "Position", "BaseGeometry", "Region", "JusticeModifier",
                               "AOITimeModifier", "AOIRiskModifier", "ThreatDescription");
        if (key < 0) break;
        switch (key) {
        case 1: ReadKeywordFloat(mMinDuration); break;
        case 2: ReadKeywordFloat(mMaxDuration); break;
        case 3: ReadKeywordFloat(mAttritionInterval); break;
        case 4: ReadKeywordInteger(mAttritionRiskModifier); break;
        case 5: {
            TKeywordString value = GetKeywordLine().ReadValue();
            int at = 0;
            // The variable at carries the reading place from the first number to the second. When
            // y is missing, the error is reported but x has already been stored.
            if (!value.ReadNextNumber(&mPositionX, &at, at) || !value.ReadNextNumber(&mPositionY, &at, at))
                ReportKeywordError("Position needs an x and a y");
            break;
        }
        case 6:
            mBaseGeometry = GetKeywordLine().ReadValue();
            mBaseGeometry.TrimLeft(" \t").TrimRight(" \t\r\n");
            break;
        case 7: ReadKeywordInteger(mRegion); break;
        case 8: ReadKeywordInteger(mJusticeModifier); break;
        case 9: ReadKeywordInteger(mAOITimeModifier); break;
        case 10: ReadKeywordInteger(mAOIRiskModifier); break;
        case 11: {
            TString text = GetKeywordLine().ReadValue();
            text.TrimLeft(" \t").TrimRight(" \t\r\n");
            // 0 stands for a piece without a threat text, and GetThreatText answers it with an
            // empty string without going to the string table.
            mThreatDescription = text.IsEmpty() ? 0u : StrToID(text.GetData());
            break;
        }
        default: break;
        }
    }
    return result;
}

TString TEntWorldAttritionDescription::GetThreatText() const {
    return mThreatDescription ? LookupString(GetStringTable(), mThreatDescription) : TString();
}

// --- Life ---

const TEntWorldAttritionDescription* TEntWorldAttrition::GetAttritionDescription() const {
    return dynamic_cast<const TEntWorldAttritionDescription*>(GetDescription());
}

// Starts the piece's clock. The interval is set from the description even during a load, because
// the record holds the ticker's time left but not its interval.
void TEntWorldAttrition::AddToGame(TPlayer* player) {
    TEntity::AddToGame(player);
    const TEntWorldAttritionDescription* description = GetAttritionDescription();
    float interval = description ? description->mAttritionInterval : 0.0f;
    mAttritionTicker.SetInterval(interval);
    // A piece read from a level file keeps its saved time and ticker.
    if (!GetWorldGrid().IsLoading() && description) {
        mAttritionTicker.SetTimeLeft(interval);
        float u = GameRandomFraction();
        // A point between the two durations: with 60 and 180 and u = 0.25 the piece runs 60 + 0.25
        // * 120 = 90 seconds. Equal durations give a fixed time.
        mTimeToRun = description->mMinDuration + u * (description->mMaxDuration - description->mMinDuration);
    }
    LinkProcessList(this);
}

// Adds the description's three modifiers to the region with sign +1 and takes the same amounts off
// with -1. Without a region or a description nothing happens, so callers need not check for
// either.
void TEntWorldAttrition::AddModifiersToRegion(int32_t sign) {
    const TEntWorldAttritionDescription* description = GetAttritionDescription();
    if (!mRegion || !description) return;
    mRegion->AddModifiers(sign * description->mJusticeModifier, sign * description->mAOITimeModifier,
                          sign * description->mAOIRiskModifier);
}

// The new region is referenced before the old one is released. Setting the same region again would
// otherwise be able to drop its last reference and leave mRegion pointing at a deleted entity.
void TEntWorldAttrition::SetRegion(TEntWorldRegion* region) {
    if (region) region->AddRef();
    if (mRegion) mRegion->Release();
    mRegion = region;
}

// Drops the model and the region reference. The model leaves the table's world before it is
// deleted, and the region's modifiers are left alone here, since taking them off is the work of
// Destroy.
TEntWorldAttrition::~TEntWorldAttrition() {
    // A piece the replay kept shown still has its model.
    RemoveFromWorld();
    delete mClump;
    mClump = nullptr;
    SetRegion(nullptr);
}

// Meant for a piece that has no region yet: modifiers given to an earlier region are not taken
// back here.
void TEntWorldAttrition::AttachToRegion(TEntWorldRegion* region) {
    SetRegion(region);
    AddModifiersToRegion(+1);
}

void TEntWorldAttrition::PlaceFromDescription() {
    const TEntWorldAttritionDescription* description = GetAttritionDescription();
    if (!description) return;
    SetPosition(TVector3(description->mPositionX, description->mPositionY, 0.0f));
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    // The description's default of -1 becomes 4294967295 as an unsigned index, which
    // GetRegionByIndex answers with null. The piece then stands at its position without a region,
    // and the next call adds nothing.
    SetRegion(manager ? manager->GetRegionByIndex(uint32_t(description->mRegion)) : nullptr);
    AddModifiersToRegion(+1);
    UpdateTransform();
}

// Ends the piece's effect on the region while keeping a replayed model in view. The guard stops a
// repeated call from taking the modifiers off twice, and they must come off before the base class
// ends the entity, while IsActive still holds.
void TEntWorldAttrition::Destroy() {
    if (!IsDestroyed()) {
        if (IsActive()) AddModifiersToRegion(-1);
        UnlinkProcessList(this);
    }
    // A piece that has gone is picked no more, even while the replay keeps
    // it shown.
    if (TWorldMapTableScene* table = GetWorldMapTableScene()) table->StopPickingEntityModels(this);
    // A piece the replay holds (the record's reference keeps it) stays on
    // the table until the replay lets it go.
    TEntityElementClump* kept = mHeldByReplay ? std::exchange(mClump, nullptr) : nullptr;
    TEntity::Destroy();
    // Put back once the base class is done, so that ShowOnTable or the destructor can still find
    // the model and delete it.
    if (kept) mClump = kept;
}

// --- On the table ---

bool TEntWorldAttrition::IsOnTable() const { return mClump && mClump->GetRayWorld(); }

void TEntWorldAttrition::SetHeldByReplay(bool held) {
    // Applied at once through ShowOnTable: an ended piece is off the process list, so no later
    // Process call would take its model away when the replay lets go.
    mHeldByReplay = held;
    ShowOnTable();
}

void TEntWorldAttrition::ShowOnTable() {
    // The replay's hold overrides the other conditions. Without it the piece must be active, in a
    // region whose information is known, and the table must be showing minions.
    const bool shown = mHeldByReplay || (IsActive() && mRegion && mRegion->IsInfoKnown() &&
                                         GetTableDisplayFlag(TWorldMapTableScene::ShowMinions));
    if (!mClump && shown) {
        delete[] mBoundingBox;
        mBoundingBox = nullptr;
        CreateClump();
    } else if (mClump && !shown && !IsActive()) {
        // Reached when a piece is both hidden and no longer active. An active piece that is merely
        // hidden keeps its model and is taken out of the world further down, so showing it again
        // needs no new one.
        RemoveFromWorld();
        delete mClump;
        mClump = nullptr;
    }
    if (!mClump) return;
    if (shown && !IsOnTable())
        AddToWorld();
    else if (!shown && IsOnTable())
        RemoveFromWorld();
}

void TEntWorldAttrition::AddToWorld() {
    TWorldMapTableScene* table = GetWorldMapTableScene();
    if (!table || !mClump || IsOnTable()) return;
    UpdateLighting();
    const TEntWorldAttritionDescription* description = GetAttritionDescription();
    delete mBase;
    mBase = nullptr;
    const char* base = description ? description->mBaseGeometry.GetData() : nullptr;
    // With no base geometry named, mBase stays null and UpdateTransform places the model through
    // the base class instead.
    if (base && *base) mBase = new TFigureBase(this, base);
    AddToTableWorld(mClump);
    // A piece the replay shows after its end is drawn but not entered for picking, in line with
    // Destroy, which stops the picking of an ended piece.
    if (IsActive()) {
        table->AddEntityModel(this, mClump);
        if (mBase && mBase->GetClump()) table->AddEntityModel(this, mBase->GetClump());
    }
    // Comes after the base has been made, because UpdateTransform chooses its way of placing the
    // model by whether mBase exists.
    UpdateTransform();
}

void TEntWorldAttrition::RemoveFromWorld() {
    if (TWorldMapTableScene* table = GetWorldMapTableScene()) table->RemoveEntityModels(this);
    if (mClump) TakeFromTableWorld(mClump);
    delete mBase;
    mBase = nullptr;
}

void TEntWorldAttrition::UpdateTransform() {
    if (mBase)
        mBase->Place();
    else
        TEntity::UpdateTransform();
}

// --- Per frame ---

void TEntWorldAttrition::Process() {
    ShowOnTable();
    if (!IsActive()) return;
    float seconds = GetGameTimer().GetFrameStepSeconds();
    mTimeToRun -= seconds;
    if (mTimeToRun < 0.0f) {
        Destroy();
        // Leaves before the ticker is advanced, so a piece whose time runs out in this frame makes
        // no last roll.
        return;
    }
    int32_t ticks = mAttritionTicker.Tick(seconds);
    if (ticks > 0 && mRegion) Roll(ticks);
}

// Makes one attrition pass per tick and stops at the first pass that loses someone: with three
// ticks and a loss in the second, the third is not rolled. The region's minion states are taken
// beforehand, so the event can show how things stood before the loss.
void TEntWorldAttrition::Roll(int32_t ticks) {
    const TEntWorldAttritionDescription* description = GetAttritionDescription();
    int32_t risk = description ? description->mAttritionRiskModifier : 0;
    TRegionMinionStates before = mRegion->GetMinionStates();
    TDeathCounts deaths;
    bool lost = false;
    for (int32_t i = 0; i < ticks && !lost; ++i) lost = mRegion->RollAttrition(risk, deaths);
    // The losses stand even when this line leaves early; what is skipped is the event record
    // alone.
    if (!lost || TableBlocksEventRecords() || mRegion->HasCurrentAct()) return;
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    if (!manager) return;
    auto record = std::make_unique<TWorldAttritionEvent>(GetGameTimer().GetFrameTimeSeconds(), this, mRegion, before);
    record->SetDeathList(deaths);
    manager->PostWorldEvent(std::move(record));
}

// The region's side: nobody is rolled in an empty or hiding region.
bool TEntWorldRegion::RollAttrition(int32_t risk, std::map<uint32_t, int32_t>& deaths) {
    if (mMinions.empty() || mActivity == Hiding) return false;
    if (DF_WorldMapShowAttritionWorking) {
        ConsolePrint("Attrition For");
        ConsolePrint(GetTextDescription().GetData() ? GetTextDescription().GetData() : "");
        ConsolePrint("-------");
    }
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    // A copy: a lost minion may be destroyed while the roll walks the list.
    std::vector<TEntCharacter*> minions = mMinions;
    // Without a manager the answer is the same as for a pass without losses. RemoveLostMinions
    // waits until the manager has gone through the whole copy.
    if (!manager || !manager->RollAttrition(minions, risk, this, deaths)) return false;
    RemoveLostMinions();
    return true;
}

// Rolls once for each minion, in list order, against the number from NeededRoll. Returns whether
// anyone was lost and adds the losses to deaths, which may already hold counts from the caller.
bool TEntWorldDominationManager::RollAttrition(const std::vector<TEntCharacter*>& minions, int32_t risk,
                                               TEntWorldRegion* region, std::map<uint32_t, int32_t>& deaths) {
    ResetRegionLight(region);
    Workings("ReRolls:");
    Workings("--------");
    // The rerolls form one pool for the group, so this sum has to be complete before the first
    // roll. Two minions with a modifier of 1 each give two rerolls, which go to the first two who
    // fail, whoever brought them.
    int32_t rerolls = 0;
    for (TEntCharacter* minion : minions) {
        const TEntMinionDescription* values = MinionValues(minion);
        int32_t value = values ? values->mPerishModifier : 0;
        rerolls += value;
        Workings("%s: %i", ShortNameOf(minion), value);
    }
    Workings("Attrition:");
    Workings("----------");
    const TEntWorldDominationManagerDescription* description = GetManagerDescription();
    float returnDelay = description ? description->mHenchmanReturnDelay : 0.0f;
    int32_t m = risk + 100;
    bool anyLost = false;
    for (TEntCharacter* minion : minions) {
        const TEntMinionDescription* values = MinionValues(minion);
        int32_t chance = values ? values->mChanceOfPerishing : 0;
        int32_t needs = NeededRoll(chance, m);
        Workings("%s: Base Chance %i x %i%% = Needs more than: %i", ShortNameOf(minion), chance, m, needs);
        int32_t roll = PickGameRandomIndex(100);
        Workings("Rolled:%i", roll);
        // A failed roll is repeated once at most, and the second result counts even if it is lower
        // than the first.
        if (roll < needs && rerolls > 0) {
            --rerolls;
            Workings("Rerolling (%i rerolls remain.)", rerolls);
            roll = PickGameRandomIndex(100);
            Workings("Rolled:%i", roll);
        }
        if (roll >= needs) {
            Workings("Minion Survived.");
            continue;
        }
        Workings("Minion Lost.");
        anyLost = true;
        // Read before the minion may be destroyed below, since the counts and the death figure
        // still need it.
        uint32_t descriptionID = DescriptionIDOf(minion);
        AddWorldAttritionLosses(1);
        ++deaths[descriptionID];
        SpawnDeathFigure(region, descriptionID);
        // World modifier 2 shortens the wait, down to a quarter of it: with a delay of 60 seconds,
        // 40 gives 60 * 0.6 = 36, while 90 would give a factor of 0.1 and is held at 0.25, so 15
        // seconds.
        if (dynamic_cast<TEntHenchman*>(minion)) {
            // A henchman is never killed: he comes back to the base.
            AddReturningHenchman(minion, returnDelay * std::max(0.25f, float(100 - GetWorldModifier(2)) * 0.01f));
            --mCommittedCounts[descriptionID];
        } else {
            minion->Destroy();
            --mAwayCounts[descriptionID];
        }
    }
    return anyLost;
}

// --- Record ---

TError TEntWorldAttrition::Save(TAsciiOutFilter& filter) {
    TError result = TEntity::Save(filter);
    WriteEntityReference(filter, "Region", mRegion);
    filter.SPrintf("TimeToRun=%s\nAttritionTicker=%s\n", ExactFloatText(mTimeToRun).text,
                   ExactFloatText(mAttritionTicker.GetTimeLeft()).text);
    return result;
}

// Keeps the region as an ID for now; PostLoad turns it into a pointer.
TError TEntWorldAttrition::Load(TAsciiInFilter& filter) {
    TError result = TEntity::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 4, "---", "Region", "TimeToRun", "AttritionTicker");
        if (key < 0) break;
        switch (key) {
        case 1: {
            int32_t id = 0;
            if (ReadKeywordInteger(id)) mLoadedRegionID = uint32_t(id);
            break;
        }
        case 2: ReadKeywordFloat(mTimeToRun); break;
        case 3: {
            float timeLeft = 0.0f;
            if (ReadKeywordFloat(timeLeft)) mAttritionTicker.SetTimeLeft(timeLeft);
            break;
        }
        default: break;
        }
    }
    return result;
}

TError TEntWorldAttrition::PostLoad() {
    TEntityReference region;
    region.mID = mLoadedRegionID;
    ResolveEntityReference(region);
    // An ID that leads to no entity, or to one of another type, leaves the piece without a region.
    SetRegion(dynamic_cast<TEntWorldRegion*>(region.mEntity));
    mLoadedRegionID = 0;
    // The piece's record names the region but not the modifiers, so a loaded piece adds them again
    // here, and Destroy later takes off the same amounts.
    AddModifiersToRegion(+1);
    return TEntity::PostLoad();
}
