#pragma once
// The actions that keep an agent group together: keeping to the place
// behind the leader, the leader waiting for stragglers and a follower
// waiting for a slow leader.
#include "DravexGame/AI/Agent/AgentAction.h"

class TGridTile;

class TAgentActionFollowLeader : public TAgentActionOfType<15> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override {}
    bool IsFinished(TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    // 1 beyond 10 units, falling to 0 at the position.
    static float ScoreForDistanceSquared(float squared);
    const TVector3& GetPosition() const { return mPosition; }

private:
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
};

// A tourist following its guide: the same behaviour.
class TAgentActionTouristFollowLeader : public TAgentActionOfType<52, TAgentActionFollowLeader> {};

// Takes a free quad where the agent stands (walking to one when the quad
// under it is taken), then waits two seconds.
void QueueWaitInPlace(TEntAgent* agent);

class TAgentActionWaitForGroup : public TAgentActionOfType<16> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override {}
    void Abort(TEntAgent*) override {}
};

class TAgentActionWaitForLeader : public TAgentActionOfType<27> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override { QueueWaitInPlace(agent); }
    void Finish(TEntAgent*) override {}
    void Abort(TEntAgent*) override {}
    // The agent's and the leader's remaining travel times.
    static float ScoreForTravel(float agentSeconds, float leaderSeconds);
};
