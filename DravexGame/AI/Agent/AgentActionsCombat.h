#pragma once
// The fighting actions: attacking a chosen minion, defending against an
// attacker and fleeing from a burning or exploding danger.
#include "DravexGame/AI/Agent/AgentAction.h"
#include "DravexGame/AI/Agent/AgentActionSupport.h"

class TEntCharacter;

// Whether the agent carries a weapon item.
bool IsAgentArmed(TEntAgent* agent);

class TAgentActionKillMinion : public TAgentActionOfType<9> {
public:
    TAgentActionKillMinion() : mVictim(ET_Character) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override;
    void GetTargetPosition(TVector3& out, TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mVictim.Resolve("Victim"); }
    // The evaluation of a chosen value without attacking force: the value
    // between 0.1 and 20, times 0.05.
    static float ScoreForValue(float value);

private:
    TAgentActionTarget mVictim;
};

class TAgentActionDefendYourself : public TAgentActionOfType<10> {
public:
    TAgentActionDefendYourself() : mVictim(ET_Character) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override { Finish(agent); }
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mVictim.Resolve("Victim"); }

private:
    TAgentActionTarget mVictim;
};

class TAgentActionEscapeRoom : public TAgentActionOfType<17> {
public:
    TAgentActionEscapeRoom() : mDangerObject(ET_BuildingBlock) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override { Finish(agent); }
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mDangerObject.Resolve("DangerObject"); }
    // The danger's weight against the agent's health.
    static float ScoreForDanger(float danger, float health);
    float GetDangerRange() const { return mDangerRange; }

private:
    TAgentActionTarget mDangerObject;
    float mDangerRange = 0.0f;
};
