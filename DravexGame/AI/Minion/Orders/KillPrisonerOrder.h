#pragma once
// TKillPrisonerOrder (type 28): a minion executes a prisoner held in a
// holding cell. The minion arms itself with a long-range weapon that needs
// no ammunition (from an equipment storage when it has none), stands at the
// cell's guard point, aims and shoots; an immortal prisoner dodges instead.
//
// Record lines after the base's "Incapacitated": "PulledTrigger=true|false".
#include "DravexGame/AI/Minion/OrderBases.h"

class TEntHoldingCell;
class TEntItem;

class TKillPrisonerOrder : public TIncapacitatedCharacterOrder {
public:
    explicit TKillPrisonerOrder(TEntCharacter* prisoner = nullptr) : TIncapacitatedCharacterOrder(prisoner) {}

    int32_t GetOrderType() const override { return 28; }
    TString GetName() const override { return "Kill Prisoner"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_KILLPRISONERORDER"); }
    int32_t GetPriority() override { return 575; }
    int32_t GetAssignedPriority() override { return 1000; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return 1; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    void OnMinionUnassigned(TEntMinion* minion) override;
    bool CanBeReplaced(TEntCharacter*) override { return true; }
    bool AllowsRecovery(TEntCharacter*) const { return true; }

    bool HasPulledTrigger() const { return mPulledTrigger; }

    // A carried long-range weapon that needs no ammunition, or null.
    static TEntItem* FindUsableWeapon(const TEntCharacter* character);

private:
    TEntHoldingCell* FindCellOfPrisoner() const;
    bool ProcessBeforeShot(TEntMinion* minion);

    bool mPulledTrigger = false;
};
