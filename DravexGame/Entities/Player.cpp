/*
 * Keeps one player's state: money, buildable entries, glossary, alert level, recruitment settings
 * and avatar bonuses. Process drives it frame by frame, recruiting first, then balancing minion
 * types, sampling statistics and showing queued glossary entries. Save and Load write and read the
 * state as keyword lines with streamed blocks between them, and an island transfer leaves out what
 * belongs to the island being left. Money lies in the strong rooms; mCash is only the sum that
 * UpdateCash takes from them. Load sets several fields directly and leaves the glossary to a later
 * Process, because a glossary manager may not exist yet.
 */
#include "DravexGame/Entities/Player.h"

#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "Platform/Tracewell/Tracewell.h"

#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/InstanceTables.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/GUI/DescriptionList.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/System/GameAudioSound.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Shortest time in seconds between two notices of the same kind. The value is read when a notice
// passes its checks, so a change at the console counts from the next one on and does not shorten a
// wait already running.
TCVar<float> MessageFrequencyOutOfCash("MessageFrequencyOutOfCash", "", 20.0f);
TCVar<float> MessageFrequencyUndeliverableCash("MessageFrequencyUndeliverableCash", "", 30.0f);

namespace {

// Both tables are indexed by the alert level, 0 to 2, so their order has to stay that of
// AlertGreen to AlertRed.
const char* const kAlertStatusNames[3] = {"Green", "Amber", "Red"};
const char* const kAlertSounds[3] = {"alerts-general-green", "alerts-general-amber", "alerts-general-red"};

// The description with the money of the undeliverable-cash check.
constexpr uint32_t kCashDeliveryDescription = 13009;
constexpr int32_t kCashDeliveryBusyState = 7;

// The index of a match is used as a TRecordKey, so the two lists must keep the same order and
// length. A key added to one only would send later lines to the wrong case in Load.
const char* const kRecordKeys[] = {
    "PlayerName",
    "DravexEntityID",
    "Cash",
    "EntityAvailable",
    "KnownGlossary",
    "WatchedVideo",
    "AutoShowEntry",
    "AlertStatus",
    "Objectives",
    "ResearchData",
    "EmpireStats",
    "MessageLogData",
    "MinionRecruitmentCost",
    "MinionRecruitmentRate",
    "DesiredMinionCount",
    "PopulationLimit",
    "SecondsSinceLastAutoSpawned",
    "MinionRecruitmentTimer",
    "LastAutoSpawnDepot",
};
// KeyCount has to stay last: Load passes it as the length of kRecordKeys.
enum TRecordKey {
    KeyPlayerName,
    KeyDravexEntityID,
    KeyCash,
    KeyEntityAvailable,
    KeyKnownGlossary,
    KeyWatchedVideo,
    KeyAutoShowEntry,
    KeyAlertStatus,
    KeyObjectives,
    KeyResearchData,
    KeyEmpireStats,
    KeyMessageLogData,
    KeyRecruitmentCost,
    KeyRecruitmentRate,
    KeyDesiredMinionCount,
    KeyPopulationLimit,
    KeySecondsSinceSpawn,
    KeyRecruitmentTimer,
    KeyLastSpawnDepot,
    KeyCount
};

TTime Now() { return GetGameTimer().GetFrameTime(); }

// Where the value of the keyword line starts (after "=", else 0).
int ValueStart() {
    // For "Cash=500" the "=" is at index 4, so the value starts at 5. A line without "=" is read
    // from its beginning.
    int equals = GetKeywordLine().FindSubstring("=");
    return equals < 0 ? 0 : equals + 1;
}

// Up to two numbers of the keyword line's value; how many were found.
template <class A, class B>
int ReadValueNumbers(A* first, B* second) {
    // The first read moves next past its number and the second goes on from there, so
    // "EntityAvailable=42 1" fills 42 and 1 and returns 2. A null second stops after one number;
    // callers give that null a type because the template cannot deduce B from a plain nullptr.
    int next = ValueStart();
    if (!GetKeywordLine().ReadNextNumber(first, &next, next)) return 0;
    if (!second || !GetKeywordLine().ReadNextNumber(second, nullptr, next)) return 1;
    return 2;
}

// Records written before the objectives had a block of their own have the
// bare "Objectives" line: the next line is then the record's next key, which
// stays for the record's reader.
TError LoadObjectives(TObjectiveList& objectives, TAsciiInFilter& in) {
    // A result of 0 means the line matched. Any other result leaves the objectives untouched and
    // counts as success, so that the bare form loads too.
    if (MatchKeyword(&in, 1, "m_objectives=") != 0) return TError(kErrOk);
    uint32_t count = 0;
    if (ReadValueNumbers(&count, static_cast<uint32_t*>(nullptr)) != 1) {
        ReportKeywordError("an objective count was expected");
        return TError(kErrFail);
    }
    TIOAdapter adapter(&in);
    return objectives.StreamEntries(adapter, count);
}

// Only building blocks carry the flag; a description of any other class counts as buildable.
bool IsPlayerBuildable(const TEntityDescription* description) {
    const TEntBuildingBlockDescription* block = dynamic_cast<const TEntBuildingBlockDescription*>(description);
    return !block || block->mPlayerBuildable;
}

} // namespace

