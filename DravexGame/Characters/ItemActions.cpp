/*
 * Moves items between the world and a character's inventory. A pick-up that starts away from its
 * item queues a walk, a turn and a fresh pick-up, then ends; the fresh one finds the owner in
 * place and takes the item. A drop instead stays one action and works out its next step on every
 * PreUpdate, so it copes with an owner who has been moved or an item that has gone. Stowing falls
 * back on a queued drop.
 */
#include "DravexGame/Characters/ItemActions.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

namespace {

// Both arrival tests use this radius, so the walks have to end this close to their goal. Otherwise
// the pick-up queues another walk and the drop moves its owner again.
constexpr float kArrivedRadius = 0.01f;
// Played held on its last frame.
constexpr uint32_t kHoldAtEnd = 2;

TEntItem* AsItem(const TActionEntityRef& ref) { return dynamic_cast<TEntItem*>(ref.Get()); }

// The nearest tile around a solid one that is not solid and has a free quad.
TGridTile* FindFreeTileAround(TGridTile* tile, const TVector3& point) {
    int column = 0, row = 0;
    tile->GetCoords(column, row);
    TGridTile* best = nullptr;
    float bestDistance = 0.0f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            TGridTile* other = GetWorldGrid().GetTile(column + dx, row + dy);
            // The loop also visits the middle tile, but that one is solid and drops out here, as
            // do places outside the grid.
            if (!other || other->IsSolid() || !other->HasFreeQuad()) continue;
            float distance = TVector3::GetDistSq2d(other->mCentre, point);
            if (!best || distance < bestDistance) best = other, bestDistance = distance;
        }
    return best;
}

// The point to pick the item up from and the point to face; false when the
// item lies where nobody can stand.
bool FindPickUpPoint(TEntItem* item, TVector3& point, TVector3& facing) {
    TVector3 forward;
    THotspot* hotspot =
        item->GetDescription() ? item->GetDescription()->FindHotspot(GetActionAnimIDs().PosDummyPickUpItem) : nullptr;
    if (hotspot) {
        point = EntityLocalToWorld(*hotspot, *item);
        EntityLocalRotationToWorld(*hotspot, *item).GetUnitYRotVector(forward);
    } else {
        point = item->GetPosition();
        item->GetOrientation().GetUnitYRotVector(forward);
    }
    // Worked out before the point may shift to another tile, so the owner still faces the original
    // spot. A point of (3, 0, 4) with forward (0, 0, 1) gives (3, 0, 5).
    facing = TVector3(point.x + forward.x, point.y + forward.y, point.z + forward.z);
    TGridTile* tile = WorldToTile(point);
    // A point off the grid is accepted as it is; only a solid tile calls for a substitute.
    if (!tile || !tile->IsSolid()) return true;
    if (TGridTile* free = FindFreeTileAround(tile, point)) {
        point = free->mCentre;
        return true;
    }
    // Last resort when no neighbour is free: a hotspot may lie on a different tile from the item,
    // so the item's own tile can still be open.
    TGridTile* under = WorldToTile(item->GetPosition());
    if (!under || under->IsSolid()) return false;
    point = under->mCentre;
    return true;
}

} // namespace

// --- PickUpItem ---

void TCEntityActionPickUpItem::VisitFields(TActionFieldVisitor& v) {
    v.Bool("PlayedAnim", mPlayedAnim);
    v.Bool("Instant", mInstant);
    v.Entity("Item", mItem);
}

void TCEntityActionPickUpItem::Start() {
    TEntItem* item = AsItem(mItem);
    // Checked at every start, because someone else may have taken the item while the owner was
    // walking to it.
    if (!mOwner || !item || !item->IsActive() || item->GetCarrier()) return;
    if (mInstant) {
        mOwner->AddInventoryItem(item, 0, kCarriedHand);
        return;
    }
    TVector3 point, facing;
    if (!FindPickUpPoint(item, point, facing)) return;
    if (mOwner->IsWithinRadius2D(point, kArrivedRadius)) {
        mOwner->AddInventoryItem(item, 0, kCarriedHand);
        mOwner->PlayAnimation(GetActionAnimIDs().Pickup, 0);
        if (mOwner->GetPlayer() != item->GetPlayer()) item->SetRecheckFlag();
        // Makes Update wait for the animation. In the pass that only queues the walk it stays
        // false, so that action finishes at once and lets the queued ones run.
        mPlayedAnim = true;
        return;
    }
    // Queued behind this one, they run in the reverse order.
    mOwner->QueueActionNext(new TCEntityActionPickUpItem(item, false), 0);
    mOwner->QueueActionNext(new TCEntityActionTurnToFace(facing), 0);
    // The order of running is therefore move, turn, pick up. The new pick-up works out its point
    // afresh, so an item that has moved meanwhile is followed.
    mOwner->QueueActionNext(new TCEntityActionMoveTo(point, 6.0f), 0);
}

