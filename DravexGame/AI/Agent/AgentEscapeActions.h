#pragma once
// The agent actions that get agents off the island or out of trouble:
// fleeing to the group's escape spawn point (on foot, through a depot or
// crawling out of the base), leaving the island, panicking, stepping off an
// impassable tile, and a tourist trapped inside the base.
#include "DravexGame/AI/Agent/AgentAction.h"
#include "DravexGame/Entities/EntityByID.h"

class TEntSpawn;

constexpr int32_t kAgentActionEscapeToSpawn = 13;
constexpr int32_t kAgentActionLeaveIsland = 23;
constexpr int32_t kAgentActionPanic = 24;
constexpr int32_t kAgentActionEscapeImpassable = 25;
constexpr int32_t kAgentActionTrapped = 32;
constexpr int32_t kAgentActionPanicRegardless = 42;

// Record: "Spawn" (entity ID) when set, "State="; "CalledChopper=true"
// restores the waiting state.
class TAgentActionEscapeToSpawn : public TAgentActionOfType<kAgentActionEscapeToSpawn> {
public:
    enum TState : int32_t { StateDecide, StateWalking, StateCrawling, StateWaiting, StateToDepot };

    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent*) override { mState = StateDecide; }
    void Finish(TEntAgent*) override {}
    bool IsFinished(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override;

    int32_t GetState() const { return mState; }
    // The spawn point while it stands. One destroyed on the way (its depot
    // burnt down) ends the action: the group books another and the next
    // evaluation takes that one.
    TEntSpawn* GetSpawn() const;

protected:
    bool CanReachSpawn(TEntAgent* agent, TEntSpawn* spawn) const;
    bool IsCrawlCase(TEntAgent* agent, TEntSpawn* spawn) const;
    void Decide(TEntAgent* agent, TEntSpawn* spawn);
    void Walking(TEntAgent* agent, TEntSpawn* spawn);

    int32_t mState = StateDecide;
    TEntityByID<TEntSpawn> mSpawn;
};

class TAgentActionLeaveIsland : public TAgentActionOfType<kAgentActionLeaveIsland, TAgentActionEscapeToSpawn> {
public:
    float Evaluate(TEntAgent* agent) override;
};

class TAgentActionPanic : public TAgentActionOfType<kAgentActionPanic> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override {}
    void Abort(TEntAgent*) override {}
    TString GetDisplayText(TEntAgent* agent) override;
};

class TAgentActionPanicRegardless : public TAgentActionOfType<kAgentActionPanicRegardless, TAgentActionPanic> {
public:
    float Evaluate(TEntAgent*) override { return 1.0f; }
};

class TAgentActionEscapeImpassable : public TAgentActionOfType<kAgentActionEscapeImpassable> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override {}
};

class TAgentActionTrapped : public TAgentActionOfType<kAgentActionTrapped> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override {}
    bool IsFinished(TEntAgent* agent) override;
};
