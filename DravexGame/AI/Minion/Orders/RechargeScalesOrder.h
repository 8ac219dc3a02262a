#pragma once
// The standing recharge orders: minions with a scale below 60 % (urgent:
// 33 %) of its maximum go and use an object slot that recharges it;
// henchmen stand still and rejuvenate on the spot.
#include "DravexGame/AI/Minion/MinionOrder.h"

class TEntHenchman;

class TRechargeScalesOrder : public TMinionOrder {
public:
    // Not urgent: threshold 0.6, priority 100; urgent: 0.33 and 1000.
    explicit TRechargeScalesOrder(bool urgent);
    int32_t GetOrderType() const override { return 14; }
    TString GetName() const override { return "Recharge Scales"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_RECHARGESCALESORDER"); }
    int32_t GetPriority() override { return mPriority; }
    int32_t GetAssignedPriority() override { return mAssignedPriority; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return kUnlimitedMinions; }
    bool Process(TEntMinion* minion) override;
    // Then the legacy "ReservedQuad" lines, read and ignored.
    TError Load(TAsciiInFilter& filter) override;
    // A henchman also starts with clean damage counters.
    void OnMinionAssigned(TEntMinion* minion) override;
    // A henchman also gives back the quad he held at his exit point.
    void OnMinionUnassigned(TEntMinion* minion) override;

    float GetThreshold() const { return mThreshold; }

private:
    bool ProcessMinion(TEntMinion* minion);
    bool ProcessHenchman(TEntHenchman* henchman);

    float mThreshold;
    int32_t mPriority;
    int32_t mAssignedPriority;
};

class TRechargeScalesUrgentOrder : public TRechargeScalesOrder {
public:
    TRechargeScalesUrgentOrder() : TRechargeScalesOrder(true) {}
    int32_t GetOrderType() const override { return 65; }
};

// The complaint animation of a low scale.
uint32_t GetScaleLowAnimation(int32_t scale);
