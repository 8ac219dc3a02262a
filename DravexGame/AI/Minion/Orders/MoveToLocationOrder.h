#pragma once
// TMoveToLocationOrder: one minion walks to a point and leaves the order
// when it stands there; the order then cancels itself. Its creator assigns
// the minion; the manager only ranks and runs it.
//
// Record line after the base lines: "MoveToLocation=x,y,z".
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "TarnBase/Maths/Vector.h"

class TMoveToLocationOrder : public TMinionOrder {
public:
    explicit TMoveToLocationOrder(const TVector3& target);
    int32_t GetOrderType() const override { return 23; }
    TString GetName() const override { return "MoveToLocation"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_MOVETOLOCATIONORDER"); }
    int32_t GetPriority() override { return 5000; }
    int32_t GetAssignedPriority() override { return 5000; }
    float GetSuitability(TEntMinion*) override { return -1.0f; }
    int32_t GetRequiredMinions() override { return 0; }
    uint32_t GetPreparationFlags() const override { return kDefaultPreparationFlags | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;

    const TVector3& GetTarget() const { return mTarget; }

private:
    TVector3 mTarget;
};
