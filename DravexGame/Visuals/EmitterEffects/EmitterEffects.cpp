/*
 * Runs effects that each drive one emitter, made by CreateEmitter and held in m_pEmitter until it
 * is released. Start makes the emitter, hands it what it needs and only then calls Setup, as an
 * explosion's Setup already reads its parameters. After that Process follows the emitter: object
 * effects dim it, restart it or end with it according to their flags, and explosions release it
 * once it has finished. The spark effect does all its work in Start and keeps no emitter.
 */
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"

#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/EmitterEffects/Ripple.h"
#include "DravexGame/Visuals/EmitterEffects/Sparks.h"
#include "DravexGame/Visuals/EmitterEffects/WindEffect.h"
#include "DravexGame/World/EntScenery.h"

#include <memory>

#define EMITTER_EFFECTS_HEADER "Visuals/EmitterEffects/EmitterEffects"

IMPLEMENT_CLASS_ID(TObjectEffect)
IMPLEMENT_CLASS_DERIVATION_1(TObjectEffect, TEffectInterface, EMITTER_EFFECTS_HEADER)
IMPLEMENT_CLASS_ID(TSFXGas)
IMPLEMENT_CLASS_DERIVATION_1(TSFXGas, TObjectEffect, EMITTER_EFFECTS_HEADER)
IMPLEMENT_CLASS_ID(TSFXFire)
IMPLEMENT_CLASS_DERIVATION_1(TSFXFire, TObjectEffect, EMITTER_EFFECTS_HEADER)
IMPLEMENT_CLASS_ID(TSFXSparks)
IMPLEMENT_CLASS_DERIVATION_1(TSFXSparks, TEffectInterface, EMITTER_EFFECTS_HEADER)
IMPLEMENT_CLASS_ID(TSFXExplosion)
IMPLEMENT_CLASS_DERIVATION_1(TSFXExplosion, TEffectInterface, EMITTER_EFFECTS_HEADER)

namespace {

// The spark and wind emitters and the ripple are only ever made by their
// class names: these references keep their objects in the program's link.
[[maybe_unused]] void* (*const volatile g_SparkEmitterCreator)() = &TSparkEmitter::CreateClassInstance;
[[maybe_unused]] void* (*const volatile g_WindEffectCreator)() = &TWindEffect::CreateClassInstance;
[[maybe_unused]] void* (*const volatile g_RippleCreator)() = &TSFXRipple::CreateClassInstance;

} // namespace

// ---- TObjectEffect ------------------------------------------------------------------

void TObjectEffect::RegisterParameters() {
    TEffectInterface::RegisterParameters();
    RegisterParameter("Active", m_bActive);
    RegisterParameter("Nocturnal", m_bNocturnal);
    RegisterParameter("InUse", m_bInUse);
}

void TObjectEffect::FinishIfUnattached() {
    if (AnyFlag()) return;
    TEffectInterface::FinishIfUnattached();
}

void TObjectEffect::Process() {
    TEffectInterface::Process();
    // The base's Process may have ended the effect, and a finished one must not restart its
    // emitter.
    if (IsFinished()) return;
    TEntityElementClump* clump = m_pEntity ? m_pEntity->GetClump() : nullptr;
    if (clump && clump->IsInWorld() && !m_bSuspended && m_pEmitter) {
        bool on = true;
        float level = 1.0f;
        // A night factor of 0.3 runs the emitter at intensity 0.3, while 0 switches it off.
        // Without the flag the level stays 1.
        if (m_bNocturnal) {
            level = GetGameClock().GetNightFactor();
            on = level > 0.0f;
            m_pEmitter->m_fIntensity = level;
        }
        // Each flag adds a condition to the ones before, so an effect with both needs an object of
        // status 0 that is in use, and night too if it is nocturnal. When the entity is inactive
        // or not an object, both tests are passed over and the night result stands.
        if ((m_bActive || m_bInUse) && m_pEntity->IsActive() && m_pEntity->IsKindOf(ET_Object)) {
            // Working means fully built: not a blueprint, nor switched off,
            // being moved or marked for deletion.
            auto* object = static_cast<TEntObject*>(m_pEntity);
            if (m_bActive) on = on && object->GetStatus() == 0;
            if (m_bInUse) on = on && object->IsInUse();
        }
        if (AnyFlag()) {
            if (on) {
                // The intensity is set again because the branch below leaves it at 0 while the
                // effect is off. An emitter that ran out in the meantime has to be restarted as
                // well.
                m_pEmitter->m_fIntensity = level;
                if (m_pEmitter->IsFinished() && ParticleSystemManager) ParticleSystemManager->RestartTask(m_pEmitter);
            } else if (!m_pEmitter->IsFinished()) {
                m_pEmitter->m_fIntensity = 0.0f;
            }
        }
    }
    // A suspended effect waits for its model to come back, which starts its
    // emitter again, however long the model stays away.
    if (m_pEmitter && m_pEmitter->IsFinished() && !AnyFlag() && !m_bSuspended) SetFinished();
}

