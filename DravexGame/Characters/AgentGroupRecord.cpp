// The agent group's record: after the entity's, "AgentID=" ... "---".
#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Writes an agent group as keyword lines after its entity's part and rebuilds the group from them
// in two steps. Save turns pointers to members and leader into entity IDs, and Load keeps those
// IDs in mMemberIDs and mLeaderID, since the agents they name are looked up only later. PostLoad
// then needs FindEntity to reach the loaded agents, and it swaps the IDs for pointers, restores
// behaviours and resolves the memory's references. The key table below drives the reading, while
// Save spells the same keys out in its own text.
const char* const kKeys[] = {"AgentID",          "MissionTime",
                             "GroupState",       "OperationSet",
                             "OperationType",    "CollectedHeat",
                             "StartDate",        "Thresholds",
                             "InterestingItem",  "TemporaryHeat",
                             "TemporaryTimer",   "EscapeSpawn",
                             "PreferedObjectID", "PreferedObjectInteractionReason",
                             "PreferedRoomType", "MaxSize",
                             "Leader",           "UpdateTimer",
                             "LOSTimer",         "LeaveWhenExplored",
                             "MustLeave",        "AGMemory",
                             "AGVisiblity",      "---"};
constexpr int kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);
// MatchKeywordArray's result is compared with these values, so they must follow the order of kKeys
// exactly. A key inserted in one list alone would send each later key to the wrong case.
enum {
    kKeyAgentID,
    kKeyMissionTime,
    kKeyGroupState,
    kKeyOperationSet,
    kKeyOperationType,
    kKeyCollectedHeat,
    kKeyStartDate,
    kKeyThresholds,
    kKeyInterestingItem,
    kKeyTemporaryHeat,
    kKeyTemporaryTimer,
    kKeyEscapeSpawn,
    kKeyPreferedObjectID,
    kKeyPreferedObjectInteractionReason,
    kKeyPreferedRoomType,
    kKeyMaxSize,
    kKeyLeader,
    kKeyUpdateTimer,
    kKeyLOSTimer,
    kKeyLeaveWhenExplored,
    kKeyMustLeave,
    kKeyAGMemory,
    kKeyAGVisiblity,
    kKeyDashes
};

// Splits the explored tile words over several lines: 120 words become lines of 50, 50 and 20.
constexpr size_t kWordsPerLine = 50;
// The dates the game clock writes: a year, a day of the year from 0 and
// the seconds of the day.
constexpr double kMinYear = -1e6, kMaxYear = 1e6;
// Both limits are inclusive. Counting from 0, day 365 is the 366th day of a leap year, and 86399
// is 24 * 3600 - 1.
constexpr double kLastYearDay = 365, kLastSecondOfDay = 86399;

// The range is tested first, so the cast to int64_t is reached only for values that fit. NaN fails
// the comparisons, and 12.5 fails because it casts to 12.
bool IsWholeInRange(double value, double low, double high) {
    return value >= low && value <= high && value == double(int64_t(value));
}

// The numbers of the value, separated by commas and blanks.
std::vector<double> ReadNumbers() {
    // An empty value gives an empty list, so callers must check the count or loop over what came.
    // A trailing comma adds nothing: "1,2,3,4," gives four numbers.
    std::vector<double> numbers;
    const char* text = RecordValueText();
    for (;;) {
        while (*text == ',' || *text == ' ' || *text == '\t') ++text;
        char* end = nullptr;
        double value = std::strtod(text, &end);
        // strtod leaves end at text when it finds no number. This ends the loop at the end of the
        // value and also at the first text that is not a number, keeping what was read before it.
        if (end == text) break;
        numbers.push_back(value);
        text = end;
    }
    return numbers;
}

int32_t ReadInteger() {
    // Starts at 0 so that a read that stores nothing still gives a defined result.
    int32_t value = 0;
    ReadKeywordInteger(value);
    return value;
}

} // namespace

