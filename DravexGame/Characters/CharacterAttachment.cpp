/*
 * Keeps a carried item moving and animating with its carrier. CreateItemAttachment chooses the
 * kind of attachment and its bone; from then on Update places the item, and PlayAnimation passes
 * on what the carrier plays. mFollowingBone links the two: when set, the item is pinned to the
 * bone, otherwise it shares the carrier's world transform and its own animation supplies the pose.
 * An item with nothing left to play is offered its carry animation again. The attachment holds a
 * reference to the item from construction to destruction.
 */
#include "DravexGame/Characters/CharacterAttachment.h"

#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "Middleware/Granny/GrannyAnimation.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/AnimationSet.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

namespace {

// The render flag that the attachment clears once the item plays its own
// carry animation.
constexpr uint32_t kClumpFollowsCarrier = 0x10;

TAnimationModel* ModelOf(const TEntity* entity) {
    TEntityElementClump* clump = entity ? entity->GetClump() : nullptr;
    return clump ? clump->GetAnimationModel() : nullptr;
}

const TStoredAnimation* FindIn(const TAnimationSet* set, const char* name) {
    return set ? set->FindAnimation(TResource::StrToID(name)) : nullptr;
}

// A body bag counts as a carried body without being a character, which is why
// TCarriedCharacterAttachment handles both cases when it plays an animation.
bool IsCarriedBody(const TEntItem* item) { return item->IsKindOf(ET_Character) || item->GetItemType() == ItemBodyBag; }

} // namespace

// --- TCharacterAttachment ---

TCharacterAttachment::TCharacterAttachment(TEntCharacter* character, TEntItem* item, int32_t bone)
    : mCharacter(character), mItem(item), mBone(bone) {
    mItem->AddRef();
    TAnimationModel* carrier = ModelOf(character);
    // The item borrows the carrier's animation set while attached; the destructor gives an active
    // item the set of its own description back.
    if (carrier) mItem->SetAnimationSet(carrier->GetAnimationSet());
}

TCharacterAttachment::~TCharacterAttachment() {
    if (mItem->IsActive() && mItem->GetDescription())
        mItem->SetAnimationSet(mItem->GetDescription()->GetAnimationSet());
    mItem->Release();
}

const TMatrix4& TCharacterAttachment::GetBoneTransform() const {
    TAnimationModel* carrier = ModelOf(mCharacter);
    return carrier ? carrier->GetWorldPoseTransform(mBone) : TMatrix4::StaticI;
}

bool TCharacterAttachment::Update(double time) {
    TAnimationModel* itemModel = ModelOf(mItem);
    if (itemModel) itemModel->Process(time);
    // An empty control list means that the last animation has run out, so the item returns to its
    // carry animation or, failing that, to the bone.
    if (!itemModel || itemModel->GetControls().empty()) {
        if (SyncCarryAnimation()) {
            if (mCharacter->GetClump()) mCharacter->GetClump()->ClearClumpFlags(kClumpFollowsCarrier);
            if (mItem->GetClump()) mItem->GetClump()->ClearClumpFlags(kClumpFollowsCarrier);
        } else {
            mFollowingBone = true;
        }
    }
    // The item's position as an entity is the carrier's, not the bone's. The clump transform set
    // below carries the exact placement.
    mItem->SetPosOrient(mCharacter->GetPosition(), mCharacter->GetOrientation());
    TEntityElementClump* carrierClump = mCharacter->GetClump();
    TEntityElementClump* itemClump = mItem->GetClump();
    if (!carrierClump || !itemClump) return true;
    if (mFollowingBone) {
        carrierClump->CalculateMatrices();
        TMatrix4 placed;
        // The bone pose is combined with the carrier's world transform. Without a carrier model
        // the pose is the identity, and the item lands on the carrier's own transform.
        placed.SetMul(GetBoneTransform(), carrierClump->GetWorldTrans());
        itemClump->SetWorldTrans(placed);
    } else {
        itemClump->SetWorldTrans(carrierClump->GetWorldTrans());
    }
    return true;
}

