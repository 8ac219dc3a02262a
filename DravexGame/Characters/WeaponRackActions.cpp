/*
 * Lets a character take a weapon from a rack or hand one back. Each Start either does the
 * hand-over, when the character stands at the access point, or queues the way there with a new
 * copy of the action at its end. QueueActionNext places an action directly behind the running one,
 * so steps are queued in the reverse of the order they run in. Taking also holds a stock
 * reservation for as long as the action object lives.
 */
#include "DravexGame/Characters/WeaponRackActions.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EquipmentStorage.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

namespace {

constexpr float kArrivedRadius = 0.01f;
constexpr float kRackStay = 7.0f;

struct TRackAccess {
    TVector3 mPoint;    // where the character stands
    TVector3 mFacing;   // the point it faces there
    TVector3 mApproach; // the tile centre it walks to first
};

// The access point of a free AccessibilityDummy slot of the rack.
bool FindRackAccess(TEntEquipmentStorage* rack, TRackAccess& access) {
    int32_t index = -1;
    if (!rack->FindFreeInteractionSlot(AccessibilityDummy, index)) return false;
    TInteractionSlot* slot = rack->GetInteractionSlot(index);
    // A missing slot and a missing hotspot both end as no access.
    THotspot* hotspot = slot ? rack->GetDescription()->FindHotspot(slot->GetDescription()->mHotspotName) : nullptr;
    if (!hotspot) return false;
    access.mPoint = EntityLocalToWorld(*hotspot, *rack);
    TVector3 forward = EntityLocalDirectionToWorld(*hotspot, *rack);
    // The turn action wants a point, not a direction, so the forward vector is added to the
    // standing place: (4, 2, 0) facing (0, 1, 0) gives (4, 3, 0).
    access.mFacing = TVector3(access.mPoint.x + forward.x, access.mPoint.y + forward.y, access.mPoint.z + forward.z);
    TGridTile* tile = WorldToTile(access.mPoint);
    // A solid tile cannot be walked to, so a free one nearby takes its place. An access point
    // without a tile fails below.
    if (tile && tile->IsSolid()) tile = GetWorldGrid().FindNearestFreeTile(access.mPoint, access.mPoint, 2);
    if (!tile) return false;
    access.mApproach = tile->mCentre;
    return true;
}

// Queued behind the planner, the walk runs: move to the approach tile, step
// onto the access point, turn to face the rack.
void QueueWalkToRack(TEntCharacter* owner, const TRackAccess& access) {
    // Queued first and so run last; each later call goes in front of this one.
    owner->QueueActionNext(new TCEntityActionTurnToFace(access.mFacing), 0);
    owner->QueueActionNext(new TCEntityActionMoveNoChecks(access.mPoint, 0.0f), 0);
    owner->QueueActionNext(new TCEntityActionMoveTo(access.mApproach, kRackStay), 0);
}

bool IsInService(const TEntEquipmentStorage* rack) { return rack && rack->IsActive() && rack->GetStatus() == 0; }

} // namespace

// --- GetWeaponFromRack ---

TCEntityActionGetWeaponFromRack::TCEntityActionGetWeaponFromRack(TEntity* rack)
    : TCEntityActionNamed("GetWeaponFromRack"), mRack(rack) {
    // With a null rack, or a reference not yet resolved, nothing is reserved here and
    // ResolveReferences tries again.
    Reserve();
}

TCEntityActionGetWeaponFromRack::~TCEntityActionGetWeaponFromRack() {
    // Released however the action ends, whether or not a weapon was taken.
    if (mReservedAt) TEquipmentSupply::RemoveReservation(mReservedAt);
}

void TCEntityActionGetWeaponFromRack::Reserve() {
    // Both the constructor and ResolveReferences come here; this keeps it to one reservation per
    // action.
    if (mReservedAt) return;
    mReservedAt = dynamic_cast<TEntEquipmentStorage*>(mRack.Get());
    if (mReservedAt) TEquipmentSupply::AddReservation(mReservedAt);
}

