// The agent's record: after the character's, "AttackingForce=" ... "-----".
#include "DravexGame/Characters/Agent.h"

#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <cstdlib>

namespace {

// The order must match the enum below, because Load uses the index of the matched key as its case
// label: "PanicReason" is at 12, as is kKeyPanicReason. A key added in one place only shifts the
// meaning of those after it.
const char* const kKeys[] = {"---",
                             "AttackingForce",
                             "TimeUntilNextEscapeAttempt",
                             "TimeBetweenEscapeAttempts",
                             "NumEscapeAttemptsRemaining",
                             "InteractionTimer",
                             "DesiredPosition",
                             "AgentFlags",
                             "BehaveTimer",
                             "BeginBehaviour",
                             "CurrentBehaviour",
                             "CoolingInfo",
                             "PanicReason",
                             "PanicEntity",
                             "BehaviourSlot"};
constexpr int kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);
enum {
    kKeyDashes,
    kKeyAttackingForce,
    kKeyTimeUntilNextEscapeAttempt,
    kKeyTimeBetweenEscapeAttempts,
    kKeyNumEscapeAttemptsRemaining,
    kKeyInteractionTimer,
    kKeyDesiredPosition,
    kKeyAgentFlags,
    kKeyBehaveTimer,
    kKeyBeginBehaviour,
    kKeyCurrentBehaviour,
    kKeyCoolingInfo,
    kKeyPanicReason,
    kKeyPanicEntity,
    kKeyBehaviourSlot
};

// The behaviour kinds whose slots not running are saved as well: the
// group's load sets both again (which takes a saved list as it is), and an
// ability's effect may have added or removed actions in either variant.
bool IsSlotSavedWhenIdle(long kind) { return kind == kBehaviourStandard || kind == kBehaviourEscape; }

// Two numbers of the value separated by a comma.
void ReadPair(long& first, const char*& rest) {
    // For "4, 1" first becomes 4, the loop steps over the comma and the space, and rest points at
    // "1". The pointer runs into the record's value text, so callers parse it at once. Without
    // digits first is 0.
    char* end = nullptr;
    first = std::strtol(RecordValueText(), &end, 10);
    while (*end == ',' || *end == ' ') ++end;
    rest = end;
}

} // namespace

TError TEntAgent::Save(TAsciiOutFilter& out) {
    // The character's lines come first because Load reads them first. A TError that tests true is
    // a success.
    TError result = TEntCharacter::Save(out);
    TRecordText text(out);
    text << "AttackingForce=" << mAttackingForce << "\nTimeUntilNextEscapeAttempt=" << mTimeUntilNextEscapeAttempt
         << "\nTimeBetweenEscapeAttempts=" << mTimeBetweenEscapeAttempts
         << "\nNumEscapeAttemptsRemaining=" << int(mNumEscapeAttemptsRemaining)
         << "\nInteractionTimer=" << mInteractionTimer << '\n';
    // Without a valid position the line is left out, and a load then leaves mDesiredPosition as it
    // was.
    if (mAgentFlags & kAgentDesiredPositionValid)
        text << "DesiredPosition=" << mDesiredPosition.x << ", " << mDesiredPosition.y << ", " << mDesiredPosition.z
             << '\n';
    text << "AgentFlags=" << unsigned(mAgentFlags) << "\nBehaveTimer=" << mBehaveTimer << '\n';
    if (mCurrentBehaviour) {
        // This line has to stand directly before the behaviour's own record: on reading it, Load
        // makes the slot and hands the filter straight to it.
        text << "BeginBehaviour=" << int(mCurrentBehaviourKind) << ", " << int(GetRunningVariant()) << '\n';
        TError behaviourResult = mCurrentBehaviour->Save(out);
        // The first failure is the one returned, while writing goes on to the end of the record.
        if (result) result = behaviourResult;
    }
    // The slots not running keep their own lists: a load made from the
    // behaviour's entry would bring back an action the game removed.
    for (int32_t kind = 0; kind < kBehaviourKindCount; ++kind)
        for (int32_t variant = 0; variant < 2; ++variant) {
            // Each kind has two neighbouring slots, one for each variant: kind 3, variant 1 is
            // slot 7.
            TAgentBehaviour* slot = mBehaviourSlots[kind * 2 + variant].get();
            // The running slot has already been written under BeginBehaviour, and Load refuses a
            // BehaviourSlot line that names it.
            if (!slot || slot == mCurrentBehaviour || !IsSlotSavedWhenIdle(kind)) continue;
            text << "BehaviourSlot=" << int(kind) << ", " << int(variant) << '\n';
            TError slotResult = slot->Save(out);
            if (result) result = slotResult;
        }
    for (const auto& [id, seconds] : mCoolingInfo) text << "CoolingInfo=" << unsigned(id) << ',' << seconds << '\n';
    text << "PanicReason=" << int(mPanicReason) << "\nPanicEntity=" << unsigned(mPanicEntity) << "\n-----\n";
    return result;
}

