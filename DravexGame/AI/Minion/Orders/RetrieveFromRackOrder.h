#pragma once
// TRetrieveFromRackOrder (type 42): takes a body bag off a freezer rack and
// hands it on to another object or to a grid tile. The rack makes one per
// retrieval, keeps it and lets it go once it is finished. The minion waits
// at the rack's UsingObject slot until the bag has slid to the entry point,
// takes it, steps onto the slot's tile and gives the bag its own Move Item
// order towards the destination.
//
// Record: "Rack", "DestObject", a bare "Complete", "DestTile=<column>,<row>",
// "RetrievedBag", then the base lines.
#include "DravexGame/AI/Minion/MinionOrder.h"

class TEntFreezerRack;
class TEntItem;
class TEntityElementClump;
class TEntObject;
class TGridTile;
class TVector3;

class TRetrieveFromRackOrder : public TMinionOrder {
public:
    TRetrieveFromRackOrder() = default;
    TRetrieveFromRackOrder(TEntFreezerRack* rack, TEntObject* destination);
    TRetrieveFromRackOrder(TEntFreezerRack* rack, TGridTile* destination);
    ~TRetrieveFromRackOrder() override;

    int32_t GetOrderType() const override { return 42; }
    TString GetName() const override { return "Retrieve From Rack"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_RETRIEVEFROMRACKORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 619; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return 1; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;

    // The bag was handed on and nobody works on the order any more, or the
    // order was cancelled.
    bool IsFinished() const { return (mComplete && GetAssignedCount() == 0) || IsDeleted(); }
    bool IsComplete() const { return mComplete; }
    TEntFreezerRack* GetRack() const { return mRack; }
    // The rack cancels its retrieve orders; one its rack does not list never would be.
    bool IsHeldByItsRack() const;
    TEntObject* GetDestObject() const { return mDestObject; }
    TGridTile* GetDestTile() const { return mDestTile; }
    TEntItem* GetRetrievedBag() const { return mRetrievedBag; }
    // The marker shown on the destination tile; null without one.
    TEntityElementClump* GetDropMarker() const { return mDropMarker; }

private:
    bool IsRackUsable() const;
    // The world position of the rack slot's hotspot.
    TVector3 SlotPoint(int32_t slot) const;
    bool HandOn(TEntMinion* minion, int32_t slot);
    void SetDestObject(TEntObject* object);
    void ShowDropMarker();

    TEntFreezerRack* mRack = nullptr;  // counted
    TEntObject* mDestObject = nullptr; // counted, a place reserved on it
    TGridTile* mDestTile = nullptr;
    bool mComplete = false;
    TEntItem* mRetrievedBag = nullptr;          // counted
    TEntityElementClump* mDropMarker = nullptr; // owned, not saved
    uint32_t mLoadedRackID = 0, mLoadedDestObjectID = 0, mLoadedBagID = 0;
};
