// TEntCharacter's animation: its animation set, the entity-level animation
// operations through the animator, and the attachments of carried items.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterAnimLayers.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Characters/CharacterAttachment.h"
#include "DravexGame/Entities/EntityClump.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/AnimationSet.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>

// Can be called repeatedly: it does nothing once a set exists, or while the clump or its model is
// still absent. The character owns the set until DestroyAnimation deletes it.
void TEntCharacter::CreateAnimation() {
    if (mAnimation || !mClump || !mClump->GetAnimationModel()) return;
    mAnimation = new TCharacterAnimation(this);
    mAnimation->GetAnimator().Rebuild();
}

// Attachments go even when there is no animation set, and each leaves the list before it is
// deleted. The layers are stopped while the set still exists, because they work through its
// animator and model. Clearing the pointer makes a second call harmless.
void TEntCharacter::DestroyAnimation() {
    while (!mItemAnimations.empty()) {
        TCharacterAttachment* attachment = mItemAnimations.back();
        mItemAnimations.pop_back();
        delete attachment;
    }
    if (!mAnimation) return;
    mAnimation->GetLocomotion().Stop();
    mAnimation->GetIdle().Stop();
    delete mAnimation;
    mAnimation = nullptr;
}

// The frame time only decides whether to update at all; a frame of zero length changes nothing.
void TEntCharacter::UpdateAnimation(float frameSeconds) {
    if (!mAnimation || frameSeconds <= 1e-15f) return;
    TCharacterLocomotion& locomotion = mAnimation->GetLocomotion();
    // A carried character keeps the speed last set, while an inactive one gets 0 and so drops its
    // walking cycle. Speed and mode are set before the set's Update so that it works with this
    // frame's values.
    if (!IsCarried()) locomotion.SetSpeed(IsActive() ? mVelocity.GetLen() : 0.0f);
    locomotion.SetMoveMode(GetMoveMode());
    mAnimation->Update();
}

void TEntCharacter::UpdateItemAttachments() {
    if (IsDestroyed()) return;
    double now = GetAnimationTime();
    for (size_t i = 0; i < mItemAnimations.size();) {
        TCharacterAttachment* attachment = mItemAnimations[i];
        if (attachment->Update(now)) {
            ++i;
            continue;
        }
        // Erasing moves the next attachment into slot i, so i is not advanced here; advancing
        // would skip one.
        mItemAnimations.erase(mItemAnimations.begin() + std::ptrdiff_t(i));
        delete attachment;
    }
}

// The stance comes first, so that the item's carry loop finds the
// carrier's to keep step with.
void TEntCharacter::AttachItem(TEntItem* item, uint32_t animationID) {
    ApplyCarryIdle(item);
    // The list owns the attachment. If none is created, the stance applied above still stays.
    if (TCharacterAttachment* attachment = CreateItemAttachment(this, item, animationID))
        mItemAnimations.push_back(attachment);
}

// An item with a motion set for this body changes how the character stands:
// in the hand its set overrides the character's bank and "carry" is the
// idle; hung on its bone, "attached" is.
void TEntCharacter::ApplyCarryIdle(TEntItem* item) {
    if (!mAnimation) return;
    TAnimationSet* set = GetItemMotionSet(item->GetItemDescription(), GetCharacterBodyType(this));
    if (!set) return;
    static const uint32_t kCarry = TResource::StrToID("carry");
    static const uint32_t kAttached = TResource::StrToID("attached");
    int32_t state = item->GetCarryState();
    // Only a held item replaces the bank; a hung one changes just the idle. If the set lacks the
    // wanted animation, the override becomes null and the character has no idle loop.
    if (state == kCarriedHand) {
        mAnimation->GetAnimator().SetOverrideBank(set);
        mAnimation->GetIdle().SetOverride(set->FindAnimation(kCarry));
    } else if (state == kCarriedVisible) {
        mAnimation->GetIdle().SetOverride(set->FindAnimation(kAttached));
    }
    // Started at once, unless the carrier plays it already.
    const TStoredAnimation* stance = mAnimation->GetIdle().GetIdleAnimation();
    // SetOverride starts nothing itself, so Update is called here. It has no effect while walking
    // keeps the idle layer disabled; the stance then appears when the walk ends.
    if (stance && !mAnimation->GetModel()->GetPlayingAnimation(stance->GetID())) mAnimation->GetIdle().Update();
}

