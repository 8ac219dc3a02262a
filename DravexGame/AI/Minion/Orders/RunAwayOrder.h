#pragma once
// TRunAwayOrder (type 21): a minion flees once from a threat (a character,
// or a building block such as a gun or a trap), to a tile of the reachable
// area nearest the threat beyond 25 units (the farthest when none is), and
// is then given back to the manager.
#include "DravexGame/AI/Minion/OrderBases.h"

class TRunAwayOrder : public TTargetCharacterOrder {
public:
    static constexpr float kFleeDistance = 25.0f;

    explicit TRunAwayOrder(TEntity* threat);

    int32_t GetOrderType() const override { return kOrderRunAway; }
    TString GetName() const override { return "Run Away"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_RUNAWAYORDER"); }
    int32_t GetPriority() override { return 1400; }
    int32_t GetAssignedPriority() override { return 1400; }
    uint32_t GetPreparationFlags() const override { return kPrepareNotAttacking | kPrepareDropItems | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    bool EndsInteractionOnAssign() const override { return true; }

    bool HasRunAway() const { return mAlreadyRunAway; }

private:
    bool mAlreadyRunAway = false;
};