void TCharacterAttachment::PlayAnimation(double time, const TStoredAnimation* animation, uint32_t flags) {
    bool wasFollowing = mFollowingBone;
    mItem->StopAllAnimations();
    TAnimationModel* itemModel = ModelOf(mItem);
    const granny_animation* data = animation ? animation->GetCacheNode()->GetAnimData() : nullptr;
    bool played = false;
    // With two or more track groups the item is tried with the animation itself. With one group,
    // or if that start fails, it follows the bone, and the animation is played as an attachment if
    // it has more transform tracks than the item has bones, say 60 against 5.
    if (itemModel && data && data->TrackGroupCount > 1) {
        mFollowingBone = false;
        played = itemModel->PlayAnimation(time, animation, flags | 0x10) != nullptr;
    }
    if (!played) {
        mFollowingBone = true;
        if (itemModel && data && data->TransformTrackCount > itemModel->GetNumBones())
            itemModel->PlayAnimationAsAttachment(time, animation, flags);
        else
            SyncCarryAnimation();
    }
    // A change of mode moves the item at once; otherwise it would keep the old placement until the
    // next update. Comparing with the state on entry ignores a switch that was undone on the way.
    if (mFollowingBone != wasFollowing) Update(time);
}

bool TCharacterAttachment::PlayCarryAnimation() {
    int32_t state = mItem->GetCarryState();
    if (state != kCarriedHand && state != kCarriedVisible) return false;
    TAnimationSet* set = GetItemMotionSet(mItem->GetItemDescription(), GetCharacterBodyType(mCharacter));
    const TStoredAnimation* carry = FindIn(set, state == kCarriedHand ? "carry" : "attached");
    if (!carry) return false;
    mItem->PlayAnimation(const_cast<TStoredAnimation*>(carry), AnimationLoop);
    TAnimationModel* itemModel = ModelOf(mItem);
    TAnimationModel* carrierModel = ModelOf(mCharacter);
    TAnimationControl* itemControl = itemModel ? itemModel->GetPlayingAnimation(carry->GetID()) : nullptr;
    TAnimationControl* carrierControl = carrierModel ? carrierModel->GetPlayingAnimation(carry->GetID()) : nullptr;
    // If the carrier plays the same animation, the item takes over its clock: with the carrier 0.7
    // seconds into the loop, the item also starts at 0.7. Otherwise the item runs on its own
    // clock.
    if (itemControl && carrierControl)
        GrannySetControlRawLocalClock(itemControl->mControl, GrannyGetControlRawLocalClock(carrierControl->mControl));
    return true;
}

// --- TItemAttachment ---

bool TItemAttachment::Update(double time) { return TCharacterAttachment::Update(time); }

// --- TCarriedCharacterAttachment ---

TCarriedCharacterAttachment::TCarriedCharacterAttachment(TEntCharacter* character, TEntItem* item, int32_t bone)
    : TCharacterAttachment(character, item, bone) {
    const TEntItemDescription* carried = item->GetItemDescription();
    mCarriedBySet =
        ::GetCarriedBySet(carried ? carried->mAnimationType : kNumAnimBodyTypes, GetCharacterBodyType(character));
}

TCarriedCharacterAttachment::~TCarriedCharacterAttachment() {
    if (!mItem->IsActive()) return;
    // The body is left lying in the last frame of being put down.
    mItem->StopAllAnimations();
    const TStoredAnimation* putDown = FindIn(mCarriedBySet, "put_down");
    TAnimationControl* control =
        putDown ? mItem->PlayAnimation(const_cast<TStoredAnimation*>(putDown), AnimationHoldAtEnd) : nullptr;
    // The clock jumps to the full duration, so a put_down of 1.8 seconds shows its end pose
    // immediately. The item is still referenced here, because the base destructor releases it
    // after this body.
    if (control) GrannySetControlRawLocalClock(control->mControl, GrannyGetControlLocalDuration(control->mControl));
    mFollowingBone = false;
}

bool TCarriedCharacterAttachment::Update(double time) { return TCharacterAttachment::Update(time); }

