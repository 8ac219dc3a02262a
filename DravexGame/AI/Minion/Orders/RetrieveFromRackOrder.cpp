/*
 * Takes a body bag from a rack in steps, one Process call at a time: go to the slot, take the bag,
 * then hand it on. mRetrievedBag tells the later calls that the bag is already taken, and
 * mComplete ends the work and drops the priority. The destination is either an object, with a
 * place reserved on it, or a tile with a marker. References to the rack, the destination object
 * and the bag are held until they are handed on or the order is destroyed. A load keeps only IDs
 * for these three, which PostLoad turns into counted pointers.
 */
#include "DravexGame/AI/Minion/Orders/RetrieveFromRackOrder.h"

#include "DravexGame/AI/Minion/Orders/MoveItemOrder.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/FreezerRack.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cstdio>

namespace {

const uint32_t kTakeOffAnimation = TResource::StrToID("take_off_freezer_rack");
constexpr int32_t kPriority = 610;
constexpr float kOnPoint = 0.01f;
constexpr uint32_t kDropMarkerDescription = 10038;

// The rack's first free UsingObject slot, or -1.
int32_t FreeUsingSlot(TEntFreezerRack* rack) {
    int32_t index = -1;
    return rack->FindFreeInteractionSlot(UsingObject, index) ? index : -1;
}

template <class T>
T* Resolve(uint32_t id) {
    return id ? dynamic_cast<T*>(FindEntity(id)) : nullptr;
}

} // namespace

// The rack is counted here by hand, while SetDestObject counts the destination and reserves its
// place. The destructor undoes both.
TRetrieveFromRackOrder::TRetrieveFromRackOrder(TEntFreezerRack* rack, TEntObject* destination) : mRack(rack) {
    if (mRack) mRack->AddRef();
    SetDestObject(destination);
}

TRetrieveFromRackOrder::TRetrieveFromRackOrder(TEntFreezerRack* rack, TGridTile* destination)
    : mRack(rack), mDestTile(destination) {
    if (mRack) mRack->AddRef();
    ShowDropMarker();
}

TRetrieveFromRackOrder::~TRetrieveFromRackOrder() {
    SetDestObject(nullptr);
    if (mRack) mRack->Release();
    RemoveGreenprintMarker(mDropMarker);
    if (mRetrievedBag) mRetrievedBag->Release();
}

// The drop marker stands on the destination tile, unturned.
void TRetrieveFromRackOrder::ShowDropMarker() {
    // The old marker goes first, so a repeated call does not leave two standing.
    RemoveGreenprintMarker(mDropMarker);
    if (!mDestTile) return;
    mDropMarker =
        ShowGreenprintMarker(FindEntityDescription(kDropMarkerDescription), kIdentityOrientation, mDestTile->mCentre);
}

// Keeps the count and the reserved place together: both are taken for the new object and given
// back for the old. The new one is taken first, so setting the same object again never lets its
// count fall to zero on the way. Null just lets go of the old one.
void TRetrieveFromRackOrder::SetDestObject(TEntObject* object) {
    if (object) {
        object->AddRef();
        object->ReserveItemPlace(nullptr);
    }
    if (mDestObject) {
        mDestObject->ReleaseItemPlace(nullptr);
        mDestObject->Release();
    }
    mDestObject = object;
}

bool TRetrieveFromRackOrder::IsHeldByItsRack() const {
    if (!mRack) return false;
    const auto& held = mRack->GetRetrieveOrders();
    return std::find(held.begin(), held.end(), this) != held.end();
}

bool TRetrieveFromRackOrder::IsRackUsable() const { return mRack && mRack->IsActive() && mRack->GetStatus() == 0; }

// A complete retrieval wants nobody more: its rack ends it.
int32_t TRetrieveFromRackOrder::GetPriority() { return IsRackUsable() && !mComplete ? kPriority : kPriorityNone; }

// The value is the squared distance to the rack, which orders minions as the distance would
// without a root: an offset of 3, 0, 4 gives 25. An unusable rack gives -1, which no distance can.
float TRetrieveFromRackOrder::GetSuitability(TEntMinion* minion) {
    if (!IsRackUsable()) return -1.0f;
    TVector3 a = minion->GetPosition(), b = mRack->GetPosition();
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

TVector3 TRetrieveFromRackOrder::SlotPoint(int32_t slot) const {
    TInteractionSlot* using_ = mRack->GetInteractionSlot(slot);
    THotspot* hotspot = mRack->GetDescription()->FindHotspot(using_->GetDescription()->mHotspotName);
    // A slot whose hotspot is missing from the description falls back to the rack's own position.
    return hotspot ? EntityLocalToWorld(*hotspot, *mRack) : mRack->GetPosition();
}

// Needs mRetrievedBag set and a valid slot, both tested by Process. Afterwards the bag's own order
// does the carrying and this one is complete.
bool TRetrieveFromRackOrder::HandOn(TEntMinion* minion, int32_t slot) {
    TEntItem* bag = mRetrievedBag;
    // The reserved place is given up before the bag's move order to the same object is made.
    if (mDestObject) mDestObject->ReleaseItemPlace(nullptr);
    if (!minion->IsCarrying(bag)) minion->AddInventoryItem(bag, 0, kCarriedHand);
    TGridTile* tile = WorldToTile(SlotPoint(slot));
    if (tile) minion->QueueAction(new TCEntityActionMoveNoChecks(tile->mCentre, 0.0f), 2);
    minion->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 0);
    // The bag's own order: the bag ends it when it goes.
    if (mDestObject)
        bag->CreateMoveItemOrderTo(mDestObject);
    else
        bag->CreateMoveItemOrder(mDestTile);
    // Released directly and not through SetDestObject, which would give back the reserved place a
    // second time. The null then keeps the destructor from doing so.
    if (mDestObject) mDestObject->Release();
    mDestObject = nullptr;
    mComplete = true;
    return false;
}

