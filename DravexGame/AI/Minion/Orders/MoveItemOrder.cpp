/*
 * Has a minion carry one item to a fixed tile, to a free tile in a room of a given type, or to an
 * item slot of an object. GetPriority checks that the destination can be reached; Process then
 * queues pick-up, walk and drop for a tile, or goes through several stages for an object. While
 * the order stands, its tile is flagged and marked by a ghost model, and its object is referenced
 * with a place reserved for the item. SetDestTile, LoseObject, Cancel and the destructor give
 * these back, so a change to one holding must be followed through all of them.
 */
#include "DravexGame/AI/Minion/Orders/MoveItemOrder.h"

#include "DravexGame/AI/Minion/Orders/MoneyOrders.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <cstdio>

namespace {

constexpr int32_t kMoveItemPriority = 620;
constexpr int kItemAccessLevel = 1;

TGridTile* FreeTileUnder(const TVector3& position) {
    TGridTile* tile = WorldToTile(position);
    if (tile && tile->IsSolid()) tile = GetWorldGrid().FindNearestFreeTile(position, position, 2);
    return tile;
}

// The world point of the object's item slot, when it has one with a tile.
bool SlotPoint(TEntItem* item, TEntObject* object, TVector3& point) {
    int32_t index = object->FindItemSlot(item->GetItemType());
    TInteractionSlot* slot = index >= 0 ? object->GetInteractionSlot(index) : nullptr;
    // Without a described slot the point is left unset, so callers must test the result before
    // using it.
    if (!slot || !slot->GetDescription()) return false;
    THotspot* hotspot = object->GetDescription()
                            ? object->GetDescription()->FindHotspot(slot->GetDescription()->mHotspotName)
                            : nullptr;
    // An object whose description lacks the hotspot is served at its own position.
    point = hotspot ? EntityLocalToWorld(*hotspot, *object) : object->GetPosition();
    return WorldToTile(point) != nullptr;
}

} // namespace

TMoveItemOrder::TMoveItemOrder(TEntItem* item, int32_t roomType) : mItem(item), mDestRoomType(roomType) {}

// SetDestTile runs in the body because the ghost needs mItem, which must be set by then.
TMoveItemOrder::TMoveItemOrder(TEntItem* item, TGridTile* tile) : mItem(item) { SetDestTile(tile); }

TMoveItemOrder::TMoveItemOrder(TEntItem* item, TEntObject* object) : mItem(item), mDestObject(object) {
    if (mDestObject) {
        // The reservation and the reference belong together: wherever mDestObject is dropped, both
        // have to be given back.
        mDestObject->ReserveItemPlace(mItem);
        mDestObject->AddRef();
    }
}

// Cancel and LoseObject null the object pointer when they let go, so nothing is released twice
// here.
TMoveItemOrder::~TMoveItemOrder() {
    if (mDestObject) {
        mDestObject->ReleaseItemPlace(mItem);
        mDestObject->Release();
    }
    SetDestTile(nullptr);
}

void TMoveItemOrder::Cancel() {
    if (IsDeleted()) return;
    // The base gives up the order's own reference, which may be the last.
    AddRef();
    TMinionOrder::Cancel();
    if (mDestObject) {
        mDestObject->ReleaseItemPlace(mItem);
        mDestObject->Release();
        mDestObject = nullptr;
    }
    SetDestTile(nullptr);
    // The item is cleared last because ReleaseItemPlace above still needs it to tell whose place
    // to free.
    mItem = nullptr;
    Release();
}

TVector3 TMoveItemOrder::ItemPosition() const { return PickUpPointOf(mItem); }

TEntity* TMoveItemOrder::GetTargetEntity() const { return mItem; }

// The carried item is the one thing the minion has to keep; other items may be dropped.
bool TMoveItemOrder::ShouldDropItem(TEntItem* item) { return item != mItem; }

void TMoveItemOrder::OnMinionUnassigned(TEntMinion* minion) {
    // Without this reset, Process would take the next minion's first call as the end of the work
    // and complete the order before it had moved anything.
    mTriedAlready = false;
    TMinionOrder::OnMinionUnassigned(minion);
}

// --- Destinations ---

void TMoveItemOrder::SetDestTile(TGridTile* tile) {
    // The old tile loses its flag and ghost before the new one is taken, so the order holds at
    // most one tile. Null just lets go.
    if (mDestTile) mDestTile->mFlags &= ~kTileFlagItemDestination;
    RemoveGhost();
    mDestTile = tile;
    if (!mDestTile) return;
    mDestTile->mFlags |= kTileFlagItemDestination;
    // During loading the ghost is left to PostLoad, since the item is not yet resolved.
    if (!GetWorldGrid().IsLoading()) ShowGhost();
}

