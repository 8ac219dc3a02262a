// The character's record in the level and saved-game file: the item record,
// then "Name=" ... "-----".
#include "DravexGame/Characters/Character.h"

#include "DravexGame/Characters/CharacterAttachment.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Entities/PlayingAnimations.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kKeys[] = {"---",
                             "Name",
                             "InventoryItemDataBlock",
                             "CharacterTag",
                             "EntityActionQueue",
                             "InteractionObject",
                             "InteractionSlotIndex",
                             "InteractionTermReq",
                             "IncapacitatedOrderID",
                             "CombatState",
                             "CombatPhase",
                             "Target",
                             "IsUnconscious",
                             "IsIncapacitated",
                             "IncapacitatingScale",
                             "TortureObject",
                             "ResetIncapacitatedOrder",
                             "MoveMode",
                             "MovementFlags",
                             "Modifiers",
                             "IsCaptured",
                             "PlayingAnimationData",
                             "AccessLevel",
                             "MaxScaleMod",
                             "BehaviourDisabledCount",
                             "CannotRecoverCapacity",
                             "IsDead",
                             "IsPrisonerForLife",
                             "QuadReservation",
                             "AvoidingSensor",
                             "WeaponLocked",
                             "AttackerCount",
                             "StaticTarget",
                             "ImmortalityType",
                             "TrapComboCount",
                             "AvoidingTrap",
                             "NextScaleCheck",
                             "ScaleCheckFraction",
                             "LastSensorID",
                             "LastSensorNoticed",
                             "SensorForgetTime",
                             "Velocity",
                             TEntCharacter::kFireEffectKeys[0],
                             TEntCharacter::kFireEffectKeys[1],
                             TEntCharacter::kFireOutKey};
constexpr int kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

enum {
    kKeyDashes,
    kKeyName,
    kKeyInventory,
    kKeyCharacterTag,
    kKeyActionQueue,
    kKeyInteractionObject,
    kKeyInteractionSlotIndex,
    kKeyInteractionTermReq,
    kKeyIncapacitatedOrderID,
    kKeyCombatState,
    kKeyCombatPhase,
    kKeyTarget,
    kKeyIsUnconscious,
    kKeyIsIncapacitated,
    kKeyIncapacitatingScale,
    kKeyTortureObject,
    kKeyResetIncapacitatedOrder,
    kKeyMoveMode,
    kKeyMovementFlags,
    kKeyModifiers,
    kKeyIsCaptured,
    kKeyPlayingAnimationData,
    kKeyAccessLevel,
    kKeyMaxScaleMod,
    kKeyBehaviourDisabledCount,
    kKeyCannotRecoverCapacity,
    kKeyIsDead,
    kKeyIsPrisonerForLife,
    kKeyQuadReservation,
    kKeyAvoidingSensor,
    kKeyWeaponLocked,
    kKeyAttackerCount,
    kKeyStaticTarget,
    kKeyImmortalityType,
    kKeyTrapComboCount,
    kKeyAvoidingTrap,
    kKeyNextScaleCheck,
    kKeyScaleCheckFraction,
    kKeyLastSensorID,
    kKeyLastSensorNoticed,
    kKeySensorForgetTime,
    kKeyVelocity,
    kKeyFlamesStarted,
    kKeyBodyFireStarted,
    kKeyFireBurntOut
};

int32_t ReadInteger() {
    int32_t value = 0;
    ReadKeywordInteger(value);
    return value;
}

// The values change only when the line holds all of them, each one a float
// holds: a damaged line is reported and the values stay as they were.
template <int count>
bool ReadFloats(float (&values)[count]) {
    const TKeywordString& line = GetKeywordLine();
    int next = line.FindSubstring("=") + 1;
    float read[count] = {};
    for (int i = 0; i < count; ++i)
        if (!line.ReadNextNumber(&read[i], &next, next) || !std::isfinite(read[i])) {
            ReportKeywordError("%d numbers were expected; number %d is missing or out of range", count, i + 1);
            return false;
        }
    std::copy(read, read + count, values);
    return true;
}

void WriteReferenceKey(TRecordText& text, const char* key, const TEntity* entity, uint32_t pendingID) {
    uint32_t id = entity ? entity->GetEntityID() : pendingID;
    if (id) text << key << '=' << unsigned(id) << '\n';
}

// Turns a saved ID into the entity, taking a reference when counted.
template <class T>
void ResolveID(T*& field, uint32_t& id, bool counted) {
    if (!id) return;
    TEntity* entity = FindEntity(id);
    id = 0;
    field = dynamic_cast<T*>(entity);
    if (field && counted) field->AddRef();
}

} // namespace