bool TCEntityActionPickUpItem::Update() {
    return !mOwner || mInstant || !mPlayedAnim || mOwner->IsAnimationFinished(GetActionAnimIDs().Pickup);
}

void TCEntityActionPickUpItem::Stop() {
    if (mOwner) mOwner->StopAllAnimations();
}

// --- DropItem ---

void TCEntityActionDropItem::VisitFields(TActionFieldVisitor& v) {
    v.Bool("PlayedDropAnimation", mPlayedDropAnimation);
    v.Bool("Finished", mFinished);
    v.Bool("Instant", mInstant);
    v.Entity("Item", mItem);
}

void TCEntityActionDropItem::Start() {
    TEntItem* item = AsItem(mItem);
    // Only an instant drop happens here; the others are left to PreUpdate.
    if (!mOwner || !mInstant || !item || !item->IsActive()) return;
    mOwner->DropInventoryItem(item);
    mFinished = true;
}

void TCEntityActionDropItem::PreUpdate() {
    TEntItem* item = AsItem(mItem);
    if (!mOwner || mFinished) return;
    // An item that is gone or no longer carried ends the action without a drop.
    if (!item || !mOwner->IsCarrying(item)) {
        mFinished = true;
        return;
    }
    if (!item->IsActive()) {
        mOwner->DropInventoryItem(item);
        mFinished = true;
        return;
    }
    if (mOwner->IsMovingDirectly()) return;
    TGridTile* tile = WorldToTile(mOwner->GetPosition());
    if (!tile) {
        // Off the grid there is no tile centre to walk to: the item is
        // dropped where the owner stands.
        mOwner->DropInventoryItem(item);
        mFinished = true;
        return;
    }
    // On a solid tile the drop goes ahead only at a depot, or at a holding cell when the item is a
    // character. Anywhere else the owner steps off first, and a later call tries again from the
    // new tile.
    if (tile->IsSolid()) {
        bool intoCell = item->IsKindOf(ET_Character) && tile->GetOccupantOfType(ET_HoldingCell);
        if (!intoCell && !tile->GetOccupantOfType(ET_Depot)) {
            mOwner->StepOffBlockedTile();
            return;
        }
    }
    if (!mOwner->IsWithinRadius2D(tile->mCentre, kArrivedRadius)) {
        mOwner->MoveDirectlyTo(tile->mCentre);
        return;
    }
    uint32_t putDown = GetActionAnimIDs().PutDown;
    // The first call at the centre starts the animation and later calls wait for its end, so the
    // item leaves the hand only when the movement is complete. The flag is among the visited
    // fields, which keeps the animation from starting twice.
    if (!mPlayedDropAnimation) {
        mOwner->PlayAnimation(putDown, kHoldAtEnd);
        mPlayedDropAnimation = true;
    } else if (mOwner->IsAnimationFinished(putDown)) {
        mOwner->DropInventoryItem(item);
        mFinished = true;
    }
}

// --- PutAwayItem and TakeOutItem ---

void TCEntityActionPutAwayItem::Start() {
    TEntItem* item = dynamic_cast<TEntItem*>(mItem.Get());
    if (!mOwner || !item) return;
    // An item that cannot be stowed gets an ordinary drop, not an instant one, with the walk to
    // the tile centre and the animation.
    if (item->CanBeStowed())
        mOwner->StowHeldItem(item);
    else
        mOwner->QueueActionNext(new TCEntityActionDropItem(item, false), mEntityActionState);
}

void TCEntityActionTakeOutItem::Start() {
    auto* item = dynamic_cast<TEntItem*>(mItem.Get());
    if (mOwner && item) mOwner->TakeItemInHand(item);
}
