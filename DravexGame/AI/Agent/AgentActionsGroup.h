#pragma once
// The actions that keep an agent group together or reshape it: keeping to
// the place behind the leader, the leader waiting for stragglers, a follower
// waiting for a slow leader, tailing a remembered character, merging with a
// friendly group, splitting off the members cut off from the leader, and
// dancing after a dancing henchman.
#include "DravexGame/AI/Agent/AgentAction.h"
#include "DravexGame/AI/Agent/AgentActionSupport.h"

class TEntAgentGroup;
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

class TAgentActionFollowCharacter : public TAgentActionOfType<14> {
public:
    TAgentActionFollowCharacter() : mFollowChar(ET_Character) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override { Finish(agent); }
    TError Load(TAsciiInFilter& filter) override { return mFollowChar.LoadKey(filter, "FollowChar"); }
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mFollowChar.Resolve("FollowChar"); }

private:
    TAgentActionTarget mFollowChar;
};

class TAgentActionJoinForces : public TAgentActionOfType<19> {
public:
    TAgentActionJoinForces() : mGroup(ET_AgentGroup) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override { mGroup.Clear(); }
    bool IsFinished(TEntAgent*) override { return true; }
    TError Load(TAsciiInFilter& filter) override { return mGroup.LoadKey(filter, "Group"); }
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mGroup.Resolve("Group"); }

private:
    TAgentActionTarget mGroup;
};

class TAgentActionSplitForces : public TAgentActionOfType<38> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override {}
    bool IsFinished(TEntAgent*) override { return true; }
};

class TAgentActionFollowHenchman : public TAgentActionOfType<40> {
public:
    TAgentActionFollowHenchman() : mHenchman(ET_Henchman) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override { Finish(agent); }
    TError Load(TAsciiInFilter& filter) override { return mHenchman.LoadKey(filter, "Henchman"); }
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mHenchman.Resolve("Henchman"); }

private:
    TAgentActionTarget mHenchman;
};

// Moves the members, from the last on, out of one group into another.
void MoveAgentsToGroup(const std::vector<TEntAgent*>& members, TEntAgentGroup* from, TEntAgentGroup* to);