// Gives null for a status outside 0 to 2, so the result needs a test before it is used as a
// string.
const char* TPlayer::AlertStatusName(int32_t status) {
    return status >= 0 && status < 3 ? kAlertStatusNames[status] : nullptr;
}

// The comparison is exact, upper and lower case included: "Amber" gives 1, "amber" gives -1. A
// null name gives -1 as well.
int32_t TPlayer::AlertStatusFromName(const char* name) {
    for (int32_t i = 0; i < 3; ++i)
        if (name && std::strcmp(name, kAlertStatusNames[i]) == 0) return i;
    return -1;
}

// Only a full player gets objectives, research, statistics, security networks and a message log.
// Code that runs for both kinds therefore tests these pointers before using them; mTypeCounts is
// made for both.
TPlayer::TPlayer(int32_t id, bool full) : mID(id), mFull(full) {
    mTypeCounts = new TEntityTypeCounts;
    mTypeCounts->SetParent(&GetGlobalTypeCounts());
    if (full) {
        mObjectives = new TObjectiveList;
        mResearch = new TResearchManager(this);
        mEmpireStats = new TEmpireStats;
        mSecurityNetworks = new TSecurityNetworks;
        mMessageLog = new TAlertHistory;
        mResearch->LoadCombinations();
        // The defaults are set directly: a player being made has no earlier
        // rate to differ from, so no rate-change event is posted.
        mRecruitmentBatch = 1;
        mRecruitmentInterval = 60;
    }
    // Save leaves the timer out when it is exactly 1, which relies on this starting value. Change
    // both together.
    mRecruitmentTimer = 1.0f;
}

// The player owns these objects. They go in the reverse order of their creation, after the alert
// sound has been stopped, since its handle is lost with the player.
TPlayer::~TPlayer() {
    if (mAlertSound) GetGameAudioSound().Stop(mAlertSound);
    delete mMessageLog;
    delete mSecurityNetworks;
    delete mEmpireStats;
    delete mResearch;
    delete mObjectives;
    delete mTypeCounts;
}

// Compares by address and uses the session without a null test, so a game session must exist
// before this or anything that calls it runs.
bool TPlayer::IsLocal() const { return GetGameSession()->GetLocalPlayer() == this; }

// --- Level-file record ---