TError TEntAgentGroup::Save(TAsciiOutFilter& out) {
    // A failure here does not stop the rest of the record from being written; it is kept and
    // returned at the end.
    TError result = TEntity::Save(out);
    TRecordText text(out);
    for (TEntAgent* member : mMembers) text << "AgentID=" << unsigned(member->GetEntityID()) << '\n';
    text << "MissionTime=" << mMissionTime << "\nGroupState=" << int(mGroupState)
         << "\nOperationSet=" << unsigned(mOperationSet) << "\nCollectedHeat=" << mCollectedHeat << '\n';
    out.SPrintf("StartDate=%s\n", FormatGameClockDate(mStartDate).GetData());
    text << "Thresholds=" << mThresholds[0] << ',' << mThresholds[1] << ',' << mThresholds[2] << ',' << mThresholds[3]
         << ",\n";
    for (uint32_t id : mInterestingItems) text << "InterestingItem=" << unsigned(id) << '\n';
    text << "TemporaryHeat=" << mTemporaryHeat << "\nTemporaryTimer=" << mTemporaryTimer << '\n';
    // Optional values are written only when set. With the key absent, Load leaves the member as it
    // was, so its initial value has to mean "none": 0 for the object ID, -1 for the room type.
    if (mEscapeSpawn.IsSet()) text << "EscapeSpawn=" << unsigned(mEscapeSpawn.GetID()) << '\n';
    if (mPreferedObjectID)
        text << "PreferedObjectID=" << unsigned(mPreferedObjectID)
             << "\nPreferedObjectInteractionReason=" << int(mPreferedObjectInteractionReason) << '\n';
    if (mPreferedRoomType != -1) text << "PreferedRoomType=" << int(mPreferedRoomType) << '\n';
    text << "MaxSize=" << int(mMaxSize) << '\n';
    if (mLeader) text << "Leader=" << unsigned(mLeader->GetEntityID()) << '\n';
    text << "UpdateTimer=" << mUpdateTimer << "\nLOSTimer=" << mLOSTimer
         << "\nLeaveWhenExplored=" << (mLeaveWhenExplored ? "true" : "false")
         << "\nMustLeave=" << (mMustLeave ? "true" : "false") << '\n';
    // Memory and explored tiles are saved for an active group only.
    if (IsActive()) {
        text << "AGMemory\n";
        if (mMemory) {
            TError memoryResult = mMemory->Save(out);
            // Keeps the first error: the memory's result counts only if the entity's part
            // succeeded.
            if (result) result = memoryResult;
        }
        for (size_t first = 0; first < mExploredTiles.size(); first += kWordsPerLine) {
            text << "AGVisiblity=";
            size_t last = std::min(mExploredTiles.size(), first + kWordsPerLine);
            for (size_t word = first; word < last; ++word) {
                // The blank goes before each word but the first of a line, so no line ends in a
                // separator.
                if (word != first) text << ' ';
                text << unsigned(mExploredTiles[word]);
            }
            text << '\n';
        }
    }
    text << "---\n";
    return result;
}

TError TEntAgentGroup::Load(TAsciiInFilter& filter) {
    TError result = TEntity::Load(filter);
    if (!result) return result;
    // Lives outside the loop because the tile words span several AGVisiblity lines, each going on
    // where the previous one stopped. After a first line of 50 words, the second starts at index
    // 50.
    size_t nextWord = 0;
    for (;;) {
        int keyword = MatchKeywordArray(kKeys, &filter, kKeyCount);
        if (keyword < 0) break;
        switch (keyword) {
        // AgentID comes once per member, so each ID is appended, in the order of the file.
        case kKeyAgentID: mMemberIDs.push_back(ReadRecordUnsigned()); break;
        // Records whether the number could be read, not just that the key was present.
        case kKeyMissionTime: mMissionTimeLoaded = ReadKeywordFloat(mMissionTime); break;
        case kKeyGroupState: mGroupState = ReadInteger(); break;
        // Only the low four bits are kept, so 21 (binary 10101) becomes 5.
        case kKeyOperationSet: mOperationSet = ReadRecordUnsigned() & 0xF; break;
        case kKeyOperationType: AddOperation(ReadInteger()); break;
        case kKeyCollectedHeat: ReadKeywordFloat(mCollectedHeat); break;
        case kKeyStartDate: {
            std::vector<double> numbers = ReadNumbers();
            if (numbers.size() < 3) {
                ReportKeywordError("StartDate needs a year, a day and seconds");
                return kErrFail;
            }
            // Must come before the int casts below, as converting a double outside int's range is
            // undefined. A bad date fails the whole load instead of being clamped.
            if (!IsWholeInRange(numbers[0], kMinYear, kMaxYear) || !IsWholeInRange(numbers[1], 0, kLastYearDay) ||
                !IsWholeInRange(numbers[2], 0, kLastSecondOfDay)) {
                ReportKeywordError("StartDate %g, %g, %g is no date of the game clock", numbers[0], numbers[1],
                                   numbers[2]);
                return kErrFail;
            }
            mStartDate = MakeGameClockDate(int(numbers[0]), int(numbers[1]), int(numbers[2]));
            mStartDateLoaded = true;
            break;
        }
        case kKeyThresholds: {
            std::vector<double> numbers = ReadNumbers();
            // Surplus numbers are ignored, and a short list leaves the remaining thresholds
            // unchanged.
            for (size_t i = 0; i < numbers.size() && i < size_t(kPurposeCount); ++i) mThresholds[i] = float(numbers[i]);
            break;
        }
        case kKeyInterestingItem: mInterestingItems.push_back(ReadRecordUnsigned()); break;
        case kKeyTemporaryHeat: ReadKeywordFloat(mTemporaryHeat); break;
        case kKeyTemporaryTimer: ReadKeywordFloat(mTemporaryTimer); break;
        case kKeyEscapeSpawn: mEscapeSpawn.SetID(ReadRecordUnsigned()); break;
        case kKeyPreferedObjectID: mPreferedObjectID = ReadRecordUnsigned(); break;
        case kKeyPreferedObjectInteractionReason:
            // Read as unsigned and then cast, so 4294967295 becomes -1.
            mPreferedObjectInteractionReason = int32_t(ReadRecordUnsigned());
            break;
        case kKeyPreferedRoomType: mPreferedRoomType = int32_t(ReadRecordUnsigned()); break;
        case kKeyMaxSize: mMaxSize = ReadInteger(); break;
        case kKeyLeader: mLeaderID = ReadRecordUnsigned(); break;
        case kKeyUpdateTimer: ReadKeywordFloat(mUpdateTimer); break;
        case kKeyLOSTimer: ReadKeywordFloat(mLOSTimer); break;
        case kKeyLeaveWhenExplored: mLeaveWhenExplored = ReadRecordBool(); break;
        case kKeyMustLeave: mMustLeave = ReadRecordBool(); break;
        case kKeyAGMemory:
            mMemory = std::make_unique<TAgentMemory>();
            // The memory reads its own lines from the same filter, so the key loop goes on after
            // them. If it fails, the load stops at once, as the position in the record is no
            // longer known.
            result = mMemory->Load(filter);
            if (!result) return result;
            break;
        case kKeyAGVisiblity:
            // Must precede the loop, which stores only into words that already exist.
            EnsureExploredTiles();
            for (double number : ReadNumbers()) {
                // Each word holds 32 tiles' bits.
                if (!(number >= 0.0 && number <= double(UINT32_MAX))) {
                    // The test is written negated so that NaN is refused too. A double holds each
                    // 32-bit whole number exactly, so no tile bits are lost on the way.
                    ReportKeywordError("AGVisiblity needs words of 0 to %u, not %g", unsigned(UINT32_MAX), number);
                    return kErrFail;
                }
                // Words beyond the size of the map's tile array are dropped.
                if (nextWord < mExploredTiles.size()) mExploredTiles[nextWord++] = uint32_t(number);
            }
            break;
        default: break;
        }
    }
    return result;
}