// Lines are taken one by one until no key matches. Most may come in any order, but BeginBehaviour
// must precede the BehaviourSlot lines, since their check against the running slot relies on
// mCurrentBehaviour being set.
TError TEntAgent::Load(TAsciiInFilter& filter) {
    TError result = TEntCharacter::Load(filter);
    if (!result) return result;
    for (;;) {
        int keyword = MatchKeywordArray(kKeys, &filter, kKeyCount);
        if (keyword < 0) break;
        switch (keyword) {
        case kKeyAttackingForce: ReadKeywordFloat(mAttackingForce); break;
        case kKeyTimeUntilNextEscapeAttempt: ReadKeywordFloat(mTimeUntilNextEscapeAttempt); break;
        case kKeyTimeBetweenEscapeAttempts: ReadKeywordFloat(mTimeBetweenEscapeAttempts); break;
        case kKeyNumEscapeAttemptsRemaining: ReadKeywordInteger(mNumEscapeAttemptsRemaining); break;
        case kKeyInteractionTimer: ReadKeywordFloat(mInteractionTimer); break;
        case kKeyDesiredPosition:
            if (!ReadKeywordVector(&mDesiredPosition)) return kErrFail;
            break;
        // Only the bits in the mask outlive a load. PostLoad later reads kAgentEveningWear from
        // the result, so that bit has to be part of the mask for the evening model to come back.
        case kKeyAgentFlags: mAgentFlags = ReadRecordUnsigned() & kAgentFlagsLoadMask; break;
        case kKeyBehaveTimer:
            ReadKeywordFloat(mBehaveTimer);
            // Save writes no line for the start value here, so a loaded timer gets 1.
            mBehaveTimerStart = 1.0f;
            break;
        case kKeyBeginBehaviour: {
            long kind = 0;
            const char* rest = nullptr;
            ReadPair(kind, rest);
            long variant = std::strtol(rest, nullptr, 10);
            // Tested ahead of the range check, so a record that names no behaviour is accepted and
            // nothing is set running.
            if (kind == kBehaviourNone) break;
            // Both numbers come from the file and form the slot index, so they are checked before
            // the array is touched.
            if (kind < 0 || kind >= kBehaviourKindCount || variant < 0 || variant > 1) {
                ReportKeywordError("BeginBehaviour %ld, %ld names no behaviour slot", kind, variant);
                return kErrFail;
            }
            auto& slot = mBehaviourSlots[kind * 2 + variant];
            slot = std::make_unique<TAgentBehaviour>();
            // The slot owns the behaviour and mCurrentBehaviour only points at it, so the pointer
            // must be set anew whenever this slot is replaced.
            mCurrentBehaviour = slot.get();
            mCurrentBehaviourKind = int32_t(kind);
            result = slot->Load(filter);
            if (!result) return result;
            break;
        }
        case kKeyBehaviourSlot: {
            long kind = 0;
            const char* rest = nullptr;
            ReadPair(kind, rest);
            long variant = std::strtol(rest, nullptr, 10);
            // The running slot was read with BeginBehaviour.
            if (!IsSlotSavedWhenIdle(kind) || variant < 0 || variant > 1 ||
                (mCurrentBehaviour && mBehaviourSlots[kind * 2 + variant].get() == mCurrentBehaviour)) {
                ReportKeywordError("BehaviourSlot %ld, %ld names no idle behaviour slot", kind, variant);
                return kErrFail;
            }
            auto& slot = mBehaviourSlots[kind * 2 + variant];
            // A behaviour already in the slot is stopped while it still exists; the assignment
            // below destroys it.
            if (slot) slot->StopCurrent(this);
            slot = std::make_unique<TAgentBehaviour>();
            result = slot->Load(filter);
            if (!result) return result;
            break;
        }
        case kKeyCoolingInfo: {
            long id = 0;
            const char* rest = nullptr;
            ReadPair(id, rest);
            // "17,2.5" stores 2.5 under id 17. A second line with the same id overwrites the
            // first.
            mCoolingInfo[uint32_t(id)] = std::strtof(rest, nullptr);
            break;
        }
        case kKeyPanicReason: ReadKeywordInteger(mPanicReason); break;
        case kKeyPanicEntity: mPanicEntity = ReadRecordUnsigned(); break;
        default: break; // "---" and the old CurrentBehaviour line
        }
    }
    return result;
}

TError TEntAgent::PostLoad() {
    TError result = TEntCharacter::PostLoad();
    // Running and idle slots are treated alike, and a failure in one does not keep the others from
    // their turn; the first failure is returned.
    for (auto& slot : mBehaviourSlots)
        if (slot) {
            TError behaviourResult = slot->PostLoad();
            if (result) result = behaviourResult;
        }
    // The saved bit says which model the agent wore; the loaded entity has
    // its day model.
    if ((mAgentFlags & kAgentEveningWear) && !IsDestroyed()) CreateModel(true);
    return result;
}