TError TPlayer::Save(TAsciiOutFilter& out) {
    // During a transfer the player number, the avatar's entity ID, the alert status, the
    // objectives, the message log, the population limit and the last depot stay behind. The
    // "Player" line is not among the record keys, so it has to be consumed before Load is called.
    bool transfer = GetIslandTransfer().IsTransferring();
    if (!transfer) out.SPrintf("Player=%d\n", int(mID));
    out.SPrintf("PlayerName=%s\n", mName.GetData());
    if (!transfer) out.SPrintf("DravexEntityID=%u\n", unsigned(mDravexEntityID));
    // This is the sum last taken by UpdateCash. Reading it back restores only that number and puts
    // no money into a strong room.
    out.SPrintf("Cash=%d\n", int(mCash));
    // Being in a map is what makes an entry available; the number after the ID is its "new" flag.
    // "EntityAvailable=42 0" thus means available but no longer new. The map itself is not
    // written, as MapFor finds it again from the description.
    for (const TAvailabilityMap* map : {&mRooms, &mObjects, &mOthers})
        for (const auto& entry : *map)
            out.SPrintf("EntityAvailable=%u %d\n", unsigned(entry.first), entry.second ? 1 : 0);
    for (uint32_t id : mKnownGlossary) out.SPrintf("KnownGlossary=%u\n", unsigned(id));
    for (uint32_t id : mWatchedVideos) out.SPrintf("WatchedVideo=%u\n", unsigned(id));
    for (uint32_t id : mAutoShowEntries) out.SPrintf("AutoShowEntry=%u\n", unsigned(id));
    if (!transfer) {
        out.SPrintf("AlertStatus=%d\n", int(mAlertStatus));
        if (mObjectives) {
            out.SPrintf("Objectives\n");
            TIOAdapter adapter(&out);
            mObjectives->Stream(adapter);
        }
    }
    if (mResearch) {
        // The version goes into the line so that Load can hand the same number to Stream, which
        // must know the layout before it reads the block.
        out.SPrintf("ResearchData=%d\n", int(kResearchRecordVersion));
        TIOAdapter adapter(&out);
        mResearch->Stream(adapter, kResearchRecordVersion);
    }
    if (mEmpireStats) {
        // The version follows the keyword directly, without "=". LoadEmpireStats compares the
        // whole line with a literal, so a new kRecordVersion needs that literal changed as well.
        out.SPrintf("EmpireStats%d\n", int(TEmpireStats::kRecordVersion));
        TIOAdapter adapter(&out);
        mEmpireStats->Stream(adapter, transfer);
    }
    if (!transfer && mMessageLog) {
        out.SPrintf("MessageLogData=%d\n", int(TAlertHistory::kStreamVersion));
        TIOAdapter adapter(&out);
        mMessageLog->Stream(adapter, TAlertHistory::kStreamVersion);
    }
    out.SPrintf("MinionRecruitmentCost=%d\n", int(mRecruitmentCost));
    out.SPrintf("MinionRecruitmentRate=%d\n", int(mRecruitmentInterval));
    for (int i = 0; i < kMinionTypeCount; ++i) {
        // Counts are stored under the description ID rather than the index, so a saved count still
        // finds its type if the order of the minion types changes. Types without a description are
        // left out.
        uint32_t descriptionID = GetMinionTypeDescriptionID(i);
        if (FindEntityDescription(descriptionID))
            out.SPrintf("DesiredMinionCount=%u,%d\n", unsigned(descriptionID), int(mDesiredMinionCounts[i]));
    }
    if (!transfer && mPopulationLimit != -1) out.SPrintf("PopulationLimit=%d\n", int(mPopulationLimit));
    // Nine significant digits are enough to bring a float back to exactly the same value.
    out.SPrintf("SecondsSinceLastAutoSpawned=%.9g\n", double(mSecondsSinceLastAutoSpawn));
    // The wait after a change of the recruitment (a second) runs on below
    // 0; a player read back without it would wait that second again.
    if (mRecruitmentTimer != 1.0f) out.SPrintf("MinionRecruitmentTimer=%.9g\n", double(mRecruitmentTimer));
    // Recruits arrive at the depots in turn, after the one the last came to;
    // a player read back without it would send the next to the second depot
    // again. Another island's depots are not this one's.
    if (!transfer && mLastSpawnDepotID != 0) out.SPrintf("LastAutoSpawnDepot=%u\n", unsigned(mLastSpawnDepotID));
    return TError(kErrOk);
}

