#pragma once
// TMoveObjectOrder (type 10): the player moved an object; a blueprint (status
// 7) stands at the new place with the source object as its move partner. A
// minion packs the source object into a crate, the source object takes the
// blueprint's place (still status 7, partnered with the crate), the minion
// carries the crate there and unpacks it. BuildState: 0 fetch, 3 walking to
// the source object, 5 packing, 1 crate fetched, 2 at the destination, 4
// unpacking queued.
//
// Record (after the order base's): "BuildObject=" (only when set),
// "BuildState=", "BuildPoint=x,y,z", "FailAfterCurrentActions=",
// "WaitingForBuildAreaToClear=", "TimeWaitStarted=" (always), "WaitStarted="
// (while waiting, when the age has a fraction of a millisecond).
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"

class TEntObject;

class TMoveObjectOrder : public TMinionOrder {
public:
    static constexpr uint32_t kHeldCrate = 10002;
    static constexpr uint32_t kPackedCrate = 10003;

    explicit TMoveObjectOrder(TEntObject* blueprint = nullptr) : mBuildObject(blueprint) {}

    int32_t GetOrderType() const override { return 10; }
    TString GetName() const override { return "Move Object"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_MOVEOBJECTORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 1000; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return 1; }
    uint32_t GetPreparationFlags() const override { return kDefaultPreparationFlags | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    TEntity* GetTargetEntity() const override;
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    // The object a packing visual shows: the source object while it still
    // stands, else the object being moved.
    TEntity* GetDisplayedObject() const;
    TEntObject* GetBuildObject() const { return mBuildObject; }
    int32_t GetBuildState() const { return mBuildState; }

private:
    // Where the partner is: a crate's position or its depot's entry point.
    TVector3 PartnerPosition(TEntity* partner) const;
    bool Fetch(TEntMinion* minion);
    void Pack(TEntMinion* minion);
    bool Deliver(TEntMinion* minion);

    int32_t mBuildState = 0;
    TVector3 mBuildPoint{0.0f, 0.0f, 0.0f};
    bool mFailAfterCurrentActions = false;
    TBuildAreaWait mWait;
    TEntObject* mBuildObject;
    uint32_t mBuildObjectID = 0; // between Load and PostLoad
};