// Must be called while the item still has its carry state: if it has already left kCarriedHand,
// the stance and bank are not reset.
void TEntCharacter::DetachItem(TEntItem* item) {
    auto found = std::find_if(mItemAnimations.begin(), mItemAnimations.end(),
                              [item](const TCharacterAttachment* a) { return a->GetItem() == item; });
    if (found != mItemAnimations.end()) {
        TCharacterAttachment* attachment = *found;
        mItemAnimations.erase(found);
        delete attachment;
    }
    // The stance of a held item goes with it (the one description that
    // keeps its stance excepted).
    constexpr uint32_t kKeepsStanceDescriptionID = 10080;
    if (!mAnimation || !IsActive() || item->GetCarryState() != kCarriedHand) return;
    if (item->GetDescription() && item->GetDescription()->GetDescriptionID() == kKeepsStanceDescriptionID) return;
    // The bank is cleared only for an item that has a motion set, matching ApplyCarryIdle, but the
    // idle is reset for any held item that gets this far. That also ends an override made through
    // SetIdleOverride.
    if (GetItemMotionSet(item->GetItemDescription(), GetCharacterBodyType(this)))
        mAnimation->GetAnimator().SetOverrideBank(nullptr);
    mAnimation->GetIdle().ResetOverride();
}

// Writes nothing for an item without an attachment.
void TEntCharacter::SaveItemAttachment(const TEntItem* item, TAsciiOutFilter& out) {
    for (TCharacterAttachment* attachment : mItemAnimations)
        if (attachment->GetItem() == item) attachment->Save(out);
}

// Until the animation set exists, playing and stopping fall back to the TEntItem versions;
// afterwards they go through the animator.
TAnimationControl* TEntCharacter::PlayAnimation(TStoredAnimation* animation, uint32_t flags) {
    if (!mAnimation) return TEntItem::PlayAnimation(animation, flags);
    return mAnimation->GetAnimator().PlayStoredAnimation(animation, flags);
}

TAnimationControl* TEntCharacter::PlayAnimation(uint32_t animationID, uint32_t flags) {
    if (!mAnimation) return TEntItem::PlayAnimation(animationID, flags);
    return mAnimation->GetAnimator().PlayAnimationVariant(animationID, flags);
}

void TEntCharacter::StopAnimation(uint32_t animationID) {
    if (!mAnimation) return TEntItem::StopAnimation(animationID);
    TAnimationModel* model = mAnimation->GetModel();
    // The animator stops a control, not an ID, so the model is first asked which control plays
    // this animation.
    if (model) mAnimation->GetAnimator().StopAnimation(model->GetPlayingAnimation(animationID));
}

void TEntCharacter::StopAllAnimations() {
    if (!mAnimation) return TEntItem::StopAllAnimations();
    mAnimation->Reset();
}

// Unlike the play calls, this has no fallback: without an animation set the result is null.
const TStoredAnimation* TEntCharacter::FindAnimation(uint32_t animationID) const {
    return mAnimation ? mAnimation->GetAnimator().FindAnimation(animationID) : nullptr;
}

// An ID that is not found passes null on, which leaves the character without an idle loop or wait
// variants until the override is cleared.
void TEntCharacter::SetIdleOverride(uint32_t animationID) {
    if (mAnimation) mAnimation->GetIdle().SetOverride(FindAnimation(animationID));
}

// Resets the idle alone; an override bank set by a held item stays in place.
void TEntCharacter::ClearIdleOverride() {
    if (mAnimation) mAnimation->GetIdle().ResetOverride();
}