// Takes the lines in whatever order they come and ends at the first one that matches no key. A bad
// value in a simple line is reported and the old value stays, while a block that fails to stream
// ends the load, because the position in the file is then unknown.
TError TPlayer::Load(TAsciiInFilter& in) {
    int key;
    while ((key = MatchKeywordArray(kRecordKeys, &in, KeyCount)) != -1) {
        int32_t number = 0;
        uint32_t first = 0, second = 0;
        switch (key) {
        case KeyPlayerName: mName = GetKeywordLine().ReadValue().GetData(); break;
        case KeyDravexEntityID:
            if (ReadValueNumbers(&first, static_cast<uint32_t*>(nullptr)) == 1)
                mDravexEntityID = first;
            else
                ReportKeywordError("an entity ID was expected");
            break;
        case KeyCash: ReadKeywordInteger(mCash); break;
        case KeyEntityAvailable:
            // The second number is the "new" flag. Notify is off, so restoring an entry adds no
            // alert to the message log. An ID without a description is dropped, as the result is
            // not looked at.
            if (ReadValueNumbers(&first, &second) == 2)
                SetEntityAvailable(first, true, second != 0, false);
            else
                ReportKeywordError("a description ID and a flag were expected");
            break;
        case KeyKnownGlossary:
        case KeyWatchedVideo:
            if (ReadValueNumbers(&first, static_cast<uint32_t*>(nullptr)) != 1) {
                ReportKeywordError("an ID was expected");
                break;
            }
            (key == KeyKnownGlossary ? mKnownGlossary : mWatchedVideos).insert(first);
            // The IDs are only collected here. Process passes them on through RestoreGlossary once
            // there is a glossary manager.
            mGlossaryRestorationPending = true;
            break;
        case KeyAutoShowEntry:
            if (ReadValueNumbers(&first, static_cast<uint32_t*>(nullptr)) == 1)
                mAutoShowEntries.push_back(first);
            else
                ReportKeywordError("an ID was expected");
            break;
        case KeyAlertStatus:
            if (!ReadKeywordInteger(number)) break;
            // Set directly and not through SetAlertStatus, so reading a record tells no
            // characters, posts no event and starts no sound.
            if (number >= AlertGreen && number <= AlertRed)
                mAlertStatus = number;
            else
                ReportKeywordError("alert status %d is none of 0, 1, 2", int(number));
            break;
        case KeyObjectives:
            if (mObjectives) {
                TError result = LoadObjectives(*mObjectives, in);
                if (!result) return result;
            }
            break;
        case KeyResearchData:
            ReadValueNumbers(&number, static_cast<int32_t*>(nullptr));
            if (mResearch) {
                TIOAdapter adapter(&in);
                TError result = mResearch->Stream(adapter, number);
                if (!result) return result;
            }
            break;
        case KeyMessageLogData:
            ReadValueNumbers(&number, static_cast<int32_t*>(nullptr));
            if (mMessageLog) {
                TIOAdapter adapter(&in);
                TError result = mMessageLog->Stream(adapter, number);
                if (!result) return result;
            }
            break;
        case KeyEmpireStats:
            if (!LoadEmpireStats(in)) return TError(kErrFail);
            break;
        case KeyRecruitmentCost: ReadKeywordInteger(mRecruitmentCost); break;
        case KeyRecruitmentRate: ReadKeywordInteger(mRecruitmentInterval); break;
        case KeyDesiredMinionCount: LoadDesiredMinionCount(); break;
        case KeyPopulationLimit:
            if (!ReadKeywordInteger(number)) break;
            if (number >= -1)
                mPopulationLimit = number;
            else
                ReportKeywordError("population limit %d is below -1", int(number));
            break;
        case KeySecondsSinceSpawn: ReadKeywordFloat(mSecondsSinceLastAutoSpawn); break;
        case KeyRecruitmentTimer: ReadKeywordFloat(mRecruitmentTimer); break;
        case KeyLastSpawnDepot:
            if (ReadValueNumbers(&first, static_cast<uint32_t*>(nullptr)) == 1)
                mLastSpawnDepotID = first;
            else
                ReportKeywordError("an entity ID was expected");
            break;
        default: break;
        }
    }
    return TError(kErrOk);
}

// Reads the block when its version fits and otherwise skips it, so that statistics of another
// layout do not cost the player the rest of the record. It returns false only for a block of the
// right version that fails for a reason other than its series size.
bool TPlayer::LoadEmpireStats(TAsciiInFilter& in) {
    // A copy, since trimming must not alter the shared keyword line.
    TString line = GetKeywordLine();
    line.RemoveTrailingWhiteSpace(" \t\r\n");
    if (line.Compare("EmpireStats2", false) == 0 && mEmpireStats) {
        TIOAdapter adapter(&in);
        if (mEmpireStats->Stream(adapter, GetIslandTransfer().IsTransferring())) return true;
        // A series of another length is not fatal: control falls through to the skipping below,
        // which looks for the end of the block from where Stream stopped.
        if (!mEmpireStats->CountMismatch()) {
            ReportKeywordError("the empire statistics' block could not be read");
            return false;
        }
        ReportKeywordError("the empire statistics' series size is not %d: the record is skipped",
                           int(TEmpireStats::kSamples));
    }
    // An older layout: its block runs to the end of its "Account" lines.
    bool account = false;
    while (!account && ReadKeywordLine(&in)) account = GetKeywordLine().Compare("Account", false, 7) == 0;
    if (account)
        while (MatchKeyword(&in, 1, "Account") == 0) {}
    // The closing line may be absent, so the result is ignored.
    MatchKeyword(&in, 1, "EndEmpireStats");
    return true;
}

