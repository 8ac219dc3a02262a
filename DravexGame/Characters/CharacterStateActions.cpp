/*
 * Actions for a character's queue that change its state: a promotion fade, joining or leaving game
 * and world, a hat swap, access level, position, behaviour and a looping animation. Apart from the
 * hat change, they act on mOwner in Start and do nothing without one. The promotion then waits in
 * Update for its animation, while the hat change does its work in Update and queues a second copy
 * of itself to finish the job. The VisitFields methods pass an action's fields to a visitor under
 * fixed names.
 */
#include "DravexGame/Characters/CharacterStateActions.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"

namespace {

// The promotion fade waits while the figure salutes, then goes quickly.
constexpr float kPromotionFadeStart = 3.2f;
constexpr float kPromotionFadeEnd = 3.4f;

// The description ID of the owner's hat: its first hat item, else its
// description's default.
uint32_t CurrentHatID(const TEntMinion* minion) {
    // A carried hat without a description counts as 0, not as the default hat.
    if (TEntItem* hat = minion->FindInventoryItem(ItemHat))
        return hat->GetDescription() ? hat->GetDescription()->GetDescriptionID() : 0;
    const TEntMinionDescription* description = minion->GetMinionDescription();
    return description ? description->mDefaultHatID : 0;
}

// An ID of 0 asks for the default hat; the result is still 0 if the minion has no description.
uint32_t TargetHatID(const TEntMinion* minion, uint32_t hatID) {
    if (hatID) return hatID;
    const TEntMinionDescription* description = minion->GetMinionDescription();
    return description ? description->mDefaultHatID : 0;
}

} // namespace

// --- Promotion ---

void TCEntityActionPromotion::VisitFields(TActionFieldVisitor& v) {
    v.TimePoint("StartTimeDiff", "StartTime", mStartTime);
    v.Bool("FadeIn", mFadeIn);
}

void TCEntityActionPromotion::Start() {
    mStartTime = GetGameTimer().GetFrameTime();
    if (!mOwner) return;
    CreateEntityFadeEffect(mOwner, kPromotionFadeStart, kPromotionFadeEnd, mFadeIn, false);
    mOwner->PlayAnimation(GetActionAnimIDs().Promotion, 0);
}

// Update waits on this animation, so it has to be playing again; mStartTime is left as it was.
void TCEntityActionPromotion::ResumeAfterLoad() {
    if (mOwner) mOwner->PlayAnimation(GetActionAnimIDs().Promotion, 0);
}

bool TCEntityActionPromotion::Update() { return !mOwner || mOwner->IsAnimationFinished(GetActionAnimIDs().Promotion); }

void TCEntityActionPromotion::Stop() {
    // Only a fade out takes the owner from the world; after a fade in it stays.
    if (mOwner && !mFadeIn) mOwner->RemoveFromWorld();
}

// --- Meta status ---

void TCEntityActionChangeMetaStatus::VisitFields(TActionFieldVisitor& v) {
    v.Bool("AddToGame", mAddToGame);
    v.Bool("AddToWorld", mAddToWorld);
}

void TCEntityActionChangeMetaStatus::Start() {
    if (!mOwner) return;
    // The two flags are independent: an owner can be in the game yet out of the world.
    if (mAddToGame)
        mOwner->MarkAddedToGame();
    else
        mOwner->MarkRemovedFromGame();
    if (mAddToWorld) {
        mOwner->AddToWorld();
        if (TEntityElementClump* clump = mOwner->GetClump())
            clump->ClearClumpFlags(TCEntityActionAnim::kClumpAnimatingFlag);
    } else {
        mOwner->RemoveFromWorld();
    }
}

// --- Hats ---

void TCEntityActionChangeHats::VisitFields(TActionFieldVisitor& v) {
    v.UInt("HatDescID", mHatDescID);
    v.Bool("PlayedFirstAnim", mPlayedFirstAnim);
}

bool TCEntityActionChangeHats::Update() {
    auto* minion = dynamic_cast<TEntMinion*>(mOwner);
    if (!minion) return true;
    uint32_t current = CurrentHatID(minion);
    uint32_t target = TargetHatID(minion, mHatDescID);
    if (!mPlayedFirstAnim) {
        // Queued next in reverse: the hat comes off, then the second step.
        minion->QueueActionNext(new TCEntityActionChangeHats(mHatDescID, true), 0);
        // Changing hat 7 for 9 queues the take-off animation here; a bare head, or 9 for 9, goes
        // straight to the second step.
        if (current != 0 && current != target)
            minion->QueueActionNext(new TCEntityActionAnim(GetActionAnimIDs().TakeOffHat, 0), 0);
        return true;
    }
    minion->SetHat(mHatDescID);
    // Here current is still the hat found before SetHat. Read afterwards, it could already match
    // target, and the put-on animation would be skipped.
    if (target != 0 && target != current)
        minion->QueueActionNext(new TCEntityActionAnim(GetActionAnimIDs().PutOnHat, 0), 0);
    return true;
}

// Sets the hat without an animation, whichever step the action has reached.
void TCEntityActionChangeHats::Stop() {
    if (auto* minion = dynamic_cast<TEntMinion*>(mOwner)) minion->SetHat(mHatDescID);
}

// --- Access level, position, behaviour ---

TError TCEntityActionSetAccessLevel::Load(TAsciiInFilter& filter) {
    // The range is checked once the base class has loaded the fields; a bad level fails the load
    // even if the base reported success.
    TError result = TCEntityAction::Load(filter);
    if (mAccessLevel < 0 || mAccessLevel > 2) {
        ReportKeywordError("access level %d is not 0, 1 or 2", mAccessLevel);
        return TError(kErrFail);
    }
    return result;
}

void TCEntityActionSetAccessLevel::Start() {
    if (mOwner) mOwner->SetAccessLevel(mAccessLevel);
}

void TCEntityActionTeleportToPosition::VisitFields(TActionFieldVisitor& v) {
    v.Vector("Position", mPosition);
    v.Quaternion("Orientation", mOrientation);
    v.Bool("UpdateOrientation", mUpdateOrientation);
}

void TCEntityActionTeleportToPosition::Start() {
    if (!mOwner) return;
    TQuaternion orientation = mUpdateOrientation ? mOrientation : mOwner->GetOrientation();
    mOwner->SetPosOrient(mPosition, orientation);
}

void TCEntityActionEnableBehaviour::VisitFields(TActionFieldVisitor& v) {
    // The flag travels as a number and is written back after the visit: 2 becomes true, 0 or -1
    // false.
    int32_t flag = mEnableFlag ? 1 : 0;
    v.Int("EnableFlag", flag);
    mEnableFlag = flag > 0;
}

void TCEntityActionEnableBehaviour::Start() {
    if (!mOwner) return;
    if (mEnableFlag)
        mOwner->EnableBehaviour();
    else
        mOwner->DisableBehaviour();
}

// --- Looping animation ---

void TCEntityActionStartAnimLooping::Start() {
    if (!mOwner) return;
    // An attachment ID of 0 means the animation needs no item.
    if (mAttachmentDescID != 0) CreateItemForAnimation(mOwner, mAttachmentDescID, mAni);
    mOwner->PlayAnimation(mAni, 4);
}

TString TCEntityActionStartAnimLooping::GetDebugString() const {
    TString text;
    text.SPrintf("Start Ani %u looping", mAni);
    return text;
}
