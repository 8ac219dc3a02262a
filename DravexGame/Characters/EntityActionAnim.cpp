/*
 * Plays one animation on a character and, once it has run out, moves and turns the character to
 * match the pose it ended in. SetOwner retains the animation, Start plays it and may put an item
 * in the character's hand, Update waits for the end, and Finish applies the pose and switches the
 * idle animation back on. The action's own flags and those stored with the animation together
 * decide which of these steps happen.
 */
#include "DravexGame/Characters/EntityActionAnim.h"

#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterAnimLayers.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/AnimationModel.h"

#include <cmath>

namespace {

TAnimationModel* ModelOf(const TEntCharacter* character) {
    TEntityElementClump* clump = character->GetClump();
    return clump ? clump->GetAnimationModel() : nullptr;
}

void EnableIdle(TEntCharacter* character, bool enabled) {
    if (TCharacterAnimation* animation = character->GetAnimation()) animation->GetIdle().SetEnabled(enabled);
}

} // namespace

// The identifier saved in SetOwner goes back with the node, so the release needs neither the owner
// nor a new lookup.
TCEntityActionAnim::~TCEntityActionAnim() {
    if (mRetained) ReleaseRetainedNode(mRetained, mRetainedIdentifier);
}

// Retains at most once: a later call with another owner, or with null, leaves the first node in
// place. If the character has no animation object or does not know the id, nothing is retained and
// the destructor has nothing to release.
void TCEntityActionAnim::SetOwner(TEntCharacter* owner) {
    TCEntityAction::SetOwner(owner);
    if (mRetained || !owner || !owner->GetAnimation()) return;
    const TStoredAnimation* animation = owner->FindAnimation(mAnimID);
    if (!animation) return;
    RetainAnimation(animation);
    mRetained = animation->GetCacheNode();
    mRetainedIdentifier = mRetained->GetIdentifier();
}

int32_t TCEntityActionAnim::UnionFlags(const TStoredAnimation* animation) const {
    return mFlags | (animation ? int32_t(animation->GetFlags()) : 0);
}

void TCEntityActionAnim::SetClumpFlag(bool set) {
    TEntityElementClump* clump = mOwner->GetClump();
    if (!(mFlags & kFlagClumpWhilePlaying) || !clump) return;
    if (set)
        clump->SetClumpFlags(kClumpAnimatingFlag);
    else
        clump->ClearClumpFlags(kClumpAnimatingFlag);
}

void TCEntityActionAnim::CreateAttachment() {
    // Set before the creation and visited by VisitFields, so a restart from Finish does not hand
    // out a second item, even if the first creation failed.
    mCreatedAttachment = true;
    CreateItemForAnimation(mOwner, mEntityID, mAnimID);
}