// Handles one line such as "DesiredMinionCount=120,5": description 120, five wanted. An ID that is
// unknown or not a minion's is passed over silently; a minion outside the type table is reported.
void TPlayer::LoadDesiredMinionCount() {
    uint32_t descriptionID = 0;
    int32_t count = 0;
    if (ReadValueNumbers(&descriptionID, &count) != 2) {
        ReportKeywordError("a description ID and a count were expected");
        return;
    }
    TEntityDescription* description = FindEntityDescription(descriptionID);
    if (!description || !IsKindOfType(description->GetEntityType(), ET_Minion)) return;
    int32_t index = GetMinionTypeIndexOfDescriptionID(descriptionID);
    if (index < 0) {
        ReportKeywordError("description %u is none of the minion types", unsigned(descriptionID));
        return;
    }
    mDesiredMinionCounts[index] = count;
    // Runs after each accepted line, so while a record is being read these two work with the
    // counts of the lines read so far.
    CheckMinionOrders();
    BalanceMinionTypes();
}

// --- Money ---

void TPlayer::AddMoney(int32_t mode, int32_t amount) {
    if (GetGameConfig() && GetGameConfig()->GameTeardown) return;
    // Spreads the amount over several rooms. With 500 to store and 300 free in the first room
    // offered, 300 go there and the next pass looks for a place for 200. The room returned must
    // have free capacity, since a part of 0 would keep the loop from ending. Zero or negative
    // amounts do nothing.
    while (amount > 0) {
        TEntStrongRoom* room = FindStrongRoomForDeposit(1, nullptr, 0, nullptr);
        if (!room) break;
        int32_t part = std::min(amount, room->GetFreeCapacity());
        room->DepositMoney(mode, part);
        amount -= part;
    }
    // The money has nowhere to go; the record has no field to keep it in.
    if (amount > 0) TracewellDebugPrintf("TPlayer::AddMoney: %d found no strong room and is lost\n", int(amount));
}

// Empties active rooms one after another until the amount is covered. With 500 asked for and rooms
// holding 200 and 100, it takes 300 and returns without reporting the rest, so a caller has to
// check beforehand that there is enough.
void TPlayer::RemoveMoney(int32_t mode, int32_t amount) {
    if (GetGameConfig() && GetGameConfig()->GameTeardown) return;
    while (amount > 0) {
        // Asking for money above 0 makes each pass take at least 1, which guarantees that the loop
        // ends.
        TEntStrongRoom* room = TEntStrongRoom::GetStrongRoomTable().FindFirst(
            [](TEntStrongRoom* candidate) { return candidate->IsActive() && candidate->GetMoney() > 0; });
        if (!room) return;
        int32_t part = std::min(amount, room->GetMoney());
        room->WithdrawMoney(mode, part);
        amount -= part;
    }
}

// Sums in 64 bits and then caps the result: two rooms of 1,500,000,000 would overflow an int32_t,
// and mCash becomes 2,147,483,647 instead.
void TPlayer::UpdateCash() {
    int64_t sum = 0;
    TEntStrongRoom::GetStrongRoomTable().ForEach([&sum](TEntStrongRoom* room) { sum += room->GetMoney(); });
    mCash = int32_t(std::min<int64_t>(sum, INT32_MAX));
    if (TWorldGuiController* controller = GetGameGuiController()) controller->mRefreshFlags |= 0x01;
}

// --- Availability ---

TPlayer::TAvailabilityMap* TPlayer::MapFor(const TEntityDescription* description) {
    // The first kind that fits decides, and set pieces share the map of the rooms. Null means that
    // availability is not tracked for this type.
    int32_t type = description->GetEntityType();
    if (IsKindOfType(type, ET_Room)) return &mRooms;
    if (IsKindOfType(type, ET_Scenery)) return &mObjects;
    if (IsKindOfType(type, ET_SetPiece)) return &mRooms;
    if (IsKindOfType(type, ET_BuildingBlock)) return &mOthers;
    return nullptr;
}

// The map follows from the description's type, so an ID is in one map at most and the order of the
// search does not matter.
const TPlayer::TAvailabilityMap* TPlayer::FindEntry(uint32_t descriptionID) const {
    for (const TAvailabilityMap* map : {&mRooms, &mObjects, &mOthers})
        if (map->count(descriptionID)) return map;
    return nullptr;
}

