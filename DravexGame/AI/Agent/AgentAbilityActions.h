#pragma once
// The super agent's ability actions and the rest that recharges any agent's
// scales. An ability action, when it finishes, gives the super agent the
// effect of its type and restarts the ability's cool-down; interrupted, it
// only restarts the cool-down.
#include "DravexGame/AI/Agent/AgentAction.h"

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
