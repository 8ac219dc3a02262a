#pragma once
// TMoveObjectToDepotOrder: one minion packs a placed object into a crate
// (or takes the crate it is already packed in) and carries the crate into
// a depot. The island transfer makes one for every object that leaves the
// island and asks IsDelivered until the crate is in.
//
// States: 0 start (walk to the object, or pick the crate up), 2 at the
// object (packing), 3 crate made (object removed), 1 crate in hand,
// 4 going into the depot, 5 the object vanished.
//
// Record lines after the base lines: "Object=<id>", "Crate=<id>" (when
// set), "Depot=<id>", "State=<n>", "Point=x,y,z".
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Entities/EntityByID.h"
#include "TarnBase/Maths/Vector.h"

constexpr int32_t kPriorityMoveObjectToDepot = INT32_MAX - 2;

class TMoveObjectToDepotOrder : public TMinionOrder {
public:
    TMoveObjectToDepotOrder(TEntity* object, TEntity* depot);
    TMoveObjectToDepotOrder(TEntity* crate, TEntity* object, TEntity* depot);
    ~TMoveObjectToDepotOrder() override;

    int32_t GetOrderType() const override { return 43; }
    TString GetName() const override { return "Move Object To Depot"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_MOVEOBJECTORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return kPriorityMoveObjectToDepot + 1; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return 1; }
    uint32_t GetPreparationFlags() const override { return kDefaultPreparationFlags | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnMinionAssigned(TEntMinion* minion) override;

    bool IsDelivered() const;
    int32_t GetState() const { return mState; }
    TEntity* GetObject() const { return mObject; }
    TEntity* GetCrate() const { return mCrate; }
    // The depot while it stands; once it has burnt down there is none, and
    // the order waits at the lowest priority.
    TEntity* GetDepot() const { return mDepot.Get(); }

private:
    // The depot's "pos_dummy_spawn" hotspot, where crates are delivered.
    TVector3 ServicePoint() const;
    void MakeCrate(TEntMinion* minion);
    static void Hold(TEntity*& slot, TEntity* entity);

    int32_t mState = 0;
    TVector3 mPoint{0.0f, 0.0f, 0.0f};
    TEntity* mObject = nullptr; // counted
    TEntityByID<TEntity> mDepot;
    TEntity* mCrate = nullptr;       // counted
    uint32_t mLoadedIDs[2] = {0, 0}; // object, crate; between Load and PostLoad
};