// Returns false only for an unknown description or an untracked type; true does not mean that
// anything changed. Notify governs the message-log alert alone, while the events depend on isNew,
// which has no effect on a removal.
bool TPlayer::SetEntityAvailable(uint32_t descriptionID, bool available, bool isNew, bool notify) {
    TEntityDescription* description = FindEntityDescription(descriptionID);
    if (!description) return false;
    TAvailabilityMap* map = MapFor(description);
    if (!map) return false;
    if (available) {
        // emplace does not overwrite. An entry that is already available keeps its flag, and
        // neither events nor an alert are sent a second time.
        if (map->emplace(descriptionID, isNew).second) {
            int32_t type = description->GetEntityType();
            if (isNew && IsKindOfType(type, ET_Object) && IsPlayerBuildable(description))
                PostGameEvent(TGameEvent(EVENT_NEW_OBJECTS, description, nullptr));
            if (isNew && IsKindOfType(type, ET_Room)) PostGameEvent(TGameEvent(EVENT_NEW_ROOMS, description, nullptr));
            if (notify && mMessageLog) mMessageLog->AddNewAlert(6, descriptionID);
        }
    } else {
        map->erase(descriptionID);
    }
    if (TWorldGuiController* controller = GetGameGuiController()) controller->GetDescriptionList().MarkDirty();
    return true;
}

bool TPlayer::IsEntityAvailable(uint32_t descriptionID) const { return FindEntry(descriptionID) != nullptr; }

// FindEntry is const and so returns a const map; the cast is valid because this method is not
// const and the map is its own member. at() cannot throw, as the ID was just found there. IDs that
// are not available are ignored.
void TPlayer::SetNewFlag(uint32_t descriptionID, bool value) {
    if (const TAvailabilityMap* map = FindEntry(descriptionID))
        const_cast<TAvailabilityMap*>(map)->at(descriptionID) = value;
}

bool TPlayer::IsNew(uint32_t descriptionID) const {
    const TAvailabilityMap* map = FindEntry(descriptionID);
    return map && map->at(descriptionID);
}

namespace {
// Scenery the player may be offered: a piece that a tile pattern set links to.
bool HasTilePatternSet(const TEntityDescription* description) {
    auto* scenery = dynamic_cast<const TEntSceneryDescription*>(description);
    return scenery && scenery->GetPatternSet();
}
} // namespace

void TPlayer::MakeAllAvailable() {
    // The IDs are gathered first and applied afterwards, so the walk over the descriptions is
    // finished before SetEntityAvailable looks them up again and posts events.
    TLibVector<uint32_t> rooms, others;
    GetEntityDescriptions()->ForEach([&](TEntityDescription* description) {
        int32_t type = description->GetEntityType();
        // DF_LevelDesign lifts the buildable condition for scenery and set pieces. Rooms test the
        // flag itself below and stay bound to it.
        bool buildable = IsPlayerBuildable(description) || DF_LevelDesign;
        if (IsKindOfType(type, ET_Room)) {
            if (IsPlayerBuildable(description)) rooms.push_back(description->GetDescriptionID());
        } else if (IsKindOfType(type, ET_Scenery) ? HasTilePatternSet(description) : IsKindOfType(type, ET_SetPiece)) {
            if (buildable) others.push_back(description->GetDescriptionID());
        }
    });
    for (uint32_t id : rooms) SetEntityAvailable(id, true, true, false);
    for (uint32_t id : others) SetEntityAvailable(id, true, true, false);
}

// Goes through every description and lets SetEntityAvailable turn away the types it does not
// track.
void TPlayer::MakeAllUnavailable() {
    TLibVector<uint32_t> ids;
    GetEntityDescriptions()->ForEach(
        [&](TEntityDescription* description) { ids.push_back(description->GetDescriptionID()); });
    for (uint32_t id : ids) SetEntityAvailable(id, false, true, false);
}

// --- Glossary ---

void TPlayer::SetKnownGlossary(uint32_t id, bool known) {
    if (known)
        mKnownGlossary.insert(id);
    else
        mKnownGlossary.erase(id);
}

void TPlayer::SetWatchedVideo(uint32_t id, bool watched) {
    if (watched)
        mWatchedVideos.insert(id);
    else
        mWatchedVideos.erase(id);
}

void TPlayer::AddAutoShowEntry(uint32_t id) {
    // 0 stands for no entry. Unlike the two sets above, this queue keeps its order and may hold an
    // ID twice.
    if (id != 0) mAutoShowEntries.push_back(id);
}

// --- Alerts and messages ---

