// The region's block of the level file and its restoring after loading.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <array>

namespace {

// "<description>,<requested>,<returning>" of a RequestedMinions line.
bool ReadRequestedMinions(uint32_t& id, int32_t& requested, int32_t& returning) {
    // The position is carried from one number to the next, and the first missing number stops the
    // chain. The outputs may then be partly filled, so the caller must use them only on true.
    TKeywordString value = GetKeywordLine().ReadValue();
    int at = 0;
    if (value.ReadNextNumber(&id, &at, at) && value.ReadNextNumber(&requested, &at, at) &&
        value.ReadNextNumber(&returning, &at, at))
        return true;
    ReportKeywordError("RequestedMinions needs a description ID, a requested and a returning count");
    return false;
}

// The numbers after a list line's "=", all of them or a reported error.
template <size_t N>
bool ReadListNumbers(const char* key, std::array<int32_t, N>& numbers) {
    // The array's size sets how many numbers are required. After a failure it may be half filled,
    // and the callers skip the line.
    TKeywordString value = GetKeywordLine().ReadValue();
    int at = 0;
    for (int32_t& number : numbers) {
        if (!value.ReadNextNumber(&number, &at, at)) {
            ReportKeywordError("%s needs %d numbers", key, int(N));
            return false;
        }
    }
    return true;
}

// Restores the time left only; the interval is not in the record and is set in the region's first
// frame. A value that cannot be read leaves the ticker as it was.
void ReadTicker(TIntervalTicker& ticker) {
    float timeLeft = ticker.GetTimeLeft();
    if (ReadKeywordFloat(timeLeft)) ticker.SetTimeLeft(timeLeft);
}

} // namespace

// Present counts and the modifiers the minions bring are not written, because PostLoad rebuilds
// both from the "Minion" references. The closing "---" must stay last, since Load stops there.
TError TEntWorldRegion::Save(TAsciiOutFilter& filter) {
    TError result = TEntity::Save(filter);
    for (TEntCharacter* minion : mMinions) WriteEntityReference(filter, "Minion", minion);
    for (const auto& [id, state] : mMinionStates)
        filter.SPrintf("RequestedMinions=%u,%d,%d\n", id, state.mRequested, state.mReturning);
    filter.SPrintf("PlottingLevel=%d\nActivity=%d\nOldActivity=%d\n", mPlottingLevel, mActivity, mOldActivity);
    if (mActivity == Hiding) filter.SPrintf("HidingTimeout=%s\n", ExactFloatText(mHidingTimeout).text);
    filter.SPrintf("PlotTicker=%s\nStealTicker=%s\n", ExactFloatText(mPlotTicker.GetTimeLeft()).text,
                   ExactFloatText(mStealTicker.GetTimeLeft()).text);
    if (mCurrentAct) WriteEntityReference(filter, "CurrentAct", mCurrentAct);
    // The COJP keys hold the modifier's ticker and its value. The justice check's own ticker has a
    // separate key below.
    filter.SPrintf("Heat=%d\nHeatTicker=%s\nCOJPTicker=%s\nCOJPModifier=%d\n", mHeat,
                   ExactFloatText(mHeatTicker.GetTimeLeft()).text,
                   ExactFloatText(mJusticeModifierTicker.GetTimeLeft()).text, mJusticePresenceModifier);
    // To the float's last bit: the check draws from the game's generator, so
    // a loaded region must check in the frame the saved one would.
    filter.SPrintf("JusticeCheckTicker=%.9g\n---\n", double(mJusticeCheckTicker.GetTimeLeft()));
    return result;
}

// Keys may come in any order. Minions and the act are kept as IDs only, and PostLoad turns them
// into pointers, when the entities they name can be looked up.
TError TEntWorldRegion::Load(TAsciiInFilter& filter) {
    TError result = TEntity::Load(filter);
    for (;;) {
        // The answer is the key's place in this list, which the case numbers repeat. A new key
        // therefore belongs at the end, with the count of 15 raised; one put in the middle would
        // shift the cases after it. The "=" in "Heat=" sets it apart from "HeatTicker".
        int key = MatchKeyword(&filter, 15, "---", "Minion", "RequestedMinions", "PlottingLevel", "Activity",
                               "PlotTicker", "StealTicker", "CurrentAct", "Heat=", "HeatTicker", "OldActivity",
                               "HidingTimeout", "COJPTicker", "COJPModifier", "JusticeCheckTicker");
        if (key <= 0) break;
        switch (key) {
        case 1:
            if (uint32_t id = ReadEntityReferenceID(filter)) mLoadedMinionIDs.push_back(id);
            break;
        case 2: {
            uint32_t id = 0;
            int32_t requested = 0, returning = 0;
            // This break leaves the switch, not the loop: a bad line is reported and skipped, and
            // no state is created for it.
            if (!ReadRequestedMinions(id, requested, returning)) break;
            // Creates the entry if needed, with its present count at 0 until PostLoad counts the
            // minions. A second line for the same description replaces the first.
            mMinionStates[id].mRequested = requested;
            mMinionStates[id].mReturning = returning;
            break;
        }
        case 3: ReadKeywordInteger(mPlottingLevel); break;
        case 4: ReadKeywordInteger(mActivity); break;
        case 5: ReadTicker(mPlotTicker); break;
        case 6: ReadTicker(mStealTicker); break;
        case 7: {
            int32_t id = 0;
            if (ReadKeywordInteger(id)) mLoadedActID = uint32_t(id);
            break;
        }
        case 8: ReadKeywordInteger(mHeat); break;
        case 9: ReadTicker(mHeatTicker); break;
        case 10: ReadKeywordInteger(mOldActivity); break;
        case 11: ReadKeywordFloat(mHidingTimeout); break;
        case 12: ReadTicker(mJusticeModifierTicker); break;
        case 13: ReadKeywordInteger(mJusticePresenceModifier); break;
        // An older record has none: the check waits a whole interval.
        case 14: ReadTicker(mJusticeCheckTicker); break;
        default: break;
        }
    }
    return result;
}

