#pragma once
// TGameSFXInterface: the base of the effect objects that other subsystems
// start by effect type or by text. It is both a parameter set (its settings
// read from and written to text) and a dynamic task of the manager it is made
// for, which owns its one reference. It keeps the effect's place in the
// world and a counted reference to the particle emitter it drives; holders
// stop or dim that emitter through it. Subclasses register their parameters,
// start, follow an entity, and release the emitter in their destructor after
// MarkEffectHandleDone.
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnBase/General/Runtime/Parameters.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntity;
class TParticleEmitterBase;

class TGameSFXInterface : public TParameters, public TDynamicTask {
    DECLARE_CLASS_ID(TGameSFXInterface)

public:
    explicit TGameSFXInterface(TDynamicTaskManager& manager);

    virtual void Start() = 0;
    virtual void SetEntity(TEntity* entity) {}

    // The task's name followed by the position as "(x|y|z)".
    TString GetInstanceName() override;
    // The driven emitter, when there is one, emits no more.
    void MarkEffectHandleDone();
    // The driven emitter, when there is one, takes the intensity (0 to 1).
    void SetEmitterIntensity(float intensity);

    TVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    TVector3 m_vDirection{0.0f, 0.0f, 1.0f};
    int32_t m_iAttachDummy = -1; // -1: the entity's own position
    uint32_t m_uEffectType = 0xFFFFFFFF;
    TParticleEmitterBase* m_pEmitter = nullptr; // counted

protected:
    ~TGameSFXInterface() override = default;
    void RegisterParameters() override {}
};