TError TEntCharacter::Save(TAsciiOutFilter& out) {
    TEntItem::Save(out);
    out.SPrintf("Name=%s\n", mName.GetData());
    TRecordText text(out);
    for (TEntItem* item : mInventory) {
        text << "InventoryItemDataBlock\nItem=" << unsigned(item->GetEntityID())
             << "\nState=" << unsigned(item->GetCarryState()) << '\n';
        if (item == mCurrentWeapon) text << "IsCurrentWeapon\n";
        SaveItemAttachment(item, out);
    }
    if (mCharacterTag != 0) text << "CharacterTag=" << int(mCharacterTag) << '\n';
    const TEntCharacterDescription* description = GetCharacterDescription();
    if (!description || mImmortalityType != description->mImmortalityType)
        text << "ImmortalityType=" << int(mImmortalityType) << '\n';
    text << "EntityActionQueue\n";
    TError result = mActionQueue->Save(out);
    if (IsInteracting() || mInteractionObjectID) {
        WriteReferenceKey(text, "InteractionObject", mInteractionObject, mInteractionObjectID);
        text << "InteractionSlotIndex=" << int(mInteractionSlotIndex)
             << "\nInteractionTermReq=" << unsigned(mInteractionTermReq) << '\n';
    }
    text << "CombatState=" << int(mCombatState) << "\nCombatPhase=" << int(mCombatPhase)
         << "\nMovementFlags=" << unsigned(mMovementFlags) << '\n';
    WriteReferenceKey(text, "Target", mTarget, mTargetID);
    if (!IsActive()) text << "IsDead\n";
    if (!mConscious) text << "IsUnconscious\n";
    if (mIsIncapacitated) {
        text << "IsIncapacitated\n";
        if (mIncapacitatingScale >= 0 && mIncapacitatingScale < kScaleCount)
            text << "IncapacitatingScale=" << TEntBuildingBlock::AttributeName(mIncapacitatingScale) << '\n';
    }
    if (mIncapacitatedOrderID) text << "IncapacitatedOrderID=" << unsigned(mIncapacitatedOrderID) << '\n';
    WriteReferenceKey(text, "TortureObject", mTortureObject, mTortureObjectID);
    if (mResetIncapacitatedOrder) text << "ResetIncapacitatedOrder\n";
    if (mIsCaptured) text << "IsCaptured\n";
    if (mCannotRecoverCapacity) text << "CannotRecoverCapacity\n";
    if (mIsPrisonerForLife) text << "IsPrisonerForLife\n";
    text << "Modifiers=" << mModifiers[0] << ',' << mModifiers[1] << ',' << mModifiers[2]
         << ",\nAccessLevel=" << int(mAccessLevel) << '\n';
    for (int scale = 0; scale < kScaleCount; ++scale)
        text << "MaxScaleMod=" << TEntBuildingBlock::AttributeName(scale) << ',' << mMaxScaleMod[scale] << '\n';
    text << "BehaviourDisabledCount=" << int(mBehaviourDisabledCount) << '\n';
    if (mHasQuadReservation)
        text << "QuadReservation=" << mQuadReservation.x << ", " << mQuadReservation.y << ", " << mQuadReservation.z
             << '\n';
    WriteReferenceKey(text, "AvoidingSensor", nullptr, mAvoidingSensor.GetID());
    if (mAvoidingTrap) text << "AvoidingTrap\n";
    text << "WeaponLocked=" << (mWeaponLocked ? "true" : "false") << '\n';
    WriteReferenceKey(text, "StaticTarget", mStaticTarget, mStaticTargetID);
    if (mTrapComboCount != 0) text << "TrapComboCount=" << int(mTrapComboCount) << '\n';
    // The scale check, the last sensor noticed and the fire go on after a
    // load as they would have: a record without them (an older save) starts
    // each afresh.
    // A check whose time has come runs whatever its time and fraction were,
    // as a new character's does: only one still to come is written.
    if (GetGameTimer().GetFrameTime() < mNextScaleCheck) {
        WriteExactGameTimeAge(&out, "NextScaleCheck", mNextScaleCheck);
        out.SPrintf("ScaleCheckFraction=%.9g\n", double(mScaleCheckFraction));
    }
    if (mLastSensorID) {
        text << "LastSensorID=" << unsigned(mLastSensorID) << '\n';
        if (mLastSensorNoticed) text << "LastSensorNoticed\n";
        WriteExactGameTimeAge(&out, "SensorForgetTime", mSensorForgetTime);
    }
    // The last step's velocity is what the look a second ahead for sensors
    // follows until the next step (a frame of no time keeps it): a record
    // without it (an older save, or a character standing still) has none.
    if (!(mVelocity == TVector3(0.0f, 0.0f, 0.0f)))
        out.SPrintf("Velocity=%.9g,%.9g,%.9g\n", double(mVelocity.x), double(mVelocity.y), double(mVelocity.z));
    if (IsBurning()) SaveFireEffects(out);
    text << "-----\n";
    return result;
}