// The result is null when there is no description or model. Otherwise the caller keeps the marker
// and hands it to RemoveGreenprintMarker to take it out of the scene and delete it.
TEntityElementClump* ShowGreenprintMarker(TEntityDescription* description, const TQuaternion& orientation,
                                          const TVector3& at) {
    TEntityElementClump* marker = description ? description->LoadModel(nullptr) : nullptr;
    if (!marker) return nullptr;
    TMatrix4 transform;
    orientation.ToRotationMatrix(&transform);
    transform.m[12] = at.x;
    transform.m[13] = at.y;
    transform.m[14] = at.z;
    marker->SetWorldTrans(transform);
    SetGreenprintLook(marker, true);
    GetWorldGrid().AddToScene(marker);
    return marker;
}

// The marker leaves the scene before it is deleted, and the caller's pointer becomes null, so a
// second call does nothing.
void RemoveGreenprintMarker(TEntityElementClump*& marker) {
    if (!marker) return;
    GetWorldGrid().RemoveFromScene(marker);
    delete marker;
    marker = nullptr;
}

void TMoveItemOrder::ShowGhost() {
    if (!mItem || !mDestTile) return;
    // This overwrites mGhost, so an old ghost must be gone first: SetDestTile removes it and
    // PostLoad tests for it.
    mGhost = ShowGreenprintMarker(mItem->GetDescription(), mItem->GetOrientation(), mDestTile->mCentre);
}

void TMoveItemOrder::RemoveGhost() { RemoveGreenprintMarker(mGhost); }

bool TMoveItemOrder::IsTileFreeForItem(TGridTile* tile) {
    // The destination flag keeps two orders from choosing the same tile, even before either item
    // has arrived.
    if (!tile || (tile->mFlags & (TileFlagFinishedDoor | kTileFlagItemDestination)) || !tile->IsTraversable())
        return false;
    std::vector<TEntity*> items;
    GetWorldGrid().FindEntitiesInBucketAt(tile->mCentre, ET_Item, items);
    // The bucket can hold items from neighbouring tiles, so each one's own tile is compared.
    // Characters do not block the tile.
    for (TEntity* item : items)
        if (!item->IsKindOf(ET_Character) && WorldToTile(item->GetPosition()) == tile) return false;
    return true;
}

TGridTile* TMoveItemOrder::FindDestTile(const TVector3& position, int32_t roomType, int accessLevel) {
    TGridTile* start = WorldToTile(position);
    if (start && start->IsSolid()) start = GetWorldGrid().FindNearestFreeTile(position, position, 2);
    if (!start || !start->mArea) return nullptr;
    TGridTile* best = nullptr;
    // Distances are squared, so this start value also limits the search: a tile 10000 units or
    // more away is not chosen.
    float bestDistance = 1.0e8f;
    for (TEntRoom* room : GetAllRooms()) {
        if (!room->IsActive() || room->GetRoomType() != roomType) continue;
        for (TGridArea* area : room->GetSubRooms()) {
            // Testing the route once per area spares a test for each tile. Among reachable tiles
            // the straight-line distance decides, not the length of the walk.
            if (!GetWorldGrid().AreAreasConnected(start->mArea, area, accessLevel)) continue;
            for (TGridTile* tile : area->mTiles) {
                if (!IsTileFreeForItem(tile)) continue;
                float dx = tile->mCentre.x - position.x, dy = tile->mCentre.y - position.y,
                      dz = tile->mCentre.z - position.z;
                float distance = dx * dx + dy * dy + dz * dz;
                if (distance < bestDistance) {
                    best = tile;
                    bestDistance = distance;
                }
            }
        }
    }
    return best;
}

bool TMoveItemOrder::FindDestination() {
    // A tile already chosen is kept; the search runs only when there is none.
    if (!mDestTile && mItem) SetDestTile(FindDestTile(ItemPosition(), mDestRoomType, kItemAccessLevel));
    return mDestTile != nullptr;
}

bool TMoveItemOrder::CanDeliverToSlot(TEntItem* item, TEntObject* object) {
    TVector3 point;
    if (!SlotPoint(item, object, point)) return false;
    return GetWorldGrid().AreTilesConnected(WorldToTile(PickUpPointOf(item)), WorldToTile(point), kItemAccessLevel);
}

bool TMoveItemOrder::CanDeliverTo(TEntItem* item, TEntObject* object) {
    // The null tests must come first, as the later checks use both pointers.
    return item && object && object->IsActive() && object->GetStatus() == 0 && CanDeliverToSlot(item, object);
}

void TMoveItemOrder::LoseObject() {
    if (!mDestObject) return;
    // The place is freed before the reference, because the object may be gone after Release.
    mDestObject->ReleaseItemPlace(mItem);
    mDestObject->Release();
    mDestObject = nullptr;
    if (CompletesWhenObjectLost()) mCompleted = true;
}

