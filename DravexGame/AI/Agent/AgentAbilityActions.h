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
    using TAgentAction::TAgentAction;
    // Runs the common ending once the agent's queue is empty.
    bool IsFinished(TEntAgent* agent) override;
    int32_t Interrupt(TEntAgent* agent) override;

protected:
    bool IsAbilityReady(TEntAgent* agent) const;
    void Finish(TEntAgent* agent);
};

class TAgentActionPreternaturalSpeed : public TAgentActionSpecialAbility {
public:
    TAgentActionPreternaturalSpeed() : TAgentActionSpecialAbility(kAgentActionPreternaturalSpeed) {}
    // Ready and more than two attackers on it.
    float Evaluate(TEntAgent* agent) override;
};

class TAgentActionColdAssassin : public TAgentActionSpecialAbility {
public:
    TAgentActionColdAssassin() : TAgentActionSpecialAbility(kAgentActionColdAssassin) {}
    float Evaluate(TEntAgent* agent) override { return IsAbilityReady(agent) ? 1.0f : 0.0f; }
};

class TAgentActionRechargeScales : public TAgentAction {
public:
    static constexpr float kRecharge = 10.0f;

    TAgentActionRechargeScales() : TAgentAction(kAgentActionRechargeScales) {}
    // 1 minus the lowest scale fraction; 0 off the areas.
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
};
