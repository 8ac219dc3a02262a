#pragma once
// The effect interface: the one door through which the game starts a visual
// effect. TEffectInterface is the base of the attachable effects: made by
// effect type (CreateSFXByType) or from a one-line text
// (CreateSFXFromString), it creates the particle emitter that the ".pep"
// prototype of its type names, and makes it follow the entity it is attached
// to. TEffectInterfaceManager owns every effect task. The prototypes are the
// ".pep" files of every resource bank, loaded when a level starts.
#include "DravexGame/Visuals/EmitterEffects/GameSFXInterface.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>
#include <vector>

class TSharedParticleParameters;

class TEffectInterfaceManager : public TDynamicTaskManager {
    DECLARE_CLASS_ID(TEffectInterfaceManager)

public:
    // Joins the game task list, when there is one.
    TEffectInterfaceManager();
    ~TEffectInterfaceManager() override;
    // Finishes and lets go of a task at once, not on the next pass.
    void Discard(TDynamicTask* task);
    // Ends every effect and leaves the task list. The manager itself lives
    // on while an effect that a holder keeps still exists.
    void Detach();

protected:
    void TaskCreated(TDynamicTask* task) override;
    void TaskDestroyed(TDynamicTask* task) override;

private:
    TTaskList* mTaskList = nullptr;
};

class TEffectInterface : public TGameSFXInterface {
    DECLARE_CLASS_ID(TEffectInterface)

public:
    // A task of the effect-interface manager (one is made when none exists).
    TEffectInterface();

    void Start() override;
    void SetEntity(TEntity* entity) override;
    // Without an entity the emitter goes on alone and the effect ends.
    virtual void FinishIfUnattached();
    // Follows the attached entity's model.
    void Process() override;
    TString GetInstanceName() override;

    TSharedParticleParameters* m_pEffectParameters = nullptr; // not owned
    TEntity* m_pEntity = nullptr;                             // counted
    TString m_sEffectType;
    TString m_sAttachDummy;
    float m_fGroundHeight = 0.0f;
    bool m_bSuspended = false;

protected:
    ~TEffectInterface() override;
    void RegisterParameters() override;
    void ParametersUpdated() override;
    // The emitter of the effect type's prototype; the effect finishes when
    // there is none.
    void CreateEmitter();
};

// The manager; null outside a level.
TEffectInterfaceManager* GetEffectInterfaceManager();

// A new effect of the prototype of that type, or null.
TGameSFXInterface* CreateSFXByType(uint32_t effectType);
// A new effect from "Class:Type,key=value,...", or null (no task is left).
TGameSFXInterface* CreateSFXFromString(const char* text);
// A holder's end of an effect it took a reference on: the emitter emits no
// more, the effect finishes and lets its entity go, the reference is dropped
// and the pointer cleared. Nothing happens to a null pointer.
void EndEffectHandle(TGameSFXInterface*& effect);
TSharedParticleParameters* FindEffectParameters(uint32_t effectType);
// Appends a prototype to the list, which owns it from then on.
void AddEffectParameters(TSharedParticleParameters* parameters);
// The prototypes in load order.
const std::vector<TSharedParticleParameters*>& GetEffectParameterList();

// Level start: a new manager, then every bank's ".pep" files.
void InitEffectInterface();
// Level end: the manager and the prototypes go.
void ShutdownEffectInterface();
// Every bank's ".pep" files: known files are read again in place, new ones
// added.
void LoadAllEffectParameterFiles();

// The effect types other subsystems pass to CreateSFXByType.
#define DRAVEX_EFFECT_TYPES(X)                                                                                         \
    X(GRENADE)                                                                                                         \
    X(MISSILE)                                                                                                         \
    X(NAPALM)                                                                                                          \
    X(NUKE)                                                                                                            \
    X(FIRE)                                                                                                            \
    X(C4)                                                                                                              \
    X(SMOKE)                                                                                                           \
    X(STEAM)                                                                                                           \
    X(POISON)                                                                                                          \
    X(POISONOUSPARFUM)                                                                                                 \
    X(KNOCKOUT)                                                                                                        \
    X(ATTENTIONDRAIN)                                                                                                  \
    X(LOYALTYDRAIN)                                                                                                    \
    X(SMARTSDRAIN)                                                                                                     \
    X(FIREEXTINGUISHER)                                                                                                \
    X(GRAPPLINGHOOK)                                                                                                   \
    X(CREATEOBJECT)                                                                                                    \
    X(ROCKETSMOKE)                                                                                                     \
    X(DRYICE)                                                                                                          \
    X(VAT)                                                                                                             \
    X(OXYGEN)                                                                                                          \
    X(NORMAL)                                                                                                          \
    X(CHEMICAL)                                                                                                        \
    X(SMALL)                                                                                                           \
    X(BIG)                                                                                                             \
    X(ROCKETBIG)                                                                                                       \
    X(FIRE_JET_TRAP)                                                                                                   \
    X(SATANSCHIMNEY)                                                                                                   \
    X(ROCKETSMALL)                                                                                                     \
    X(PERSON)                                                                                                          \
    X(ELECTRICMALFUNCTION)                                                                                             \
    X(CHARGECANNON)                                                                                                    \
    X(PAPER)                                                                                                           \
    X(PETALS)                                                                                                          \
    X(SPARKS)
#define DRAVEX_DECLARE_EFFECT_TYPE(name) extern const uint32_t SFX_##name;
DRAVEX_EFFECT_TYPES(DRAVEX_DECLARE_EFFECT_TYPE)
#undef DRAVEX_DECLARE_EFFECT_TYPE