bool TMoveItemOrder::IsAtDestination() {
    if (mCompleted) return true;
    // For an object, the item's position proves nothing; only mCompleted, tested above, counts as
    // arrival.
    if (mDestObject || !mItem) return false;
    TGridTile* under = WorldToTile(mItem->GetPosition());
    if (mDestTile) return under == mDestTile;
    return under && under->mRoom && under->mRoom->GetRoomType() == mDestRoomType;
}

// While an object is being used the item may already have left the minion's hands for the
// animation, so having no carrier is not enough.
bool TMoveItemOrder::IsItemFree() { return mItem && !mItem->GetCarrier() && !mUsingObject; }

// --- Assignment ---

int32_t TMoveItemOrder::GetPriority() {
    if (GetAssignedCount() > 0) return kMoveItemPriority;
    if (!mItem) return kPriorityNone;
    if (mDestObject) {
        if (CanDeliverTo(mItem, mDestObject)) return kMoveItemPriority;
        // This query changes the order: an object that can no longer take the item is given up at
        // once, which may also complete the order.
        LoseObject();
        return kPriorityNone;
    }
    TGridTile* from = WorldToTile(ItemPosition());
    if (!mDestTile) {
        if (mDestRoomType == kNoDestRoomType) return kPriorityNone;
        // The tile found is just proof that one exists. It is not flagged until SetDestTile is
        // called, so Process may settle on another.
        return FindDestTile(ItemPosition(), mDestRoomType, kItemAccessLevel) ? kMoveItemPriority : kPriorityNone;
    }
    return GetWorldGrid().AreTilesConnected(from, mDestTile, kItemAccessLevel) ? kMoveItemPriority : kPriorityNone;
}

float TMoveItemOrder::GetSuitability(TEntMinion* minion) {
    if (!mItem || minion->IsKindOf(ET_Henchman)) return -1.0f;
    TGridTile* tile = FreeTileUnder(minion->GetPosition());
    // The route leads to the pick-up point, which for an item in a depot is the entry point, while
    // the distance below is measured to the item itself.
    if (!tile || !GetWorldGrid().ArePositionsConnected(tile->mCentre, ItemPosition(), minion->GetAccessLevel()))
        return -1.0f;
    float dx = minion->GetPosition().x - mItem->GetPosition().x, dy = minion->GetPosition().y - mItem->GetPosition().y;
    return dx * dx + dy * dy;
}

// --- Work ---

bool TMoveItemOrder::ProcessToTile(TEntMinion* minion) {
    bool open = false;
    // A fixed tile is only tested for reach. For a room type the search is made with this minion's
    // access level, which may open other areas than the order's own level.
    if (mDestTile && mDestRoomType == kNoDestRoomType) {
        open = GetWorldGrid().AreTilesConnected(WorldToTile(ItemPosition()), mDestTile, minion->GetAccessLevel());
    } else {
        SetDestTile(FindDestTile(ItemPosition(), mDestRoomType, minion->GetAccessLevel()));
        open = mDestTile != nullptr;
    }
    if (!open) return true;
    // Process has made sure that a carrier can only be this minion, so a carried item needs no
    // pick-up.
    if (!mItem->GetCarrier()) QueuePickUpThroughDepot(minion, mItem);
    minion->QueueAction(new TCEntityActionMoveTo(mDestTile->mCentre, 10.0f), 0);
    minion->QueueAction(new TCEntityActionDropItem(mItem), 0);
    // The next call to Process takes this as the sign that the delivery has been made.
    mTriedAlready = true;
    return false;
}

// Works in stages over several calls: first pick up and approach the slot, then, once there with
// the item, play the delivery animation if the object has one, and last use the item on the
// object. mUsingObject marks the last stage.
bool TMoveItemOrder::ProcessToObject(TEntMinion* minion) {
    if (mUsingObject) {
        mDestObject->ReleaseItemPlace(mItem);
        // The object may have changed since the previous stage, so it is tested again. Whatever
        // the result, the order lets go of it and is completed.
        if (CanDeliverTo(mItem, mDestObject)) {
            minion->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromFloat(0.01f)), 2);
            minion->QueueAction(new TCEntityActionUseItem(mItem, mDestObject), 2);
        }
        mDestObject->Release();
        mDestObject = nullptr;
        mCompleted = true;
        return true;
    }
    if (!CanDeliverTo(mItem, mDestObject)) {
        LoseObject();
        return true;
    }
    TVector3 point;
    // CanDeliverTo has just found this point, so the result needs no test.
    SlotPoint(mItem, mDestObject, point);
    if (minion->IsWithinRadius2D(point, 0.01f) && mItem->GetCarrier() == minion) {
        if (uint32_t animation = mDestObject->GetItemDeliveryAnimation()) {
            // The item leaves the minion's hands and takes on its position and orientation, so
            // that both play the same animation from the same place.
            minion->DropInventoryItem(mItem);
            mItem->SetPosOrient(minion->GetPosition(), minion->GetOrientation());
            minion->QueueAction(new TCEntityActionAnim(animation, 0), 2);
            mItem->PlayAnimation(animation, 2);
        }
        mUsingObject = true;
        return false;
    }
    if (!mItem->GetCarrier()) QueuePickUpThroughDepot(minion, mItem);
    int32_t slot = mDestObject->FindItemSlot(mItem->GetItemType());
    // If the approach cannot be queued, this returns true and ends the minion's work.
    return !minion->QueueApproachInteractionSlot(mDestObject, slot);
}

