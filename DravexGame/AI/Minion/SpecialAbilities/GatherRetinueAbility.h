#pragma once
// Gather Retinue (ability 5, order type 40): for one second the order
// recruits up to RetinueSize nearby minions of the kinds the henchman's
// description lists as followers; for 90 s they keep within
// RetinueFollowRadius of him. Record lines after the special-ability keys:
// "TimeToFinishOrder=" (whole milliseconds still to run), "GatherEnd" (the
// end of the recruiting as its age), "FollowEnd" (the end as its age, to the
// microsecond, when the milliseconds drop a fraction of one; read in their
// place).
#include "DravexGame/AI/Minion/OrderBases.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/General/Time.h"

extern TCVar<int> RetinueSize;
extern TCVar<float> RetinueGatherRadius;
extern TCVar<float> RetinueFollowRadius;

class TGatherRetinueAbility : public TSpecialAbilityOrder {
public:
    static constexpr int32_t kAbility = 5;
    static constexpr float kFollowSeconds = 90.0f;
    // The most points a follower draws before it stays where it is.
    static constexpr int kMaxPointTries = 32;

    static float GetGatherTime() { return 1.0f; }
    static float GetGatherRadius() { return RetinueGatherRadius; }

    TGatherRetinueAbility();
    int32_t GetOrderType() const override { return 40; }
    TString GetName() const override { return "GatherRetinue"; }
    TString GetStatusText(TEntMinion* minion) const override;
    int32_t GetPriority() override { return 1200; }
    int32_t GetAssignedPriority() override { return 1200; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override;
    uint32_t GetPreparationFlags() const override { return kDefaultPreparationFlags | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    void OnMinionAssigned(TEntMinion* minion) override;

    TTime GetTimeToFinishOrder() const { return mTimeToFinishOrder; }

private:
    void FollowOwner(TEntMinion* follower, const TEntMinion* owner);
    TTime mGatherEnd;
    TTime mTimeToFinishOrder;
};

void RegisterGatherRetinueAbility();
