/*
 * Chooses the freezer rack for a body bag and leaves the carrying to the move-item base. The
 * choice is made lazily, from GetPriority or Process, whenever the order has no rack; it reserves
 * a place on the rack and makes it the base's destination object. Until a rack or a tile is set,
 * IsItemFree keeps the bag from counting as free. Process holds the minion back until the bag's
 * animations have ended once.
 */
#include "DravexGame/AI/Minion/Orders/RemoveBodyBagOrder.h"

#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/FreezerRack.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

namespace {

constexpr int32_t kRemoveBodyBagPriority = 555;
// Compared with squared distances, so the reach is about 3162 units.
constexpr float kRackSearchRange2 = 1.0e7f;
constexpr int kRackAccessLevel = 1;

// The tile under the hotspot of the rack's free UsingObject slot, or null.
TGridTile* FreeUsingSlotTile(TEntFreezerRack* rack) {
    int32_t index = -1;
    if (!rack->FindFreeInteractionSlot(UsingObject, index)) return nullptr;
    TInteractionSlot* slot = rack->GetInteractionSlot(index);
    THotspot* hotspot = slot && slot->GetDescription() && rack->GetDescription()
                            ? rack->GetDescription()->FindHotspot(slot->GetDescription()->mHotspotName)
                            : nullptr;
    // A rack without a matching hotspot is judged by the tile under its own position.
    return WorldToTile(hotspot ? EntityLocalToWorld(*hotspot, *rack) : rack->GetPosition());
}

} // namespace

TRemoveBodyBagOrder::~TRemoveBodyBagOrder() { SetDestTile(nullptr); }

TEntFreezerRack* TRemoveBodyBagOrder::FindRack(TEntItem* bag) {
    if (!bag) return nullptr;
    TGridTile* bagTile = WorldToTile(bag->GetPosition());
    TEntFreezerRack* best = nullptr;
    float bestDistance = kRackSearchRange2;
    TEntFreezerRack::GetRackTable().ForEach([&](TEntFreezerRack* rack) {
        TVector3 a = rack->GetPosition(), b = bag->GetPosition();
        // The distance stays squared, as only comparisons need it. Of two racks equally far away
        // the first one met is kept.
        float distance = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
        // A hook free of bags and of others' reservations, or none.
        if (distance >= bestDistance || !rack->IsActive() || !rack->CanAcceptItem(bag->GetItemType(), false)) return;
        TGridTile* slotTile = FreeUsingSlotTile(rack);
        // A near rack is no use if the minion cannot walk between its slot and the bag.
        if (!slotTile || !GetWorldGrid().AreTilesConnected(slotTile, bagTile, kRackAccessLevel)) return;
        best = rack;
        bestDistance = distance;
    });
    return best;
}

void TRemoveBodyBagOrder::ChooseRack() {
    LoseObject(); // never completes this order
    TEntFreezerRack* rack = FindRack(mItem);
    // The rack found has a free hook, so the place is this order's own to
    // release later.
    if (!rack) return;
    rack->ReserveItemPlace(mItem);
    // The order holds its own reference for as long as the rack is its destination.
    rack->AddRef();
    mDestObject = rack;
    mDestRoomType = kNoDestRoomType;
}

// Asking for the priority can change the order, since it may choose and reserve a rack. The base's
// answer only decides between none and the fixed 555.
int32_t TRemoveBodyBagOrder::GetPriority() {
    if (IsAtDestination()) return kPriorityNone;
    if (!mDestObject && TEntFreezerRack::GetRackTable().GetCount() > 0) ChooseRack();
    return TMoveItemOrder::GetPriority() == kPriorityNone ? kPriorityNone : kRemoveBodyBagPriority;
}

bool TRemoveBodyBagOrder::IsItemFree() { return (mDestTile || mDestObject) && TMoveItemOrder::IsItemFree(); }

bool TRemoveBodyBagOrder::Process(TEntMinion* minion) {
    // The flag latches: once the bag has come to rest, a later animation on it does not make the
    // minion wait again.
    if (mWaitedForZip || (mItem && mItem->AreAllAnimationsFinished())) {
        mWaitedForZip = true;
        // A destination tile already set is kept here; a rack is sought only when there is
        // neither.
        if (!mDestTile && !mDestObject && TEntFreezerRack::GetRackTable().GetCount() > 0 && !IsAtDestination())
            ChooseRack();
        return TMoveItemOrder::Process(minion);
    }
    minion->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 0);
    return false;
}

TError TRemoveBodyBagOrder::Save(TAsciiOutFilter& out) {
    TError result = TMoveItemOrder::Save(out);
    if (mWaitedForZip) out.SPrintf("WaitedForZip\n");
    return result;
}

TError TRemoveBodyBagOrder::Load(TAsciiInFilter& filter) {
    // The base reads its lines first because Save writes the flag after them.
    TError result = TMoveItemOrder::Load(filter);
    if (MatchKeyword(&filter, 1, "WaitedForZip") == 0) mWaitedForZip = true;
    return result;
}