bool TMoveItemOrder::Process(TEntMinion* minion) {
    if (mTriedAlready) {
        mCompleted = true;
        return true;
    }
    if (!mItem) return true;
    if (mItem->GetCarrier() && mItem->GetCarrier() != minion) {
        // Someone else holds the item, so the minion looks again after a second instead of giving
        // up.
        minion->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 0);
        return false;
    }
    if (mDestRoomType != kNoDestRoomType && mDestTile) {
        // The tile must be free of everything but the flag this order set.
        mDestTile->mFlags &= ~kTileFlagItemDestination;
        bool free = IsTileFreeForItem(mDestTile);
        mDestTile->mFlags |= kTileFlagItemDestination;
        // A room destination can move to another tile, so a tile that is taken is dropped here and
        // ProcessToTile searches anew. A fixed tile has no such substitute.
        if (!free) SetDestTile(nullptr);
    }
    return mDestObject ? ProcessToObject(minion) : ProcessToTile(minion);
}

// --- Record ---

TError TMoveItemOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    out.SPrintf("Item=%u\n", mItem ? mItem->GetEntityID() : mItemID);
    out.SPrintf("TriedAlready=%s\n", mTriedAlready ? "true" : "false");
    if (mDestTile) {
        int index = GetWorldGrid().GetTileIndex(mDestTile);
        // The index runs along rows: with a width of 100, tile 305 is written as 5,3, column
        // first, as Load expects it.
        out.SPrintf("DestTile=%d,%d\n", index % GetWorldGrid().GetWidth(), index / GetWorldGrid().GetWidth());
    }
    if (mDestRoomType != kNoDestRoomType) out.SPrintf("DestRoomType=%d\n", mDestRoomType);
    if (mDestObject || mDestObjectID)
        out.SPrintf("DestObject=%u\n", mDestObject ? mDestObject->GetEntityID() : mDestObjectID);
    // These two keywords carry no value; their presence alone means true.
    if (mUsingObject) out.SPrintf("UsingObject\n");
    if (mCompleted) out.SPrintf("Completed\n");
    return result;
}

TError TMoveItemOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        // The result is the keyword's place in this list, so the list and the cases below must
        // change together.
        int key = MatchKeyword(&filter, 7, "Item", "TriedAlready", "DestTile", "DestRoomType", "DestObject",
                               "UsingObject", "Completed");
        if (key < 0) break;
        switch (key) {
        case 0: mItemID = ReadRecordUnsigned(); break;
        case 1: mTriedAlready = ReadRecordBool(); break;
        case 2: {
            int column = 0, row = 0;
            if (std::sscanf(KeywordValue().GetData(), "%d , %d", &column, &row) == 2)
                SetDestTile(GetWorldGrid().GetTile(column, row));
            else
                ReportKeywordError("a column and a row were expected");
            break;
        }
        case 3: ReadKeywordInteger(mDestRoomType); break;
        case 4: mDestObjectID = ReadRecordUnsigned(); break;
        case 5: mUsingObject = true; break;
        case 6: mCompleted = true; break;
        }
    }
    // A record that names no destination falls back to room type 1, as the order would otherwise
    // have nowhere to go.
    if (!mDestTile && !mDestObjectID && mDestRoomType == kNoDestRoomType) mDestRoomType = 1;
    return result;
}

bool TMoveItemOrder::IsHeldByItsItem() const { return mItem && mItem->GetStoreOrder() == this; }

TError TMoveItemOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    if (mItemID) mItem = dynamic_cast<TEntItem*>(FindEntity(mItemID));
    mItemID = 0;
    // The item is known only now, so a tile read by Load gets its ghost here.
    if (mDestTile && !mGhost) ShowGhost();
    if (mDestObjectID) {
        mDestObject = dynamic_cast<TEntObject*>(FindEntity(mDestObjectID));
        mDestObjectID = 0;
        if (mDestObject) {
            // Load kept just an ID, so the reference that the constructor takes is taken here. It
            // must come before LoseObject, which gives one back.
            mDestObject->AddRef();
            if (mDestObject->IsActive())
                mDestObject->ReserveItemPlace(mItem);
            else
                LoseObject();
        }
    }
    return result;
}
