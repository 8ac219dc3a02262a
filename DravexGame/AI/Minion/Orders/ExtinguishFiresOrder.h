#pragma once
// TExtinguishFiresOrder (type 30): each fire safety locker owns one. A Valet
// fetches the locker's extinguisher, puts out the burning objects it can
// reach nearest first, and brings the extinguisher back. The priority is
// 1275 while a burning object can be reached or while the extinguisher lies
// outside the locker, none otherwise. A fire being fought is flagged on its
// object so that no other extinguisher goes for it.
//
// Record after the base block: "FireSafetyLocker=<id>", "CurrentTarget=<id>"
// (each only when set), "ExtinguishPoint=x,y,z".
#include "DravexGame/AI/Minion/OrderBases.h"
#include "TarnBase/Maths/Vector.h"

class TEntBuildingBlock;
class TEntFireSafetyLocker;
class TEntObject;

class TExtinguishFiresOrder : public TMinionOrder {
public:
    static constexpr int32_t kPriority = 1275;
    static constexpr int32_t kValet = 2;

    TExtinguishFiresOrder() = default;
    explicit TExtinguishFiresOrder(TEntFireSafetyLocker* locker);
    ~TExtinguishFiresOrder() override;

    int32_t GetOrderType() const override { return 30; }
    TString GetName() const override { return "Extinguish Fires"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_EXTINGUISHFIRESORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return kPriority; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return 1; }
    uint32_t GetPreparationFlags() const override { return kPreparePassive | kPrepareDropItems | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    // Whether the order is the locker's of the ID (a loaded order before its
    // post-load step by the ID it was read with).
    bool Serves(uint32_t lockerID) const;
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    // Whether a burning object nobody fights offers a work tile reachable
    // from the fire source point.
    bool IsFireReachable(int accessLevel) const;
    // The nearest such object to the minion; its work tile centre becomes
    // the extinguish point.
    TEntObject* FindNearestFire(TEntMinion* minion);
    // The extinguisher's position while it is out, else the locker's.
    TVector3 GetFireSourcePoint() const;

    TEntFireSafetyLocker* GetFireSafetyLocker() const { return mFireSafetyLocker; }
    TEntBuildingBlock* GetCurrentTarget() const { return mCurrentTarget; }
    const TVector3& GetExtinguishPoint() const { return mExtinguishPoint; }

private:
    void SetCurrentTarget(TEntBuildingBlock* target);
    // Where a minion takes or returns the extinguisher, and the way it faces.
    void GetLockerSpot(TVector3& point, TVector3& direction) const;
    bool WithExtinguisher(TEntMinion* minion);
    bool WithoutExtinguisher(TEntMinion* minion);

    TEntFireSafetyLocker* mFireSafetyLocker = nullptr; // counted
    TEntBuildingBlock* mCurrentTarget = nullptr;       // counted
    uint32_t mFireSafetyLockerID = 0;                  // between Load and PostLoad
    uint32_t mCurrentTargetID = 0;
    TVector3 mExtinguishPoint{0.0f, 0.0f, 0.0f};
};
