/*
 * Moves money between characters, depots and strong rooms as queued character actions. An action
 * that starts away from its place queues the walk there with a fresh copy of itself behind it,
 * then ends; the copy finds the character in place and does the trade. Each copy repeats the
 * checks, since cash, items and buildings can change during the walk. QueueActionNext puts an
 * action ahead of those queued before it, so sequences are queued last step first.
 */
#include "DravexGame/Characters/MoneyActions.h"

#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Resources/Resource.h"

namespace {

const uint32_t kBriefcasePickup = TResource::StrToID("BriefcasePickup");
const uint32_t kStepBack = TResource::StrToID("Pos_Dummy_Accessibility_02");
constexpr float kAtPoint = 0.01f;

// Where a character hands money over at a strong room's shelf.
struct TShelfPlaces {
    // World positions. mFacing is a point to look at, not a direction, and mWalkTo is where the
    // path walk ends before the straight step to mHandOver.
    TVector3 mHandOver, mFacing, mWalkTo, mStepBack;
};

// Fills the places from the shelf the room chooses for this character. False means there is no
// usable shelf, and the places must not be read.
bool FindShelf(TEntStrongRoom* room, TEntCharacter* character, TShelfPlaces& places) {
    TEntObject* shelf = room->ChoosePickupObject(character);
    if (!shelf || !shelf->GetDescription()) return false;
    THotspot* hotspot = shelf->GetDescription()->FindHotspot(kBriefcasePickup);
    // A shelf without the pickup hotspot is used at its own origin with the identity orientation.
    THotspot origin("", TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation);
    const THotspot& handOver = hotspot ? *hotspot : origin;
    places.mHandOver = EntityLocalToWorld(handOver, *shelf);
    TVector3 forward = EntityLocalDirectionToWorld(handOver, *shelf);
    // One forward step from the hand-over point: from (4, 2, 0) with forward (0, 1, 0) the
    // character faces (4, 3, 0).
    places.mFacing =
        TVector3(places.mHandOver.x + forward.x, places.mHandOver.y + forward.y, places.mHandOver.z + forward.z);
    THotspot* back = shelf->GetDescription()->FindHotspot(kStepBack);
    places.mStepBack = back ? EntityLocalToWorld(*back, *shelf) : places.mHandOver;
    TGridTile* tile = WorldToTile(places.mHandOver);
    // The hand-over point can lie in a tile the shelf itself makes solid, so the walk goes to the
    // nearest free tile. If there is none, it aims at the hand-over point itself.
    if (tile && tile->IsSolid())
        tile = GetWorldGrid().FindNearestFreeTile(places.mHandOver, places.mHandOver, kFreeTileAroundRadius);
    places.mWalkTo = tile ? tile->mCentre : places.mHandOver;
    return true;
}

// Queues the walk to the shelf, then the given action, in that order.
void QueueWalkToShelf(TEntCharacter* owner, const TShelfPlaces& places, float stay, TCEntityAction* last,
                      uint32_t animation) {
    // Runs in the reverse of the order written here: walk to the free tile, straight move to the
    // hand-over point, turn, optional animation, then the last action.
    owner->QueueActionNext(last, 0);
    if (animation) owner->QueueActionNext(new TCEntityActionAnim(animation, 0), 0);
    owner->QueueActionNext(new TCEntityActionTurnToFace(places.mFacing), 0);
    owner->QueueActionNext(new TCEntityActionMoveNoChecks(places.mHandOver, 0.0f), 0);
    owner->QueueActionNext(new TCEntityActionMoveTo(places.mWalkTo, stay), 0);
}

} // namespace

// --- The depot sequence ---

