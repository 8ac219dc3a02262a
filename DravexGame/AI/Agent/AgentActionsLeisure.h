#pragma once
// The leisure actions of visitors: using the object the group came for,
// having fun with a remembered object, visiting a tourist attraction and
// photographing a posing fellow tourist.
#include "DravexGame/AI/Agent/AgentAction.h"
#include "DravexGame/AI/Agent/AgentActionSupport.h"

class TEntObject;
class TEntTouristAttraction;

// Uses the group's preferred object until a scale wears down.
class TAgentActionInteractWithObject : public TAgentActionOfType<36> {
public:
    TAgentActionInteractWithObject() : mObject(ET_Object) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    void Abort(TEntAgent*) override { mObject.Clear(); }
    TError Load(TAsciiInFilter& filter) override { return mObject.LoadKey(filter, "Object"); }
    TError Save(TAsciiOutFilter& out) override { return mObject.SaveKey(out, "Object"); }
    TError ResolveReferences() override { return mObject.Resolve("Object"); }
    TEntity* GetObject() const { return mObject.Get(); }

private:
    TAgentActionTarget mObject;
};

// Uses a remembered object for fun; its description then cools down for
// the agent.
class TAgentActionHaveFun : public TAgentActionOfType<21> {
public:
    TAgentActionHaveFun() : mFunObject(ET_Object) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override { return mFunObject.LoadKey(filter, "FunObject"); }
    TError Save(TAsciiOutFilter& out) override { return mFunObject.SaveKey(out, "FunObject"); }
    TError ResolveReferences() override { return mFunObject.Resolve("FunObject"); }
    TEntity* GetFunObject() const { return mFunObject.Get(); }

private:
    TAgentActionTarget mFunObject;
};

// Books a ride at the nearest tourist attraction and goes there.
class TAgentActionVisitAttraction : public TAgentActionOfType<29> {
public:
    TAgentActionVisitAttraction() : mAttraction(ET_TouristAttraction) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    // However the visit ends, a booking it still holds is given back: a
    // booking left behind counts toward the attraction's places for good.
    void Finish(TEntAgent* agent) override { Abort(agent); }
    void Abort(TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override { return mAttraction.LoadKey(filter, "Attraction"); }
    TError Save(TAsciiOutFilter& out) override { return mAttraction.SaveKey(out, "Attraction"); }
    TError ResolveReferences() override { return mAttraction.Resolve("Attraction"); }
    TEntTouristAttraction* GetAttraction() const;

private:
    // Booked for a ride or staying inside.
    bool IsVisiting(TEntAgent* agent) const;
    TAgentActionTarget mAttraction;
};

// Photographs a fellow tourist who poses for it.
class TAgentActionTakePictures : public TAgentActionOfType<30> {
public:
    TAgentActionTakePictures() : mModel(ET_Agent) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent*) override { mModel.Clear(); }
    void Abort(TEntAgent*) override { mModel.Clear(); }
    TError Load(TAsciiInFilter& filter) override { return mModel.LoadKey(filter, "Model"); }
    TError Save(TAsciiOutFilter& out) override { return mModel.SaveKey(out, "Model"); }
    TError ResolveReferences() override { return mModel.Resolve("Model"); }
    TEntity* GetModel() const { return mModel.Get(); }

private:
    TAgentActionTarget mModel;
};