TError TEntCharacter::Load(TAsciiInFilter& filter) {
    TError result = TEntItem::Load(filter);
    bool scaleRead = false;
    for (;;) {
        int keyword = MatchKeywordArray(kKeys, &filter, kKeyCount);
        if (keyword < 0) break;
        switch (keyword) {
        case kKeyName: mName = RecordValueText(); break;
        case kKeyInventory: {
            TPendingItem record;
            for (;;) {
                int key = MatchKeyword(&filter, 4, "Item", "AssociatedAnimID", "State", "IsCurrentWeapon");
                if (key < 0) break;
                if (key == 0) record.mItemID = ReadRecordUnsigned();
                // An animation ID is a name hash: all 32 bits, written unsigned.
                if (key == 1) record.mAnimationID = ReadRecordUnsigned();
                if (key == 2) record.mState = ReadRecordUnsigned();
                if (key == 3) record.mIsCurrentWeapon = true;
            }
            mPendingInventory.push_back(record);
            break;
        }
        case kKeyCharacterTag: SetTag(ReadInteger()); break;
        case kKeyActionQueue: result = mActionQueue->Load(filter); break;
        case kKeyInteractionObject: mInteractionObjectID = ReadRecordUnsigned(); break;
        case kKeyInteractionSlotIndex: mInteractionSlotIndex = ReadInteger(); break;
        case kKeyInteractionTermReq: mInteractionTermReq = ReadRecordUnsigned(); break;
        case kKeyIncapacitatedOrderID: mIncapacitatedOrderID = ReadRecordUnsigned(); break;
        case kKeyCombatState: mCombatState = int32_t(ReadRecordUnsigned()); break;
        case kKeyCombatPhase: mCombatPhase = ReadInteger(); break;
        case kKeyTarget: mTargetID = ReadRecordUnsigned(); break;
        case kKeyIsUnconscious: mConscious = false; break;
        case kKeyIsIncapacitated: mIsIncapacitated = true; break;
        case kKeyIncapacitatingScale:
            mIncapacitatingScale = TEntBuildingBlock::AttributeFromName(RecordValueText());
            scaleRead = true;
            break;
        case kKeyTortureObject: mTortureObjectID = ReadRecordUnsigned(); break;
        case kKeyResetIncapacitatedOrder: mResetIncapacitatedOrder = true; break;
        case kKeyMovementFlags: mMovementFlags = ReadRecordUnsigned(); break;
        case kKeyModifiers: mModifiersLoaded = ReadFloats(mModifiers); break;
        case kKeyIsCaptured: mIsCaptured = true; break;
        case kKeyAccessLevel: {
            int32_t level = ReadInteger();
            if (level < 0 || level > 2) {
                ReportKeywordError("access level %d is not 0, 1 or 2", level);
                return TError(kErrFail);
            }
            mAccessLevel = level;
            break;
        }
        case kKeyMaxScaleMod: {
            std::string value = RecordValueText();
            size_t comma = value.find(',');
            int32_t scale = TEntBuildingBlock::AttributeFromName(value.substr(0, comma).c_str());
            if (scale >= 0 && comma != std::string::npos)
                mMaxScaleMod[scale] = TKeywordString(value.substr(comma + 1).c_str()).GetFloat();
            break;
        }
        case kKeyBehaviourDisabledCount: mBehaviourDisabledCount = ReadInteger(); break;
        case kKeyCannotRecoverCapacity: mCannotRecoverCapacity = true; break;
        case kKeyIsDead: mFlags &= uint8_t(~FlagActive); break;
        case kKeyIsPrisonerForLife: mIsPrisonerForLife = true; break;
        case kKeyQuadReservation: {
            // A damaged line holds no reservation rather than one at the origin.
            float point[3] = {0.0f, 0.0f, 0.0f};
            if (!ReadFloats(point)) break;
            mQuadReservation = TVector3(point[0], point[1], point[2]);
            mHasQuadReservation = true;
            break;
        }
        case kKeyAvoidingSensor: mAvoidingSensor.SetID(ReadRecordUnsigned()); break;
        case kKeyWeaponLocked: mWeaponLocked = ReadRecordBool(); break;
        case kKeyStaticTarget: mStaticTargetID = ReadRecordUnsigned(); break;
        case kKeyImmortalityType: mImmortalityType = ReadInteger(); break;
        case kKeyTrapComboCount: mTrapComboCount = ReadInteger(); break;
        case kKeyAvoidingTrap: mAvoidingTrap = std::string(RecordValueText()) != "false"; break;
        case kKeyNextScaleCheck:
            mNextScaleCheck = ReadExactGameTimeAge();
            mScaleCheckLoaded = true;
            break;
        case kKeyScaleCheckFraction: ReadKeywordFloat(mScaleCheckFraction); break;
        case kKeyLastSensorID: mLastSensorID = ReadRecordUnsigned(); break;
        case kKeyLastSensorNoticed: mLastSensorNoticed = true; break;
        case kKeySensorForgetTime: mSensorForgetTime = ReadExactGameTimeAge(); break;
        case kKeyVelocity: {
            // A damaged line leaves the character at rest.
            float velocity[3] = {0.0f, 0.0f, 0.0f};
            if (ReadFloats(velocity)) mVelocity = TVector3(velocity[0], velocity[1], velocity[2]);
            break;
        }
        case kKeyFlamesStarted: LoadFireEffect(0); break;
        case kKeyBodyFireStarted: LoadFireEffect(1); break;
        case kKeyFireBurntOut: LoadFireEffect(-1); break;
        // The block's own lines follow; the base post-load step restarts it.
        case kKeyPlayingAnimationData: LoadPlayingAnimation(this, filter); break;
        default: break; // "---", "MoveMode", "AttackerCount": consumed
        }
    }
    if ((mIsIncapacitated || mIsCaptured) && !scaleRead)
        mIncapacitatingScale = mIsCaptured ? kIncapacitatedCaptured : kIncapacitatedForced;
    return result;
}

