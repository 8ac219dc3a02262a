#pragma once
// TSharedParticleParameters: the keys every effect prototype (".pep") shares
// — the effect's type name, the effect and emitter classes to create, a
// looping sound, the emitter's priority for the limits and how much of the
// emitter's motion its particles inherit. TDVParticleEmitter: the base of the
// game's emitters, with that sound, a floor height and the emitter's smoothed
// velocity. EffectsRandom draws the effects' spawning randomness.
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "TarnBase/General/ConsoleVar.h"

#include <cstdint>

class TSharedParticleParameters : public TParticleEmitterParameters {
    DECLARE_CLASS_ID(TSharedParticleParameters)

public:
    TString m_sSoundEffect;
    uint32_t m_uSoundID = 0;
    TString m_sEffectName;
    TString m_sSFXClass;
    TString m_sEmitterClass;
    TString m_sFileName; // the ".pep" resource it was read from; not a key
    uint32_t m_uEffectNameID = 0;
    uint32_t m_uSFXClassID = 0;
    uint32_t m_uEmitterClassID = 0;
    float m_fEmitterPriority = 1.0f;
    float m_fVelocityDamping = 0.8f;
    float m_fVelocityScale = 1.0f;

protected:
    void RegisterParameters() override;
    void ParametersUpdated() override;
};

class TDVParticleEmitter : public TParticleEmitterBase {
    DECLARE_CLASS_ID(TDVParticleEmitter)

public:
    // On the game's ParticleSystemManager, which must exist.
    TDVParticleEmitter();

    // Takes the parameters over and their priority (1.0 keeps the class's).
    void Setup() override;
    // The sound, then the inherited velocity; subclasses call it first.
    void Process() override;
    TString GetInstanceName() override;
    void SetFinished() override;
    void Restart() override;

    uint32_t m_uSoundTag = 0;
    TSharedParticleParameters* m_pSharedParameters = nullptr; // not owned
    float m_fFloorHeight = 0.0f;
    TVector3 m_vLastPosition{0.0f, 0.0f, 0.0f};
    TVector3 m_vInheritedVelocity{0.0f, 0.0f, 0.0f};

protected:
    ~TDVParticleEmitter() override;

private:
    void UpdateSound();
    void UpdateInheritedVelocity();
    void ReleaseSound();
};

extern TMTRand EffectsRandom;
extern TCVar<bool> DF_ParticleShowDebug;
