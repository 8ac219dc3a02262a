/*
 * Gives effect prototypes their common keys and emitters their common behaviour. ParametersUpdated
 * turns the names read from a prototype into IDs, and TDVParticleEmitter::Setup picks up that
 * parameter block. Process then runs the looping sound from position and intensity, and smooths
 * the emitter's motion into m_vInheritedVelocity for subclasses to give to their particles.
 * m_uSoundTag is nonzero while the emitter holds a playing sound.
 */
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/System/GameTimer.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/SfxManager.h"

#define SHARED_PARAMETERS_HEADER "Visuals/EmitterEffects/SharedParticleParameters"

IMPLEMENT_CLASS_ID(TSharedParticleParameters)
IMPLEMENT_CLASS_DERIVATION_1(TSharedParticleParameters, TParticleEmitterParameters, SHARED_PARAMETERS_HEADER)
IMPLEMENT_ABSTRACT_CLASS_ID(TDVParticleEmitter)
IMPLEMENT_CLASS_DERIVATION_1(TDVParticleEmitter, TParticleEmitterBase, SHARED_PARAMETERS_HEADER)

TMTRand EffectsRandom = [] {
    // The seed is fixed, so the same order of draws gives the same numbers on each run.
    TMTRand random;
    random.SetSeed(5489u);
    return random;
}();

TCVar<bool> DF_ParticleShowDebug("DF_ParticleShowDebug", "Show Particle Emitter Debug info.", false);

namespace {

constexpr float kSoundIntensityFloor = 0.1f;
constexpr float kLargestInheritedSpeedSq = 1000.0f;

} // namespace

// ---- TSharedParticleParameters --------------------------------------------------

void TSharedParticleParameters::RegisterParameters() {
    RegisterParameter("sEffectName", m_sEffectName);
    RegisterParameter("sSFXClass", m_sSFXClass);
    RegisterParameter("sEmitterClass", m_sEmitterClass);
    RegisterParameter("sSoundEffect", m_sSoundEffect);
    RegisterParameter("fEmitterPriority", m_fEmitterPriority);
    RegisterParameter("fVelocityDamping", m_fVelocityDamping);
    RegisterParameter("fVelocityScale", m_fVelocityScale);
}

void TSharedParticleParameters::ParametersUpdated() {
    m_uEffectNameID = TResource::StrToID(m_sEffectName.GetData());
    m_uSoundID = m_sSoundEffect.IsEmpty() ? 0 : TResource::StrToID(m_sSoundEffect.GetData());
    // A sound the manager has no properties for counts as no sound, so UpdateSound does not try to
    // play it each frame.
    if (m_uSoundID && !SfxManager.GetBestProperties(m_uSoundID)) m_uSoundID = 0;
    m_uSFXClassID = TClassIDFactory::GetClassID(m_sSFXClass.GetData());
    m_uEmitterClassID = TClassIDFactory::GetClassID(m_sEmitterClass.GetData());
}

// ---- TDVParticleEmitter ---------------------------------------------------------

TDVParticleEmitter::TDVParticleEmitter() : TParticleEmitterBase(*ParticleSystemManager) {}

TDVParticleEmitter::~TDVParticleEmitter() { ReleaseSound(); }

void TDVParticleEmitter::Setup() {
    if (m_pParameters) m_pSharedParameters = static_cast<TSharedParticleParameters*>(m_pParameters);
    if (m_pSharedParameters && m_pSharedParameters->m_fEmitterPriority != 1.0f)
        m_fPriority = m_pSharedParameters->m_fEmitterPriority;
}

void TDVParticleEmitter::Process() {
    UpdateSound();
    UpdateInheritedVelocity();
}

void TDVParticleEmitter::ReleaseSound() {
    // Zeroing the tag makes repeated calls harmless: SetFinished releases the sound, and the
    // destructor then finds nothing to do.
    if (!m_uSoundTag) return;
    SfxManager.StartPlayout(m_uSoundTag);
    m_uSoundTag = 0;
}

void TDVParticleEmitter::UpdateSound() {
    if (m_uSoundTag) {
        if (m_bStopped || !(m_fIntensity > kSoundIntensityFloor)) {
            ReleaseSound();
        } else if (SfxManager.IsStillPlaying(m_uSoundTag)) {
            SfxManager.UpdatePos(m_uSoundTag, m_vPosition);
            // The volume follows intensity at half strength: intensity 1 gives 1.0 and 0.5 gives
            // 0.75.
            SfxManager.SetVolume(m_uSoundTag, (m_fIntensity + 1.0f) * 0.5f);
        } else {
            // The sound ended by itself. Only the tag is cleared here, and the next call starts
            // the sound again if the emitter still wants it.
            m_uSoundTag = 0;
        }
        return;
    }
    if (!m_bStopped && m_fIntensity > kSoundIntensityFloor && m_pSharedParameters && m_pSharedParameters->m_uSoundID)
        m_uSoundTag = SfxManager.Play(m_pSharedParameters->m_uSoundID, m_vPosition, 1.0f, 0.0f, -1, -1, -1);
}

void TDVParticleEmitter::UpdateInheritedVelocity() {
    const float dt = GetGameTimer().GetFrameStepSeconds();
    // Besides avoiding a division by zero, leaving early keeps m_vLastPosition, so movement during
    // a zero-length frame counts in the next one.
    if (!(dt > 0.0f)) return;
    const TVector3 v = (m_vPosition - m_vLastPosition) * (1.0f / dt);
    const float speedSq = v.x * v.x + v.y * v.y + v.z * v.z;
    // Speeds from about 31.6 units a second up are ignored, so a jump to another place does not
    // fling the particles. The last position is still updated below, so the jump counts once at
    // most.
    if (m_pSharedParameters && m_pSharedParameters->m_fVelocityScale > 0.0f && speedSq < kLargestInheritedSpeedSq) {
        const float d = m_pSharedParameters->m_fVelocityDamping;
        const float s = m_pSharedParameters->m_fVelocityScale;
        // An exponential average. With damping 0.8 and scale 1, a steady speed of 10 gives 2 after
        // the first frame, then 3.6, and approaches 10.
        m_vInheritedVelocity = m_vInheritedVelocity * d + v * (s * (1.0f - d));
    }
    m_vLastPosition = m_vPosition;
}

TString TDVParticleEmitter::GetInstanceName() {
    TString name = TParticleEmitterBase::GetInstanceName();
    if (m_pSharedParameters)
        name = name.Plus(TString()
                             .SPrintf(",Effect=%s,SFXClass=%s", m_pSharedParameters->m_sEffectName.GetData(),
                                      m_pSharedParameters->m_sSFXClass.GetData())
                             .GetData());
    return name;
}

void TDVParticleEmitter::SetFinished() {
    TParticleEmitterBase::SetFinished();
    ReleaseSound();
}

void TDVParticleEmitter::Restart() { TParticleEmitterBase::Restart(); }
