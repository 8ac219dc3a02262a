#pragma once
// Three standing orders that keep minions plausible when nothing better is
// to do or when they are stuck: Wander (type 36) sends a share of the idle
// minions strolling through the rooms they can reach; Panic (39) makes
// minions that cannot reach any depot panic; EscapeDepot (63) walks minions
// out of a depot's solid footprint. All use the base record.
#include "DravexGame/AI/Minion/MinionOrder.h"

class TWanderOrder : public TMinionOrder {
public:
    TWanderOrder() = default;
    int32_t GetOrderType() const override { return 36; }
    TString GetName() const override { return "Wander"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_PATROLORDER1"); }
    int32_t GetPriority() override { return 50; }
    int32_t GetAssignedPriority() override { return 75; }
    float GetSuitability(TEntMinion* minion) override;
    // 30 % of the minions that are not Mercenaries, Guards or Marksmen.
    int32_t GetRequiredMinions() override;
    bool Process(TEntMinion* minion) override;
};

class TPanicOrder : public TMinionOrder {
public:
    static constexpr uint32_t kPanicMoveFlag = 0x40;

    TPanicOrder() = default;
    int32_t GetOrderType() const override { return 39; }
    TString GetName() const override { return "Panic"; }
    TString GetStatusText(TEntMinion*) const override;
    int32_t GetPriority() override { return 150; }
    int32_t GetAssignedPriority() override { return 150; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return kUnlimitedMinions; }
    bool Process(TEntMinion* minion) override;
    int32_t GetDrainedAttribute() const override { return 1; }
    float GetDrainRate() const override { return 0.0f; }
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;
};

class TEscapeDepotOrder : public TMinionOrder {
public:
    TEscapeDepotOrder() = default;
    int32_t GetOrderType() const override { return 63; }
    TString GetName() const override { return "EscapeDepot"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_PATROLORDER1"); }
    int32_t GetPriority() override { return 52; }
    int32_t GetAssignedPriority() override { return kPrioritySpecialAbility; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return kUnlimitedMinions; }
    bool Process(TEntMinion* minion) override;
};

// Whether no depot can be reached from where the minion stands.
bool IsMinionTrapped(TEntMinion* minion);
// The depot whose solid footprint the minion stands in, or null.
TEntity* FindDepotUnderMinion(TEntMinion* minion);
// The area the minion stands in (or next to, within 2 tiles), or null.
class TGridArea;
TGridArea* FindStandingArea(TEntMinion* minion);