bool TRetrieveFromRackOrder::Process(TEntMinion* minion) {
    if (!IsRackUsable() || mComplete) return true;
    // A bag that is no longer active cannot be handed on, so the retrieval ends here.
    if (mRetrievedBag && !mRetrievedBag->IsActive()) {
        mComplete = true;
        return true;
    }
    int32_t slot = FreeUsingSlot(mRack);
    if (slot < 0) return true;
    // Comes before the position test: with the bag in hand the minion need not approach the slot
    // point again.
    if (mRetrievedBag) return HandOn(minion, slot);
    TVector3 point = SlotPoint(slot);
    if (!minion->IsWithinRadius2D(point, kOnPoint)) {
        minion->QueueApproachInteractionSlot(mRack, slot);
        return false;
    }
    // Null means that no bag can be taken at this moment, which the test below splits into waiting
    // and ending.
    if (TEntItem* bag = mRack->TakeBodyBagForRetrieval()) {
        // The rack's reference passes to the order.
        mRetrievedBag = bag;
        bag->MarkAddedToGame();
        // The bag is put at the minion's place and turn before both play the same animation, so
        // that the two line up.
        bag->SetPosOrient(minion->GetPosition(), minion->GetOrientation());
        bag->UpdateTransform();
        minion->QueueAction(new TCEntityActionAnim(kTakeOffAnimation, 0), 2);
        bag->PlayAnimation(kTakeOffAnimation, 2);
        return false;
    }
    // While the rack still holds something the minion waits a second and asks again. An empty rack
    // has nothing to give, so the order completes without a bag.
    if (!mRack->IsEmpty()) {
        minion->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 2);
        return false;
    }
    mComplete = true;
    return true;
}

// --- Record ---

TError TRetrieveFromRackOrder::Save(TAsciiOutFilter& out) {
    if (mRack) mRack->WriteIDKey(out, "Rack");
    if (mDestObject) mDestObject->WriteIDKey(out, "DestObject");
    if (mComplete) out.SPrintf("Complete\n");
    if (mDestTile) {
        int column = 0, row = 0;
        mDestTile->GetCoords(column, row);
        out.SPrintf("DestTile=%d,%d\n", column, row);
    }
    if (mRetrievedBag) mRetrievedBag->WriteIDKey(out, "RetrievedBag");
    return TMinionOrder::Save(out);
}

TError TRetrieveFromRackOrder::Load(TAsciiInFilter& filter) {
    // The base lines are read both before and after the order's own, because Save writes them
    // last. The second call picks up what follows the keywords.
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        // The result is the keyword's place in this list, so the numbers tested below must change
        // along with its order.
        int key = MatchKeyword(&filter, 5, "Rack", "Complete", "DestTile", "DestObject", "RetrievedBag");
        if (key < 0) break;
        if (key == 0) mLoadedRackID = ReadEntityIDValue();
        if (key == 1) mComplete = true;
        if (key == 2) {
            int column = -1, row = -1;
            TString value = GetKeywordLine().ReadValue();
            // The tile is set only when both numbers are read: "12,7" gives column 12, row 7,
            // while "12" leaves it unset.
            if (std::sscanf(value.GetData() ? value.GetData() : "", "%d,%d", &column, &row) == 2)
                mDestTile = GetWorldGrid().GetTile(column, row);
        }
        if (key == 3) mLoadedDestObjectID = ReadEntityIDValue();
        if (key == 4) mLoadedBagID = ReadEntityIDValue();
    }
    TError base = TMinionOrder::Load(filter);
    return result ? base : result;
}

// Entities are looked up here by the IDs that Load kept. An ID of 0 or an entity of another type
// gives null, and the member stays unset.
TError TRetrieveFromRackOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    if (auto* rack = Resolve<TEntFreezerRack>(mLoadedRackID)) {
        rack->AddRef();
        mRack = rack;
    }
    SetDestObject(Resolve<TEntObject>(mLoadedDestObjectID));
    // An item that is not a body bag is refused, so the order never holds one after a load.
    if (auto* bag = Resolve<TEntItem>(mLoadedBagID); bag && bag->GetItemType() == ItemBodyBag) {
        bag->AddRef();
        mRetrievedBag = bag;
    }
    // The marker is not saved, so it is made again from the tile that Load restored.
    ShowDropMarker();
    mLoadedRackID = mLoadedDestObjectID = mLoadedBagID = 0;
    return result;
}
