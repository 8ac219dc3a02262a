#pragma once
// TMoveItemOrder (type 17): one minion carries one item to a free tile in a
// room of a room type, to a given tile, or into an object that takes items.
// The destination tile carries the destination flag while the order holds
// it, so two orders never choose the same tile.
//
// Record lines after the base: "Item", "TriedAlready", "DestTile" (column,
// row), "DestRoomType" (when not 30), "DestObject", and the bare lines
// "UsingObject" and "Completed".
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntItem;
class TEntityElementClump;
class TEntObject;
class TGridTile;

class TEntityDescription;
class TQuaternion;

// A description's model in the greenprint look of a valid place, at a point
// with an orientation, in the level's scene; null when the description has
// no model. RemoveGreenprintMarker takes it out of the scene, deletes it
// and clears the pointer.
TEntityElementClump* ShowGreenprintMarker(TEntityDescription* description, const TQuaternion& orientation,
                                          const TVector3& at);
void RemoveGreenprintMarker(TEntityElementClump*& marker);

// A tile some order means to put an item on.
constexpr uint32_t kTileFlagItemDestination = 0x8000000;
// DestRoomType of an order that looks for no room.
constexpr int32_t kNoDestRoomType = 30;

class TMoveItemOrder : public TMinionOrder {
public:
    TMoveItemOrder() = default;
    TMoveItemOrder(TEntItem* item, int32_t roomType);
    TMoveItemOrder(TEntItem* item, TGridTile* tile);
    TMoveItemOrder(TEntItem* item, TEntObject* object);
    ~TMoveItemOrder() override;

    // A cancelled order gives the destination's place back and forgets the
    // item: the item cancels its orders as it is destroyed, and nothing may
    // read it after.
    void Cancel() override;
    int32_t GetOrderType() const override { return 17; }
    TString GetName() const override { return "Move Item"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_MOVEITEMORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 1000; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return 1; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    TEntity* GetTargetEntity() const override;
    bool ShouldDropItem(TEntItem* item) override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    virtual bool IsAtDestination();
    virtual bool IsItemFree();
    virtual bool CompletesWhenObjectLost() { return true; }

    // True when a destination tile is set, after looking for one by room type.
    bool FindDestination();
    static bool CanDeliverTo(TEntItem* item, TEntObject* object);
    static bool CanDeliverToSlot(TEntItem* item, TEntObject* object);
    static bool IsTileFreeForItem(TGridTile* tile);
    static TGridTile* FindDestTile(const TVector3& position, int32_t roomType, int accessLevel);
    // The item's position, or the entry point of the depot it lies in.
    TVector3 ItemPosition() const;

    TEntItem* GetItem() const { return mItem; }
    // The item cancels its store order; one its item does not hold never would be.
    bool IsHeldByItsItem() const;
    TGridTile* GetDestTile() const { return mDestTile; }
    TEntityElementClump* GetGhost() const { return mGhost; }
    TEntObject* GetDestObject() const { return mDestObject; }
    int32_t GetDestRoomType() const { return mDestRoomType; }
    bool IsCompleted() const { return mCompleted; }
    bool HasTriedAlready() const { return mTriedAlready; }

protected:
    void SetDestTile(TGridTile* tile);
    void ShowGhost();
    void RemoveGhost();
    void LoseObject();
    bool ProcessToTile(TEntMinion* minion);
    bool ProcessToObject(TEntMinion* minion);

    TEntItem* mItem = nullptr;
    uint32_t mItemID = 0;
    TGridTile* mDestTile = nullptr;
    // The item's model at the destination tile while the order holds it.
    TEntityElementClump* mGhost = nullptr; // owned
    TEntObject* mDestObject = nullptr;     // counted
    uint32_t mDestObjectID = 0;
    int32_t mDestRoomType = kNoDestRoomType;
    bool mTriedAlready = false;
    bool mCompleted = false;
    bool mUsingObject = false;
};