// Turns the loaded IDs into counted pointers and rebuilds what follows from them: present counts,
// minion modifiers and the manager's tallies of minions away and committed.
TError TEntWorldRegion::PostLoad() {
    TError result = TEntity::PostLoad();
    RegisterWithManager();
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    for (uint32_t id : mLoadedMinionIDs) {
        auto* minion = dynamic_cast<TEntCharacter*>(FindEntity(id));
        if (!minion) continue; // a minion lost with its record is left out
        // The reference held by the region's list, which TakeMinion later hands to its caller.
        minion->AddRef();
        mMinions.push_back(minion);
        uint32_t descriptionID = minion->GetDescription() ? minion->GetDescription()->GetDescriptionID() : 0;
        // Joins the entry that a RequestedMinions line may have made. Two loaded minions of one
        // description give a present count of 2.
        ++mMinionStates[descriptionID].mPresent;
        if (manager) manager->AddAway(descriptionID);
        AddMinionModifiers(minion, +1);
    }
    // Emptied so that the same IDs cannot be added and counted a second time.
    mLoadedMinionIDs.clear();
    // Minions flagged to come back are promised back to the base.
    for (const auto& [id, state] : mMinionStates)
        if (state.mReturning > 0 && manager) manager->SubtractCommitted(id, state.mReturning);
    // Gives up an act already held before the pointer is overwritten, or its reference would be
    // lost.
    ReleaseCurrentAct();
    TEntityReference act{mLoadedActID, nullptr};
    ResolveEntityReference(act);
    // An ID of 0 means that the record named no act, and the result is then null whatever was
    // resolved.
    mCurrentAct = mLoadedActID ? act.mEntity : nullptr;
    if (mCurrentAct) mCurrentAct->AddRef();
    mLoadedActID = 0;
    // Back to its starting value, so no cash figure from before the minions were restored is kept.
    mCashCache = -1;
    return result;
}

// Writes no closing "---" of its own; the entries end where another key begins.
void WriteRegionMinionStates(TAsciiOutFilter& filter, const char* key, const TRegionMinionStates& states) {
    filter.SPrintf("%s\n", key);
    for (const auto& [id, state] : states)
        filter.SPrintf("RegionMinionState=%u,%d,%d,%d\n", id, state.mPresent, state.mRequested, state.mReturning);
}

void ReadRegionMinionStates(TAsciiInFilter& filter, TRegionMinionStates& states) {
    for (;;) {
        int key = MatchKeyword(&filter, 2, "---", "RegionMinionState");
        // Only a line that is neither "---" nor an entry ends the reading. Unlike in Load, "---"
        // is merely passed over.
        if (key < 0) break;
        std::array<int32_t, 4> numbers{};
        if (key == 0 || !ReadListNumbers("RegionMinionState", numbers)) continue;
        // Here the present count is stored, unlike in RequestedMinions: "120,3,1,0" gives
        // description 120 three present, one requested and none returning.
        states[uint32_t(numbers[0])] = TRegionMinionState{numbers[1], numbers[2], numbers[3]};
    }
}

void WriteDeathCounts(TAsciiOutFilter& filter, const char* key, const std::map<uint32_t, int32_t>& deaths) {
    filter.SPrintf("%s\n", key);
    for (const auto& [id, count] : deaths) filter.SPrintf("Deaths=%u,%d\n", id, count);
}

// Works like ReadRegionMinionStates: "---" and bad lines are skipped, and entries go into the map
// without clearing it first.
void ReadDeathCounts(TAsciiInFilter& filter, std::map<uint32_t, int32_t>& deaths) {
    for (;;) {
        int key = MatchKeyword(&filter, 2, "---", "Deaths");
        if (key < 0) break;
        std::array<int32_t, 2> numbers{};
        if (key == 0 || !ReadListNumbers("Deaths", numbers)) continue;
        // Assigned, not added: a repeated description keeps the last count read.
        deaths[uint32_t(numbers[0])] = numbers[1];
    }
}
