#pragma once
// The object actions: investigating (photographing) an object of the base,
// stealing an object, an item or money into a swag bag, and sabotaging an
// object.
#include "DravexGame/AI/Agent/AgentAction.h"
#include "DravexGame/AI/Agent/AgentActionSupport.h"

struct AgentObjectEntry;
class TEntity;

// The agent's ChooseBestObject for the mode (the purpose's number): the
// remembered object within the radius of the entity type that the group has
// not investigated, that the mode can use and that rates highest for the
// modifiers (999.9 for a description the group came for); null when none
// rates above 0.
AgentObjectEntry* FindBestAgentObject(TEntAgent* agent, float radius, const float* modifiers, int32_t entityType,
                                      float* rating, int32_t mode);
// The evaluation of the best remembered object of the entity type for the
// purpose (its threshold applies unless the group came for it); the object
// is given. 0 without one.
float EvaluateObjectForPurpose(TEntAgent* agent, int32_t purpose, const float* modifiers, int32_t entityType,
                               TEntity** object);
// Takes the money of the strong room under a gold stack, up to the most the
// agent may steal, out of the room; the amount taken.
int32_t TakeCashUnderGoldStack(TEntity* goldStack, int32_t maxCash);

// What stealing and investigating share: walk to the object's access point
// and act there, cancelled when the object goes or is taken away.
class TAgentActionAtObject : public TAgentAction {
public:
    TAgentActionAtObject() : mObject(ET_BuildingBlock) {}
    void Abort(TEntAgent*) override { mObject.Clear(); }
    bool IsFinished(TEntAgent* agent) override;
    void GetTargetPosition(TVector3& out, TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mObject.Resolve("Object"); }
    TEntity* GetObject() const { return mObject.Get(); }
    bool HadToCancel() const { return mHadToCancel; }
    const TVector3& GetAccessPoint() const { return mAccessPoint; }

protected:
    // The evaluation of the purpose with the modifiers, Object chosen.
    float EvaluatePurpose(TEntAgent* agent, int32_t purpose, const float* modifiers);
    // Reference and the walk to a reserved quad of the access tile.
    void BeginWalk(TEntAgent* agent);
    // Whether the object is out of reach for good.
    virtual bool IsLost() const;

    bool mHadToCancel = false;
    TVector3 mAccessPoint{0.0f, 0.0f, 0.0f};
    TAgentActionTarget mObject;
};

class TAgentActionStealItem : public TAgentActionOfType<5, TAgentActionAtObject> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;

protected:
    bool IsLost() const override;
};

class TAgentActionInvestigateObject : public TAgentActionOfType<6, TAgentActionAtObject> {
public:
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
};

class TAgentActionSabotageObject : public TAgentActionOfType<7> {
public:
    TAgentActionSabotageObject() : mObject(ET_Object) {}
    float Evaluate(TEntAgent* agent) override;
    void Start(TEntAgent* agent) override;
    void Finish(TEntAgent* agent) override;
    bool IsFinished(TEntAgent* agent) override;
    void Abort(TEntAgent* agent) override;
    void GetTargetPosition(TVector3& out, TEntAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override { return mObject.LoadKey(filter, "Object"); }
    TError Save(TAsciiOutFilter& out) override;
    TError ResolveReferences() override { return mObject.Resolve("Object"); }

private:
    TAgentActionTarget mObject;
};