TEntItem* CreateItemForAnimation(TEntCharacter* owner, uint32_t descriptionID, uint32_t animationID) {
    TEntity* created =
        CreateEntity(descriptionID, owner->GetPosition(), TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
    // The creation reference is the game's: Destroy gives it back.
    TEntItem* item = dynamic_cast<TEntItem*>(created);
    if (item) {
        item->AddToGame(owner->GetPlayer());
        owner->AddInventoryItem(item, animationID, kCarriedHand);
    } else if (created) {
        created->Destroy();
    }
    return item;
}

void TCEntityActionAnim::Start() {
    mOwner->StopAllAnimations();
    EnableIdle(mOwner, false);
    const TStoredAnimation* animation = mOwner->FindAnimation(mAnimID);
    int32_t playFlags = mFlags;
    if (animation) {
        // For example, own flags 0x40 with 0x20 stored give a union of 0x60, and playFlags becomes
        // 0x42: the stored bits choose steps here but are not passed on to PlayAnimation.
        int32_t flags = UnionFlags(animation);
        // The end pose is read from the last frame, so the animation must stay on it.
        if (flags & kTransformBits) playFlags |= kHoldLastFrame;
        SetClumpFlag(true);
        if (flags & kEntityFromText) mEntityID = uint32_t(animation->GetParameter(0));
        if (mEntityID != 0 && !mCreatedAttachment) CreateAttachment();
    }
    mOwner->PlayAnimation(mAnimID, uint32_t(playFlags));
}

bool TCEntityActionAnim::Update() { return mOwner->IsAnimationFinished(mAnimID) && Finish(); }

void TCEntityActionAnim::Stop() {
    SetClumpFlag(false);
    if (mAlwaysFinishedTransform) {
        Finish();
        return;
    }
    mOwner->StopAllAnimations();
    EnableIdle(mOwner, true);
}

bool TCEntityActionAnim::Finish() {
    const TStoredAnimation* animation = mOwner->FindAnimation(mAnimID);
    int32_t flags = UnionFlags(animation);
    TAnimationModel* model = ModelOf(mOwner);
    TEntityElementClump* clump = mOwner->GetClump();
    if (animation && (flags & kTransformBits) && model && clump) {
        if (!model->IsPlaying(mAnimID)) {
            // Stopped by something else: play it anew and finish it later.
            Start();
            return false;
        }
        int32_t bone = model->GetBoneIndex("Bip01");
        clump->CalculateMatrices();
        if (flags & (kMoveToFloor | kMoveToHeight)) {
            TMatrix4 pose;
            pose.SetMul(model->GetWorldPoseTransform(bone), clump->GetWorldTrans());
            TVector3 position = pose.GetTranslate();
            // kMoveToHeight wins when both bits are set. Without a given height the owner keeps
            // its current z; on the floor path, a position with no tile keeps the z of the pose.
            if (flags & kMoveToHeight) {
                position.z = mSetHeight > -FLT_MAX ? mSetHeight : mOwner->GetPosition().z;
            } else if (TGridTile* tile = WorldToTile(position)) {
                position.z = tile->mCentre.z;
            }
            mOwner->SetPosition(position);
            mOwner->SetPosOrient(position, mOwner->GetOrientation());
        }
        if (flags & kTurnToFinalHeading) {
            TMatrix4 pose;
            pose.SetMul(model->GetWorldPoseCompositeTransform(bone), clump->GetWorldTrans());
            TQuaternion q;
            q.FromRotationMatrix(pose);
            // Only the turn about the vertical axis remains.
            float length = std::sqrt(q.w * q.w + q.z * q.z);
            // With w = 0.3 and z = 0.4 the length is 0.5 and the result is (0.6, 0, 0, 0.8). A
            // length of 0 leaves no heading to extract, and dividing by it would give NaN, so the
            // identity is used.
            q = length > 0.0f ? TQuaternion(q.w / length, 0.0f, 0.0f, q.z / length) : TQuaternion(1.0f, 0, 0, 0);
            mOwner->SetPosOrient(mOwner->GetPosition(), q);
        }
        // Tests the action's own flags, because Start may have added the hold only to keep the end
        // pose readable. The stop has to come after both poses are read.
        if (!(mFlags & kHoldLastFrame)) mOwner->StopAnimation(mAnimID);
        mOwner->UpdateTransform();
    }
    SetClumpFlag(false);
    EnableIdle(mOwner, true);
    return true;
}

void TCEntityActionAnim::VisitFields(TActionFieldVisitor& v) {
    // Written as signed decimals.
    int32_t animID = int32_t(mAnimID);
    v.Int("AnimID", animID);
    // Copied back because a visitor that changes the value changes the local, not the member. An
    // id of 0xFFFFFFFF passes through as -1 and comes back the same.
    mAnimID = uint32_t(animID);
    v.Int("Flags", mFlags);
    v.UInt("EntityID", mEntityID);
    v.Bool("CreatedAttachment", mCreatedAttachment);
    v.Float("SetHeight", mSetHeight);
    v.Bool("AlwaysFinishedTransform", mAlwaysFinishedTransform);
}

TString TCEntityActionAnim::GetDebugString() const {
    TString text;
    text.SPrintf("Anim(%x)", mAnimID);
    return text;
}
