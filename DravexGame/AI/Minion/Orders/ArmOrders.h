#pragma once
// The standing arm and disarm orders: at amber or red alert minions of the
// fighting classes fetch their weapons from the weapon racks; back at green
// they put them back.
#include "DravexGame/AI/Minion/MinionOrder.h"

class TArmOrder : public TMinionOrder {
public:
    int32_t GetOrderType() const override { return 0; }
    TString GetName() const override { return "Arm"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_ARMORDER"); }
    // 1100 at amber or red alert of the local player, else none.
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return GetPriority(); }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return kUnlimitedMinions; }
    bool Process(TEntMinion* minion) override;
};

class TDisarmOrder : public TMinionOrder {
public:
    int32_t GetOrderType() const override { return 8; }
    TString GetName() const override { return "Disarm"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_DISARMORDER"); }
    // 500 (800 to keep a minion) at green alert of the local player, else none.
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override;
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return kUnlimitedMinions; }
    uint32_t GetPreparationFlags() const override { return kPrepareNotAttacking | kPrepareDropItems; }
    bool Process(TEntMinion* minion) override;
};

// The local player's alert status, -1 without a local player.
int32_t GetLocalAlertStatus();
