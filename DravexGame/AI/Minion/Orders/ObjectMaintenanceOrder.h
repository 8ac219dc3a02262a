#pragma once
// TObjectMaintenanceOrder (type 31): a technician walks to a damaged object
// and repeats a toolbox animation; each repetition adds Health to the object
// over the animation's length (TRepairContineously) and costs the
// technician Smarts when it ends. The object keeps at most one such order.
//
// Record (after the order base's): "ObjectToMaintain=" (only when set),
// "MaintenanceState=", "BuildPoint=x,y,z".
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/System/GameTask.h"
#include "TarnBase/Maths/Vector.h"

class TEntBuildingBlock;
class TEntObject;

template <class T>
class TCVar;
extern TCVar<float> Repair_MinSmartsPercent;
extern TCVar<float> Repair_HealthIncrease;
extern TCVar<float> Repair_SmartsDrain;

class TObjectMaintenanceOrder : public TMinionOrder {
public:
    static constexpr uint32_t kDoubleRepairDescription = 13111;

    explicit TObjectMaintenanceOrder(TEntObject* object = nullptr);
    ~TObjectMaintenanceOrder() override;

    int32_t GetOrderType() const override { return 31; }
    TString GetName() const override { return "Object Maintenance"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_OBJECTMAINTENANCEORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 700; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return 1; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnMinionAssigned(TEntMinion* minion) override;

    int32_t GetMaintenanceState() const { return mMaintenanceState; }
    TEntObject* GetObjectToMaintain() const { return mObjectToMaintain; }

private:
    // A repetition: the toolbox animation and the Health it brings.
    bool StartRepetition(TEntMinion* minion);

    int32_t mMaintenanceState = 0;
    TVector3 mBuildPoint{0.0f, 0.0f, 0.0f};
    void SetObject(TEntObject* object);

    // Counted: a deleted order is still saved, and the object may be gone.
    TEntObject* mObjectToMaintain = nullptr;
    uint32_t mObjectID = 0; // between Load and PostLoad
};

// Whether the minion's Smarts are high enough to maintain objects.
bool HasSmartsToRepair(TEntMinion* minion);

// Adds an amount of Health to an object evenly over a duration; destroyed
// early, it adds what is left at once. It ends with its object. A repair
// under way is saved with the level as parameter text ("TRepairContineously:
// m_uObjectID=...") and re-bound to its object by ID after loading.
class TRepairContineously : public TGameTask, public TDynamicSerialise {
    DECLARE_CLASS_ID(TRepairContineously)

public:
    TRepairContineously() = default;
    void Start(TEntBuildingBlock* object, float duration, float amount);
    void Process() override;

    float GetTimeLeft() const { return mTimeLeft; }
    float GetRate() const { return mRate; }
    TEntBuildingBlock* GetObject() const { return mObject; }

protected:
    ~TRepairContineously() override;
    void RegisterParameters() override;
    // A loaded repair whose object is gone ends.
    void ParametersUpdated() override;

private:
    void SetObject(TEntBuildingBlock* object);

    float mTimeLeft = 0.0f;
    float mRate = 0.0f;
    TEntBuildingBlock* mObject = nullptr; // counted
    uint32_t m_uObjectID = 0;
};
