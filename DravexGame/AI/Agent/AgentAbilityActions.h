#pragma once
// The super agent's ability actions and the rest that recharges any agent's
// scales. An ability action, when it finishes, gives the super agent the
// effect of its type and restarts the ability's cool-down; interrupted, it
// only restarts the cool-down.
#include "DravexGame/AI/Agent/AgentAction.h"
#include "DravexGame/AI/Agent/AgentActionSupport.h"

#include <vector>

class TEntCharacter;

constexpr int32_t kAgentActionBaseMayhem = 43;
constexpr int32_t kAgentActionFeminineWiles = 44;
constexpr int32_t kAgentActionSuppressionFire = 45;
constexpr int32_t kAgentActionPreternaturalSpeed = 46;
constexpr int32_t kAgentActionColdAssassin = 47;
constexpr int32_t kAgentActionRechargeScales = 48;

class TAgentActionSpecialAbility : public TAgentAction {
public:
    bool IsSpecialAbility() const override { return true; }
    void Start(TEntAgent*) override {}
    // The common ending: the effect of the type starts and the cool-down
    // restarts.
    void Finish(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override;

protected:
    static bool IsAbilityReady(TEntAgent* agent);
};

// Opens a hatch in the floor of an indoor room and sets the base in uproar
// (the BaseMayhem effect). Record: "Hatch=" while it is open, "State=".
class TAgentActionBaseMayhem : public TAgentActionOfType<kAgentActionBaseMayhem, TAgentActionSpecialAbility> {
public:
    static constexpr uint32_t kHatchDescription = 2103;
    enum TState : int32_t { StateTurn, StateOpenHatch, StateAnimating, StateCloseHatch };

    // Ready, on an open tile that is no door, inside an indoor room.
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent*) override { mState = StateTurn; }
    bool IsFinished(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mHatch.Resolve("Hatch"); }

    int32_t GetState() const { return mState; }
    TEntity* GetHatch() const { return mHatch.Get(); }

private:
    void CloseHatch();

    TAgentActionTarget mHatch{ET_Entity};
    int32_t mState = StateTurn;
};

// Charms a plain minion close by until its loyalty is gone and it deserts.
// Gives no effect. Record: "Target=" while charming, "State=".
class TAgentActionFeminineWiles : public TAgentActionOfType<kAgentActionFeminineWiles, TAgentActionSpecialAbility> {
public:
    static constexpr float kReach = 5.0f;
    enum TState : int32_t { StateApproach, StateCharm, StateCharming, StateDone };

    // Ready and a minion to charm.
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mTarget.Resolve("Target"); }

    int32_t GetState() const { return mState; }
    TEntCharacter* GetTarget() const;
    // The first minion within reach that is exactly a minion (no henchman),
    // conscious, acting on its own and with a free place beside it.
    static TEntCharacter* FindTarget(TEntAgent* agent);

private:
    // The attractor off the agent, the target's behaviour back on.
    void Release(TEntAgent* agent);

    TAgentActionTarget mTarget{ET_Minion};
    int32_t mState = StateDone;
};

// Bursts of fire towards the side with the most attackers while enough of
// them keep attacking. Gives no effect.
class TAgentActionSuppressionFire : public TAgentActionOfType<kAgentActionSuppressionFire, TAgentActionSpecialAbility> {
public:
    static constexpr float kRadius = 30.0f;
    static constexpr float kDamage = 10.0f;

    // Ready and at least three attackers within the radius.
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;

    // The side of the agent's facing (0 ahead, 1 behind, 2 left, 3 right)
    // with the most attackers within the radius, the first on ties.
    static int32_t BusiestSide(TEntAgent* agent);

private:
    static void QueueBurst(TEntAgent* agent);
};

class TAgentActionPreternaturalSpeed
    : public TAgentActionOfType<kAgentActionPreternaturalSpeed, TAgentActionSpecialAbility> {
public:
    // Ready and more than two attackers on it.
    float Evaluate(TEntAgent* agent) override;
};

class TAgentActionColdAssassin : public TAgentActionOfType<kAgentActionColdAssassin, TAgentActionSpecialAbility> {
public:
    float Evaluate(TEntAgent* agent) override { return IsAbilityReady(agent) ? 1.0f : 0.0f; }
};

class TAgentActionRechargeScales : public TAgentActionOfType<kAgentActionRechargeScales> {
public:
    static constexpr float kRecharge = 10.0f;

    // 1 minus the lowest scale fraction; 0 off the areas.
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
};