template <int32_t Type>
bool TCEntityActionAtDepot<Type>::Update() {
    // Runs in two rounds. Away from the inside point, it queues approach, a copy of itself and
    // leave, then ends; the copy stands at the inside point and trades. Leave was queued behind
    // the copy, so the character walks out even when the copy's checks fail.
    auto* depot = dynamic_cast<TEntDepot*>(mDepot.Get());
    TEntCharacter* owner = this->mOwner;
    if (!owner || !depot || !depot->IsActive() || !CanTrade()) return true;
    // Wait until the character stands still, or its distance to the inside point would be judged
    // in mid-walk.
    if (owner->IsMovingDirectly() || owner->HasPath()) return false;
    if (owner->IsWithinRadius2D(depot->GetInsidePoint(), kAtPoint)) {
        Trade(depot);
        return true;
    }
    owner->QueueActionNext(new TCEntityActionDepot(depot, TCEntityActionDepot::kLeave), 0);
    // A new object is needed because this action is finished once it returns true.
    owner->QueueActionNext(Repeat(), 0);
    owner->QueueActionNext(new TCEntityActionDepot(depot, TCEntityActionDepot::kApproach), 0);
    return true;
}

// The template's Update is defined only in this file, so each depot action type needs its
// instantiation here to link.
template class TCEntityActionAtDepot<kActionAddMoneyToPurchase>;
template class TCEntityActionAtDepot<kActionRefundItem>;
template class TCEntityActionAtDepot<kActionGetUnusedMoneyFromDepot>;

void TCEntityActionAddMoneyToPurchase::VisitFields(TActionFieldVisitor& v) {
    v.UInt("DescriptionIDtoBuy", mDescriptionID);
    v.Entity("DepotToBuyFrom", mDepot);
}

bool TCEntityActionAddMoneyToPurchase::CanTrade() const { return mOwner->FindInventoryItem(ItemBriefcase) != nullptr; }

void TCEntityActionAddMoneyToPurchase::Trade(TEntDepot* depot) { depot->AddMoneyToPurchase(mDescriptionID, mOwner); }

TCEntityAction* TCEntityActionAddMoneyToPurchase::Repeat() const {
    return new TCEntityActionAddMoneyToPurchase(mDescriptionID, mDepot.Get());
}

void TCEntityActionRefundItem::VisitFields(TActionFieldVisitor& v) {
    v.Entity("Item", mItem);
    v.Entity("Depot", mDepot);
}

// The item must still exist and be in this character's possession; one that was dropped or passed
// on ends the refund.
bool TCEntityActionRefundItem::CanTrade() const {
    auto* item = dynamic_cast<TEntItem*>(mItem.Get());
    return item && item->GetCarrier() == mOwner;
}

void TCEntityActionRefundItem::Trade(TEntDepot* depot) {
    auto* item = dynamic_cast<TEntItem*>(mItem.Get());
    // Taken out of the inventory before the depot gets it, so the character no longer carries an
    // item the depot has refunded. CanTrade has just shown the cast to succeed.
    mOwner->DropInventoryItem(item);
    depot->RefundItem(item);
}

TCEntityAction* TCEntityActionRefundItem::Repeat() const {
    return new TCEntityActionRefundItem(mItem.Get(), mDepot.Get());
}

// CanTrade is not overridden here, so an active depot is all this trade needs.
void TCEntityActionGetUnusedMoneyFromDepot::Trade(TEntDepot* depot) { depot->CollectSurplusMoney(mOwner); }

TCEntityAction* TCEntityActionGetUnusedMoneyFromDepot::Repeat() const {
    return new TCEntityActionGetUnusedMoneyFromDepot(mDepot.Get());
}

// --- Strong rooms ---

void TCEntityActionGetMoneyFromStrongRoom::VisitFields(TActionFieldVisitor& v) {
    v.Int("MoneyToTake", mMoneyToTake);
    v.UInt("EntityIDRequiringMoney", mEntityIDRequiringMoney);
    v.Entity("StrongRoom", mStrongRoom);
}