void TCarriedCharacterAttachment::PlayAnimation(double, const TStoredAnimation* animation, uint32_t flags) {
    mItem->StopAllAnimations();
    // The carrier's animation is not played on the body. Its ID selects the matching one in the
    // carried-by set, and without a match the body goes back to its carry animation.
    const TStoredAnimation* counterpart =
        animation && mCarriedBySet ? mCarriedBySet->FindAnimation(animation->GetID()) : nullptr;
    if (!counterpart) {
        SyncCarryAnimation();
        return;
    }
    // A carried character plays through its own animator, so the items attached to it are animated
    // too. A body bag fails the cast and plays directly.
    if (TEntCharacter* carried = dynamic_cast<TEntCharacter*>(mItem); carried && carried->GetAnimation())
        carried->GetAnimation()->GetAnimator().PlayStoredAnimation(counterpart, flags);
    else
        mItem->PlayAnimation(const_cast<TStoredAnimation*>(counterpart), flags);
    mFollowingBone = false;
}

// --- TAnimationAttachment ---

TAnimationAttachment::TAnimationAttachment(TEntCharacter* character, TEntItem* item, int32_t bone, uint32_t animationID)
    : TCharacterAttachment(character, item, bone), mAnimationID(animationID),
      mSeenPlaying(!character->IsAnimationFinished(animationID)) {}

TAnimationAttachment::~TAnimationAttachment() {
    // A projectile goes into the world; anything else existed for the
    // animation only. Either way it leaves the inventory (a drop already
    // under way finds it gone).
    mCharacter->DropInventoryItem(mItem);
    if (!mItem->IsKindOf(ET_Projectile)) mItem->Destroy();
}

bool TAnimationAttachment::Update(double time) {
    TCharacterAttachment::Update(time);
    // The attachment may exist before its animation starts, so it is kept until the animation has
    // been seen. Not playing in frame 1, playing in frame 2 and finished in frame 9 means that it
    // is removed in frame 9.
    if (!mSeenPlaying) {
        mSeenPlaying = mCharacter->IsAnimationPlaying(mAnimationID);
        return true;
    }
    return !mCharacter->IsAnimationFinished(mAnimationID);
}

TError TAnimationAttachment::Save(TAsciiOutFilter& out) {
    out << "AssociatedAnimID=" << mAnimationID << "\n";
    return TError(kErrOk);
}

TError TAnimationAttachment::ResolveReferences() {
    // Save does not write mSeenPlaying, so it is worked out again from the carrier. If the
    // animation is not running yet, Update goes on waiting for it.
    mSeenPlaying = mCharacter->IsAnimationPlaying(mAnimationID);
    return TError(kErrOk);
}

// --- Creation ---

TCharacterAttachment* CreateItemAttachment(TEntity* carrier, TEntItem* item, uint32_t animationID) {
    TEntCharacter* character = dynamic_cast<TEntCharacter*>(carrier);
    if (!character || !item) return nullptr;
    const TEntItemDescription* description = item->GetItemDescription();
    const std::string* boneName = nullptr;
    // The bone is chosen from the carry state at creation and stays fixed for the life of the
    // attachment.
    if (description)
        boneName =
            item->GetCarryState() == kCarriedHand ? &description->mItemAttachedToBone : &description->mItemNotInUseBone;
    TAnimationModel* model = ModelOf(character);
    int32_t bone = model && boneName ? model->GetBoneIndex(boneName->c_str()) : -1;
    TCharacterAttachment* attachment = nullptr;
    if (animationID)
        attachment = new TAnimationAttachment(character, item, bone, animationID);
    else if (IsCarriedBody(item))
        attachment = new TCarriedCharacterAttachment(character, item, bone);
    else if (description && description->mItemVisiblyCarried)
        attachment = new TItemAttachment(character, item, bone);
    // This has to wait until the object is complete: called from the base constructor, the virtual
    // call would reach the base version, which does nothing and returns false.
    if (attachment) attachment->SyncCarryAnimation();
    return attachment;
}
