#pragma once
// Wind Walk (ability 10, order type 48): the player picks a walkable tile;
// the henchman fades out where he stands and fades in on that tile. Only
// the targeted-ability keys are saved: a loaded wind walk starts again.
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedAbility.h"

class TEntityFadeEffect;

class TWindWalkAbility : public TTargetedAbility {
public:
    static constexpr int32_t kAbility = 10;
    static constexpr float kMissingAnimSeconds = 3.0f;

    TWindWalkAbility() : TTargetedAbility(kTargetPosition, true) {}
    ~TWindWalkAbility() override;
    int32_t GetOrderType() const override { return 48; }
    TString GetName() const override { return "Wind Walk"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_WINDWALKABILITY"); }
    bool Process(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;
    void SetTargetPos(const TVector3& position) override;
    bool CanTargetPosition(const TVector3& position) override;
    // Then "WindWalkState=": a loaded walk goes on from its step.
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;

    int32_t GetWindWalkState() const { return mWindWalkState; }
    TEntityFadeEffect* GetFadeEffect() const { return mFadeEffect; }

private:
    void EndFade();
    int32_t mWindWalkState = 0;
    TEntityFadeEffect* mFadeEffect = nullptr; // counted
};

void RegisterWindWalkAbility();
