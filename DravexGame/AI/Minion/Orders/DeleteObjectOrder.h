#pragma once
// TDeleteObjectOrder (type 5): a minion packs an object marked for deletion
// into a crate, the player gets part of its price back, and the crate is
// thrown away with the object. DeleteState: 0 go to the object, 1 walking
// there, 2 packed, 3 thrown away.
//
// Record (after the order base's): "ObjectToDelete=" (only when set),
// "DeleteState=", "BuildPoint=x,y,z".
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "TarnBase/Maths/Vector.h"

class TEntObject;

template <class T>
class TCVar;
extern TCVar<int> DeletedObjectCashBackPercentage;

// The money paid back for an object of the cost at the percentage, cut
// toward zero.
int32_t DeletedObjectCashBack(int32_t cost, int32_t percentage);

class TDeleteObjectOrder : public TMinionOrder {
public:
    explicit TDeleteObjectOrder(TEntObject* object = nullptr);

    int32_t GetOrderType() const override { return 5; }
    TString GetName() const override { return "Delete Object"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_DELETEOBJECTORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 570; }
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

    int32_t GetDeleteState() const { return mDeleteState; }
    // Null once the object is gone.
    TEntObject* GetObjectToDelete() const;

private:
    // The object's destruction is scheduled once for the order's life.
    void ScheduleDestroy();

    int32_t mDeleteState = 0;
    TVector3 mBuildPoint{0.0f, 0.0f, 0.0f};
    uint32_t mObjectToDeleteID = 0; // by ID: the object may go before the order
    bool mDestroyScheduled = false;
};