TError TEntCharacter::ResolveAfterLoad() {
    // Items that no longer exist are skipped. The records are taken in the
    // order they were saved, so the inventory (and its next save) keeps the
    // order it had.
    // The current weapon is taken up again without the fresh combat phase a
    // change of weapon starts: the saved phase stands.
    const int32_t savedPhase = mCombatPhase;
    for (const TPendingItem& record : mPendingInventory) {
        TEntItem* item = dynamic_cast<TEntItem*>(FindEntity(record.mItemID));
        if (!item) continue;
        AddInventoryItem(item, record.mAnimationID, int32_t(record.mState));
        if (record.mIsCurrentWeapon) SetCurrentWeapon(item);
    }
    mPendingInventory.clear();
    mCombatPhase = savedPhase;
    TEntItem::PostLoad();
    TError result = mActionQueue->ResolveAfterLoad();
    ResolveID(mInteractionObject, mInteractionObjectID, false);
    // The reference is a plain one: only an object whose slot holds this
    // character tells it when the object goes. Any other is dropped.
    auto* interactionObject = dynamic_cast<TEntObject*>(mInteractionObject);
    TInteractionSlot* slot = interactionObject ? interactionObject->GetInteractionSlot(mInteractionSlotIndex) : nullptr;
    if (mInteractionObject && !(slot && slot->HoldsAfterLoad(this))) ForgetInteraction(mInteractionObject);
    ResolveID(mTortureObject, mTortureObjectID, true);
    ResolveID(mTarget, mTargetID, true);
    // The attackers are not saved: each attacker enters its target's list again.
    if (mTarget) mTarget->mAttackers.push_back(this);
    if (IsActive()) SetCombatState(mCombatState);
    // The waiting bit belongs to a route's wait step, which alone clears it
    // and which no save keeps: a loaded character has no route, so the bit
    // goes at its first frame (it would walk at a waiting pace until some
    // later wait ended). Until then it stays, and the game saves again as it
    // was read.
    mWaitingBitLoaded = (mMovementFlags & kMoveWaiting) != 0;
    UpdateMoveMode();
    if (mIsIncapacitated && mIncapacitatingScale == kScaleHealth) mFlags &= uint8_t(~FlagActive);
    if (mHasQuadReservation) ReserveQuadAt(mQuadReservation);
    ResolveID(mStaticTarget, mStaticTargetID, true);
    for (TCharacterAttachment* attachment : mItemAnimations) attachment->ResolveReferences();
    return result;
}
