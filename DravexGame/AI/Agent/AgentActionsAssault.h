#pragma once
// The assault actions: shooting an object that blocks the way or is worth an
// assault, shooting the leader's static target, turning on other agents,
// stabbing a minion from behind, carrying off a downed comrade and picking
// the lock of a holding cell that holds one.
#include "DravexGame/AI/Agent/AgentAction.h"
#include "DravexGame/AI/Agent/AgentActionSupport.h"

class TAgentActionRemoveBlockage : public TAgentActionOfType<34> {
public:
    enum StateValue : int32_t { kAttack = 0, kStandDown, kDone };
    TAgentActionRemoveBlockage() : mBlockage(ET_BuildingBlock) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    // Interrupted, it undoes what Start set: the target and the run.
    void Abort(TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mBlockage.Resolve("Blockage"); }
    int32_t GetState() const { return mState; }
    TEntity* GetBlockage() const { return mBlockage.Get(); }
    // A rating worth an assault as an evaluation: capped at 200, halved
    // unless the target is a sentry gun.
    static float ScoreForRating(float rating, bool sentryGun);

protected:
    TAgentActionTarget mBlockage;
    int32_t mState = kAttack;
};

class TAgentActionDestroyObject : public TAgentActionOfType<50, TAgentActionRemoveBlockage> {
public:
    float Evaluate(TEntAgent* agent) override;
};

class TAgentActionDestroyStaticTarget : public TAgentActionOfType<39> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    // Interrupted, it undoes what Start set: the target and the run.
    void Abort(TEntAgent* agent) override;
};

class TAgentActionAttackFriends : public TAgentActionOfType<41> {
public:
    TAgentActionAttackFriends() : mFriend(ET_Character) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override { Finish(agent); }
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mFriend.Resolve("Friend"); }

private:
    TAgentActionTarget mFriend;
};

class TAgentActionAssassinate : public TAgentActionOfType<49> {
public:
    TAgentActionAssassinate() : mVictim(ET_Character) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mVictim.Resolve("Victim"); }

private:
    TAgentActionTarget mVictim;
};

class TAgentActionRescueComrade : public TAgentActionOfType<20> {
public:
    TAgentActionRescueComrade() : mComrade(ET_Character) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override { Finish(agent); }
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mComrade.Resolve("Comrade"); }

private:
    TAgentActionTarget mComrade;
};

class TAgentActionFreePrisoner : public TAgentActionOfType<18> {
public:
    TAgentActionFreePrisoner() : mCell(ET_HoldingCell) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override { mCell.Clear(); }
    bool IsFinished(TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mCell.Resolve("Cell"); }
    bool HasPickedLock() const { return mPickedLock; }

private:
    TAgentActionTarget mCell;
    bool mPickedLock = false;
};
