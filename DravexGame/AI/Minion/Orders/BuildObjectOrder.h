#pragma once
// TBuildObjectOrder (type 2): a placed object waiting to be bought (status
// 8). The purchase base buys it and hands the minion its crate; the order
// then walks the minion beside the object, waits until nobody stands on the
// footprint, puts the crate down and unpacks it into the object (status 4).
// PurchaseState: 0 buying, 1 crate in hand, 2 at BuildPoint, 3 unpacking.
//
// Record (after the purchase base's): "BuildObject=" (only when set),
// "BuildPoint=x,y,z", "FailAfterCurrentActions=", "WaitingForBuildAreaToClear="
// and, only while waiting, "TimeWaitStarted=" (milliseconds from now) and
// "WaitStarted=" (its age to the microsecond, when it has a fraction of a
// millisecond).
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"

class TEntObject;

class TBuildObjectOrder : public TPurchaseOrder {
public:
    explicit TBuildObjectOrder(TEntObject* object = nullptr);

    int32_t GetOrderType() const override { return 2; }
    TString GetName() const override { return "Build Object"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_BUILDOBJECTORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 1000; }
    float GetSuitability(TEntMinion* minion) override;
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    TEntity* GetTargetEntity() const override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    TEntObject* GetBuildObject() const { return mBuildObject; }
    bool GetFailAfterCurrentActions() const { return mFailAfterCurrentActions; }
    bool IsWaitingForBuildAreaToClear() const { return mWait.mWaiting; }
    const TVector3& GetBuildPoint() const { return mBuildPoint; }

private:
    bool WalkToBuildPoint(TEntMinion* minion);
    bool Unpack(TEntMinion* minion);

    TVector3 mBuildPoint{0.0f, 0.0f, 0.0f};
    bool mFailAfterCurrentActions = false;
    TBuildAreaWait mWait;
    TEntObject* mBuildObject;
    uint32_t mBuildObjectID = 0; // between Load and PostLoad
};