void TPlayer::SetAlertStatus(int32_t level) {
    // This check also keeps the table lookups by level below within their three entries.
    if (level < AlertGreen || level > AlertRed) return;
    int told = 0;
    // Characters are told even when the level stays the same. mAlertStatus changes only at the
    // end, so during these calls it still holds the old level.
    for (TEntity* entity : GetInstancesOfType(ET_Character)) {
        auto* character = dynamic_cast<TEntCharacter*>(entity);
        if (character && character->GetPlayer() == this && character->IsActive()) {
            character->OnAlertStatusChanged(level);
            ++told;
        }
    }
    bool changed = level != mAlertStatus;
    if (changed) {
        static const TEventID* const kEvents[3] = {&EVENT_ALERT_GREEN, &EVENT_ALERT_AMBER, &EVENT_ALERT_RED};
        static const char* const kNames[3] = {"green", "amber", "red"};
        PostGameEvent(TGameEvent(*kEvents[level]));
        TracewellDebugPrintf("Alert status of player %d: %s (%d characters told)\n", int(mID), kNames[level], told);
    }
    if (IsLocal()) {
        // Has to be worked out before the handle is cleared below. The second condition covers a
        // level set without a sound: after Load has read status 2, a call with 2 changes nothing,
        // but no handle is held, so the red sound starts.
        bool restart = changed || (mAlertSound == 0 && level != AlertGreen);
        if (mAlertSound) {
            GetGameAudioSound().StartFadeOut(mAlertSound, 1.0f, 0.0f, true);
            mAlertSound = 0;
        }
        if (restart) mAlertSound = GetGameAudioSound().Play(TResource::StrToID(kAlertSounds[level]));
    }
    mAlertStatus = level;
    if (TWorldGuiController* controller = GetGameGuiController()) controller->mRefreshFlags |= 0x40;
}

void TPlayer::AddToMessageLog(const TGameEvent& event) {
    if (mMessageLog) mMessageLog->AddPendingEvent(event);
}

// Posts at most one notice per interval, and only for the local player. While the log has messages
// pending the time is not moved on, so a later call can still post. With the default of 20, a
// notice at second 100 allows the next from second 120.
void TPlayer::NotifyOutOfCash(TEntity* entity) {
    if (!IsLocal() || Now() < mNextOutOfCashTime) return;
    if (mMessageLog && mMessageLog->HasPendingMessages()) return;
    mNextOutOfCashTime = Now() + TTime::MakeSecondsFromFloat(MessageFrequencyOutOfCash.Value());
    PostGameEvent(TGameEvent(EVENT_OUT_OF_MONEY, entity, nullptr));
}

void TPlayer::NotifyUndeliverableCash(TEntity* entity) {
    if (!IsLocal() || Now() < mNextUndeliverableCashTime) return;
    if (mMessageLog && mMessageLog->HasPendingMessages()) return;
    mNextUndeliverableCashTime = Now() + TTime::MakeSecondsFromFloat(MessageFrequencyUndeliverableCash.Value());
    // The next time is already set, so this search runs at most once per interval, and an object
    // found in the busy state also silences the notice until then. The description ID is tested
    // before the cast, which is valid only for scenery.
    for (TEntity* object : GetInstancesOfType(ET_Object))
        if (object->GetDescription() && object->GetDescription()->GetDescriptionID() == kCashDeliveryDescription &&
            static_cast<TEntScenery*>(object)->GetStatus() == kCashDeliveryBusyState)
            return;
    // Without an entity the event is placed at the origin.
    PostGameEvent(TGameEvent(EVENT_MONEY_UNDELIVERABLE, entity ? entity->GetPosition() : TVector3(0.0f, 0.0f, 0.0f)));
}

void TPlayer::RecountObjectCapabilities(TEntity* object) {
    const auto* description = object ? dynamic_cast<const TEntObjectDescription*>(object->GetDescription()) : nullptr;
    if (!description) return;
    uint32_t capabilities = description->mCapabilities;
    // The research facilities follow every change, a level's loading too:
    // nothing recounts them once the level is read.
    if (mResearch) {
        if (capabilities & TEntObjectDescription::IsResearchMachine) mResearch->UpdateResearchMachine(object);
        if (capabilities & TEntObjectDescription::IsResearchDataBank) mResearch->UpdateDataBank(object);
        if (description->mResearchTimeRequired > 0.0f) mResearch->UpdateResearchFurniture(object);
    }
    if (GetWorldGrid().IsLoading()) return;
    // Handles the two lowest bits: capabilities of 3 refresh both counts, 4 refreshes neither.
    // Counting afresh instead of adding or subtracting one keeps the result right when the method
    // is called twice for the same object.
    for (int index = 0; index < 2; ++index) {
        uint32_t bit = 1u << index;
        if (capabilities & bit) mCapabilityCounts[index] = CountObjectsWithCapability(bit, this);
    }
}

