#pragma once
// TDesertionOrder (type 7): the standing order that walks minions who want
// to leave (disloyal ones, or those told to desert) to the nearest depot,
// where they vanish. Its priority sits above every ordinary order, so a
// deserter drops whatever it was doing. While assigned a deserter may pass
// doors of access level 2 and shows on the minimap at every step.
//
// Record: the base block only; the "TimeLastChecked" and "NumFramesToCheck"
// keys of older saves are passed over.
#include "DravexGame/AI/Minion/OrderBases.h"

class TDesertionOrder : public TMinionOrder {
public:
    static constexpr int32_t kPriority = 3000;
    static constexpr int32_t kDeserterAccessLevel = 2;
    static constexpr int32_t kBlipKind = 4;

    int32_t GetOrderType() const override { return kOrderDesertion; }
    TString GetName() const override { return "Desertion"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_DESERTIONORDER"); }
    int32_t GetPriority() override { return kPriority; }
    int32_t GetAssignedPriority() override { return kPriority; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return kUnlimitedMinions; }
    uint32_t GetPreparationFlags() const override { return kPreparePassive | kPrepareDropItems | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;
};