TError TCEntityActionGetWeaponFromRack::ResolveReferences() {
    // Has to come before Reserve, which works on the resolved entity.
    mRack.Resolve();
    Reserve();
    return TError(kErrOk);
}

void TCEntityActionGetWeaponFromRack::Start() {
    auto* rack = dynamic_cast<TEntEquipmentStorage*>(mRack.Get());
    if (!mOwner || !IsInService(rack) || TEquipmentSupply::IsExhausted(rack)) return;
    if (!mOwner->HasNoVisibleHeldItem()) {
        // Hands free first: the held items are put away, then this runs again.
        mOwner->QueueActionNext(new TCEntityActionGetWeaponFromRack(rack), 0);
        // The put-away steps go in front of the copy queued above, so the hands are free when that
        // copy starts.
        std::vector<TEntItem*> inventory = mOwner->GetInventory();
        for (TEntItem* item : inventory)
            if (item->GetCarryState() == kCarriedHand) mOwner->QueueActionNext(new TCEntityActionPutAwayItem(item), 0);
        return;
    }
    TRackAccess access;
    if (!FindRackAccess(rack, access)) return;
    if (!mOwner->IsWithinRadius2D(access.mPoint, kArrivedRadius)) {
        // The copy makes its own reservation in its constructor, while this action still holds
        // one, so the rack stays reserved throughout the walk.
        mOwner->QueueActionNext(new TCEntityActionGetWeaponFromRack(rack), 0);
        QueueWalkToRack(mOwner, access);
        return;
    }
    TEntItem* weapon = mOwner->CreateItemInHand(rack->GetEquipmentID());
    mOwner->SetCombatState(kCombatAlert);
    // Creating the item can fail; the character is then still alert and still plays the animation.
    if (weapon) {
        mOwner->SetCurrentWeapon(weapon);
        weapon->MarkCreatedByEquipmentStorage();
    }
    mOwner->QueueActionNext(new TCEntityActionAnim(GetActionAnimIDs().GetWeaponFromRack, 0), 0);
}

// --- ReturnWeaponToRack ---

void TCEntityActionReturnWeaponToRack::VisitFields(TActionFieldVisitor& v) {
    v.Entity("WeaponRack", mWeaponRack);
    v.Entity("Weapon", mWeapon);
}

void TCEntityActionReturnWeaponToRack::Start() {
    auto* rack = dynamic_cast<TEntEquipmentStorage*>(mWeaponRack.Get());
    auto* weapon = dynamic_cast<TEntItem*>(mWeapon.Get());
    // The weapon may have gone or the rack closed during the walk, so the queued copy checks
    // everything again.
    if (!mOwner || !weapon || !weapon->IsActive() || !IsInService(rack)) return;
    TRackAccess access;
    if (!FindRackAccess(rack, access)) return;
    if (mOwner->IsWithinRadius2D(access.mPoint, kArrivedRadius)) {
        // The weapon goes back only as stock: the entity itself ends.
        mOwner->DropInventoryItem(weapon);
        // The drop above comes first, so the inventory does not keep an item that is being
        // destroyed.
        weapon->Destroy();
        return;
    }
    // These run in reverse: walk and turn, become alert if needed, play the animation, then this
    // copy hands the weapon over. The animation thus precedes the hand-over here, while taking
    // plays it afterwards.
    mOwner->QueueActionNext(new TCEntityActionReturnWeaponToRack(weapon, rack), 0);
    mOwner->QueueActionNext(new TCEntityActionAnim(GetActionAnimIDs().ReturnWeaponToRack, 0), 0);
    if (mOwner->GetCombatState() != kCombatAlert)
        mOwner->QueueActionNext(new TCEntityActionSetCombatState(kCombatAlert), 0);
    QueueWalkToRack(mOwner, access);
}
