#pragma once
// TBuildLargeSceneryOrder (type 1): brings the crates a large scenery needs.
// Each minion buys one crate through the purchase base, carries it to the
// structure's approach tile, steps onto the footprint and uses it there;
// the last crate waits for the footprint to clear (and gives up after 11
// seconds like the build object order). As many minions as crates are
// missing may work at once.
//
// Record (after the purchase base's): "BuildLargeScenery=" (only when set),
// "FailAfterCurrentActions=", "WaitingForBuildAreaToClear=" and, only while
// waiting, "TimeWaitStarted=" (milliseconds from now) and "WaitStarted=" (its
// age to the microsecond, when it has a fraction of a millisecond).
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"

class TEntLargeScenery;

class TBuildLargeSceneryOrder : public TPurchaseOrder {
public:
    explicit TBuildLargeSceneryOrder(TEntLargeScenery* scenery = nullptr);

    int32_t GetOrderType() const override { return 1; }
    TString GetName() const override { return "Build Large Scenery"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_BUILDLARGESCENERYORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 1000; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override;
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    TEntity* GetTargetEntity() const override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    TEntLargeScenery* GetBuildLargeScenery() const { return mBuildLargeScenery; }
    bool GetFailAfterCurrentActions() const { return mFailAfterCurrentActions; }
    void SetFailAfterCurrentActions(bool fail) { mFailAfterCurrentActions = fail; }
    bool IsWaitingForBuildAreaToClear() const { return mWait.mWaiting; }

private:
    bool DeliverCrate(TEntMinion* minion, TGridTile* approach);

    bool mFailAfterCurrentActions = false;
    TBuildAreaWait mWait;
    TEntLargeScenery* mBuildLargeScenery;
    uint32_t mBuildLargeSceneryID = 0; // between Load and PostLoad
};