TError TEntAgentGroup::PostLoad() {
    TError result = TEntity::PostLoad();
    const TEntAgentGroupDescription* description = GetGroupDescription();
    for (uint32_t id : mMemberIDs) {
        auto* agent = dynamic_cast<TEntAgent*>(FindEntity(id));
        // A member that was not saved is left out of the group.
        if (!agent) continue;
        mMembers.push_back(agent);
        agent->SetGroup(this);
        // The group holds a reference to each member it lists.
        agent->AddRef();
        agent->SetBehaviour(kBehaviourStandard, description ? description->mStandardBehaviour.GetData() : "", false);
        agent->SetBehaviour(kBehaviourEscape, description ? description->mEscapeBehaviour.GetData() : "", false);
        // A forced override is put back by the order that forced it. The
        // others get their behaviour's actions around the loaded one, which
        // goes on where it was saved.
        if (agent->GetCurrentBehaviourKind() != kBehaviourOverride || agent->IsOverrideForced()) continue;
        bool applied = false;
        if (description)
            for (const auto& entry : description->mOverrideBehaviours) {
                // The first entry whose mean lies strictly below its fraction wins, so the order
                // of the list is its priority. With a fraction of 0.3, a mean of 0.25 applies the
                // entry and a mean of 0.3 passes on to the next.
                if (MeanAttributeFraction(entry.mAttribute) >= entry.mFraction) continue;
                agent->SetBehaviour(kBehaviourOverride, entry.mBehaviour.GetData(), false);
                applied = true;
                break;
            }
        // Also reached when there is no description at all.
        if (!applied) agent->SetBehaviour(kBehaviourOverride, "Relax", false);
    }
    mMemberIDs.clear();
    if (mLeaderID) {
        mLeader = dynamic_cast<TEntAgent*>(FindEntity(mLeaderID));
        // Needs the member list filled above: a leader must be one of the members. An ID that
        // finds no agent gives null, which is not in the list either, and the group is left
        // without a leader.
        if (std::find(mMembers.begin(), mMembers.end(), mLeader) == mMembers.end()) mLeader = nullptr;
        mLeaderID = 0;
    }
    if (mMemory) {
        // Run even if the entity's part failed; as in Save, the earlier error is the one returned.
        TError memoryResult = mMemory->ResolveReferences();
        if (result) result = memoryResult;
    }
    mEscapeSpawn.DropIfGone();
    return result;
}
