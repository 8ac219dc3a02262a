#pragma once
// TRetrieveFromRackOrder (type 42): takes a body bag off a freezer rack and
// hands it on to another object or to a grid tile. The rack makes one per
// retrieval, keeps it and lets it go once it is finished.
#include "DravexGame/AI/Minion/MinionOrder.h"

class TEntFreezerRack;
class TEntObject;
class TGridTile;

class TRetrieveFromRackOrder : public TMinionOrder {
public:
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

    // The bag was handed on, or the order was cancelled.
    bool IsFinished() const { return mComplete || IsDeleted(); }
    bool IsComplete() const { return mComplete; }
    TEntFreezerRack* GetRack() const { return mRack; }
    TEntObject* GetDestObject() const { return mDestObject; }
    TGridTile* GetDestTile() const { return mDestTile; }

private:
    TEntFreezerRack* mRack = nullptr;  // counted
    TEntObject* mDestObject = nullptr; // counted, a place reserved on it
    TGridTile* mDestTile = nullptr;
    bool mComplete = false;
};