// --- Cursor checks ---

bool TPlayer::OwnsEntity(TEntity* entity) const {
    // Items of type 14 count as owned whichever player they belong to. Anything that is neither
    // scenery nor an item is not owned.
    if (!entity) return false;
    if (entity->IsKindOf(ET_Scenery)) return entity->GetPlayer() == this;
    if (entity->IsKindOf(ET_Item))
        return entity->GetPlayer() == this || static_cast<TEntItem*>(entity)->GetItemType() == 14;
    return false;
}

// --- Avatar bonus factors ---

TEntity* TPlayer::GetAvatar(int32_t bonusType, float& modifier) const {
    // The bonus is the avatar description's own, while the avatar lives.
    auto* avatar = dynamic_cast<TEntDravex*>(mDravexEntityID ? FindEntity(mDravexEntityID) : nullptr);
    // The avatar is looked up by ID on each call, so no pointer to a removed entity is kept.
    // modifier is written only on success, and callers must test the result before using it.
    if (!avatar || !avatar->IsActive()) return nullptr;
    auto* description = dynamic_cast<const TEntDravexDescription*>(avatar->GetDescription());
    if (!description || description->mBonusAbilityType != bonusType) return nullptr;
    modifier = description->mBonusAbilityModifier;
    return avatar;
}

// A modifier of 0.25 gives 0.75. Without an active avatar of bonus type 2 the factor is 1, which
// leaves a multiplied value unchanged.
float TPlayer::GetShortStayAgentsFactor() const {
    float modifier = 0.0f;
    return GetAvatar(2, modifier) ? 1.0f - modifier : 1.0f;
}

float TPlayer::GetLoyalWorkersReduction() const {
    float modifier = 0.0f;
    return GetAvatar(1, modifier) ? 1.0f - modifier : 1.0f;
}

// Uses the same bonus type as the reduction above, turned the other way: a modifier of 0.25 gives
// 1.25 here and 0.75 there.
float TPlayer::GetLoyalWorkersIncrease() const {
    float modifier = 0.0f;
    return GetAvatar(1, modifier) ? 1.0f + modifier : 1.0f;
}

// --- Per frame ---

void TPlayer::Process() {
    AutoRecruit();
    CheckMinionOrders();
    // Counted after recruiting and the order check, so a change they make to the number is
    // balanced in the same frame.
    int32_t minions = mTypeCounts->GetCountByType(ET_Minion);
    if (minions != mLastSeenMinionCount) {
        BalanceMinionTypes();
        // Stores the count taken before balancing. If balancing itself alters the number, the next
        // frame sees a difference and balances again.
        mLastSeenMinionCount = minions;
    }
    if (mEmpireStats) {
        mEmpireStats->UpdateSamples();
        mEmpireStats->ResetScaleTotals();
    }
    if (mGlossaryRestorationPending) RestoreGlossary();
    ShowNextAutoShowEntry();
}

void TPlayer::RestoreGlossary() {
    // Without a glossary manager the known entries stay as they are and wait
    // for one. The saved IDs are entry IDs, not the link IDs that unlock
    // entries, so the manager takes its flags from the record as it stands
    // rather than the record being emptied and unlocked again by link.
    TGlossaryManager* glossary = GetGlossaryManager();
    if (!glossary) return;
    // Cleared only once a manager has been found; until then Process tries again each frame.
    mGlossaryRestorationPending = false;
    glossary->ReadPlayerFlags();
}

// Takes at most one ID per call, and only while the GUI's default state is on top, so entries do
// not open over another screen. An ID already watched is removed without opening anything, and the
// next one waits for the next call.
void TPlayer::ShowNextAutoShowEntry() {
    TWorldGuiController* controller = GetGameGuiController();
    if (mAutoShowEntries.empty() || !controller || !controller->IsDefaultStateOnTop()) return;
    uint32_t id = mAutoShowEntries.front();
    mAutoShowEntries.pop_front();
    if (IsVideoWatched(id)) return;
    if (TGlossaryManager* glossary = GetGlossaryManager()) glossary->OpenEntry(id);
}