// ---- TSFXFire -----------------------------------------------------------------------

void TSFXFire::Start() {
    CreateEmitter();
    m_pFireEmitter = dynamic_cast<TFire*>(m_pEmitter);
    if (!m_pEmitter) return;
    // The burning object is handed over before Setup, so that it is known when the emitter starts.
    if (m_pFireEmitter && m_pEntity && m_iAttachDummy == -1) m_pFireEmitter->m_pBurningObject = m_pEntity;
    m_pEmitter->Setup();
}

// ---- TSFXExplosion ------------------------------------------------------------------

TSFXExplosion::TSFXExplosion() = default;

TSFXExplosion::~TSFXExplosion() = default;

void TSFXExplosion::SetDamage(uint32_t damageScale, float damage) {
    m_uDamageScale = damageScale;
    m_fDamage = damage;
}

void TSFXExplosion::Start() {
    CreateEmitter();
    if (!m_pEmitter) return;
    // Without parameters of this type the emitter keeps those it was made with, and SetDamage has
    // no effect.
    if (auto* shared = dynamic_cast<TExplosionParameters*>(m_pEffectParameters)) {
        m_ExplosionParameters = *shared;
        m_ExplosionParameters.fDamage = m_fDamage;
        m_ExplosionParameters.eDamageScale = m_uDamageScale;
        // The emitter keeps a copy of its own: it burns its squares to the
        // end even when this effect goes first.
        m_pEmitter->TakeParameters(std::make_unique<TExplosionParameters>(m_ExplosionParameters));
    }
    m_pEmitter->Setup();
}

void TSFXExplosion::Resume(float startTime, int32_t squaresToFill, int32_t burnt,
                           const std::vector<TGridTile*>& squaresLeft) {
    CreateEmitter();
    if (!m_pEmitter) return;
    auto* shared = dynamic_cast<TExplosionParameters*>(m_pEffectParameters);
    auto* blast = dynamic_cast<TExplosion*>(m_pEmitter);
    if (!shared || !blast) {
        // Release gives up only this effect's hold, so the emitter is told to finish first, or it
        // could run on.
        m_pEmitter->SetFinished();
        m_pEmitter->Release();
        m_pEmitter = nullptr;
        SetFinished();
        return;
    }
    m_ExplosionParameters = *shared;
    m_ExplosionParameters.fDamage = m_fDamage;
    m_ExplosionParameters.eDamageScale = m_uDamageScale;
    // The saved total must replace the loaded one because each square's damage is a share of it:
    // with 10 squares and 4 burnt, the next takes 0.6 of fDamage.
    m_ExplosionParameters.iSquaresToFill = squaresToFill;
    m_pEmitter->TakeParameters(std::make_unique<TExplosionParameters>(m_ExplosionParameters));
    blast->Resume(startTime, burnt, squaresLeft);
}

void TSFXExplosion::Process() {
    TEffectInterface::Process();
    if (!m_pEmitter || !m_pEmitter->IsFinished()) return;
    m_pEmitter->Release();
    m_pEmitter = nullptr;
    SetFinished();
}

// ---- TSFXSparks ---------------------------------------------------------------------

void TSFXSparks::Start() {
    if (m_pEntity) m_vPosition = m_pEntity->GetPosition();
    CreateEmitter();
    if (m_pEmitter) {
        m_pEmitter->Setup();
        m_pEmitter->Release();
        m_pEmitter = nullptr;
    }
    // Reached without an emitter too, so the effect does not linger when none could be made.
    SetFinished();
}