// The cash check runs before the walk and again at the shelf. With 500 to take and cash fallen to
// 400 on the way, the copy ends without creating a briefcase.
void TCEntityActionGetMoneyFromStrongRoom::Start() {
    auto* room = dynamic_cast<TEntStrongRoom*>(mStrongRoom.Get());
    if (!mOwner || !room || !room->IsActive() || !room->GetPlayer() || room->GetPlayer()->GetCash() < mMoneyToTake)
        return;
    TShelfPlaces places;
    if (!FindShelf(room, mOwner, places)) return;
    if (!mOwner->IsWithinRadius2D(places.mHandOver, kAtPoint)) {
        QueueWalkToShelf(mOwner, places, 3.5f,
                         new TCEntityActionGetMoneyFromStrongRoom(room, mMoneyToTake, mEntityIDRequiringMoney), 0);
        return;
    }
    // The briefcase comes first, so a failed creation returns before any cash is removed.
    auto* briefcase =
        dynamic_cast<TEntBriefcase*>(CreateEntityAtOrigin(GetDefaultItemDescription(ItemBriefcase), NewEntityID()));
    if (!briefcase) return;
    briefcase->AddToGame(mOwner->GetPlayer());
    mOwner->AddInventoryItem(briefcase, 0, TEntItem::CarriedInHand);
    // The same amount leaves the player's cash and enters the briefcase, so the total stays the
    // same. Keep the two calls together.
    room->GetPlayer()->RemoveMoney(0, mMoneyToTake);
    briefcase->SetMoney(mMoneyToTake, 0);
    briefcase->SetEarmarkedForEntityID(mEntityIDRequiringMoney);
    // Queued in reverse: the pickup animation plays first, then the character steps back from the
    // shelf.
    mOwner->QueueActionNext(new TCEntityActionMoveNoChecks(places.mStepBack, 0.0f), 0);
    mOwner->QueueActionNext(new TCEntityActionAnim(GetActionAnimIDs().PickupBriefcaseShelf, 0), 0);
}

void TCEntityActionReturnMoneyToStrongRoom::VisitFields(TActionFieldVisitor& v) {
    v.Entity("StrongRoom", mStrongRoom);
    v.Entity("Briefcase", mBriefcase);
    v.Flag("Fetched", mFetched);
}

void TCEntityActionReturnMoneyToStrongRoom::Start() {
    auto* room = dynamic_cast<TEntStrongRoom*>(mStrongRoom.Get());
    auto* briefcase = dynamic_cast<TEntBriefcase*>(mBriefcase.Get());
    if (!mOwner || !room || !briefcase || !room->IsActive() || !briefcase->IsActive()) return;
    // A briefcase in someone else's hands is left alone; one that nobody carries can still be
    // fetched below.
    if (briefcase->GetCarrier() && briefcase->GetCarrier() != mOwner) return;
    // All or nothing: with room for 300, a briefcase holding 500 is not deposited in part.
    if (room->GetFreeCapacity() < briefcase->GetMoney()) return;
    // The briefcase in hand is the one given, whatever item type its
    // description gives it.
    if (briefcase->GetCarrier() == mOwner) {
        TShelfPlaces places;
        if (!FindShelf(room, mOwner, places)) return;
        if (mOwner->IsWithinRadius2D(places.mHandOver, kAtPoint)) {
            // Account and amount are read from the briefcase, so the deposit must come before it
            // is dropped and destroyed.
            room->DepositMoney(briefcase->GetAccount(), briefcase->GetMoney());
            mOwner->DropInventoryItem(briefcase);
            new TSafeEntityDestroy(briefcase);
            return;
        }
        // The put-down animation plays at the shelf before the copy runs, so the money is
        // deposited only after it.
        QueueWalkToShelf(mOwner, places, 0.0f, new TCEntityActionReturnMoneyToStrongRoom(room, briefcase),
                         GetActionAnimIDs().PutDownBriefcaseShelf);
        return;
    }
    // The briefcase is fetched first, through the depot it lies in, once.
    if (mFetched) return;
    // Queued first so that it runs last, after the pickup and any depot visit. The true marks the
    // fetch as already tried.
    mOwner->QueueActionNext(new TCEntityActionReturnMoneyToStrongRoom(room, briefcase, true), 0);
    if (TEntity* depot = GetWorldGrid().GetDepotAt(briefcase)) {
        mOwner->QueueActionNext(new TCEntityActionDepot(depot, TCEntityActionDepot::kLeave), 0);
        mOwner->QueueActionNext(new TCEntityActionPickUpItem(briefcase, true), 0);
        mOwner->QueueActionNext(new TCEntityActionDepot(depot, TCEntityActionDepot::kApproach), 0);
    } else {
        mOwner->QueueActionNext(new TCEntityActionPickUpItem(briefcase, false), 0);
    }
}
