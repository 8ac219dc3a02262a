#pragma once
// The effects whose whole visible work is the one emitter of their
// prototype. TObjectEffect (and TSFXGas, TSFXFire) switch the emitter on and off from
// the object they sit on: only while it is built ("Active"), only at night
// with the clock's night factor as intensity ("Nocturnal"), only while it is
// in use ("InUse"). TSFXExplosion hands its own damage settings to its
// emitter through a private copy of the prototype, so that each explosion
// carries its own damage and the shared set stays as loaded; the emitter
// owns that copy and outlives the effect when the effect goes first.
#include "DravexGame/Visuals/EmitterEffects/Explosion.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"

#include <cstdint>
#include <vector>

class TObjectEffect : public TEffectInterface {
    DECLARE_CLASS_ID(TObjectEffect)

public:
    void Process() override;
    // Kept while a flag is set or an entity is attached.
    void FinishIfUnattached() override;

    bool m_bActive = false;
    bool m_bNocturnal = false;
    bool m_bInUse = false;

protected:
    ~TObjectEffect() override = default;
    void RegisterParameters() override;
    bool AnyFlag() const { return m_bActive || m_bNocturnal || m_bInUse; }
};

// A gas plume, switched like any object effect.
class TSFXGas : public TObjectEffect {
    DECLARE_CLASS_ID(TSFXGas)

protected:
    ~TSFXGas() override = default;
};

// A fire: over the attached entity's model when it has no dummy.
class TSFXFire : public TObjectEffect {
    DECLARE_CLASS_ID(TSFXFire)

public:
    void Start() override;

    TFire* m_pFireEmitter = nullptr; // not counted: m_pEmitter holds it

protected:
    ~TSFXFire() override = default;
};

class TSFXExplosion : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXExplosion)

public:
    TSFXExplosion();

    // Before Start: the scale the blast lowers (0: health, with knock-back)
    // and the damage of its first square.
    void SetDamage(uint32_t damageScale, float damage);
    void Start() override;
    // In place of Start, for the blast of a saved game: the emitter of the
    // effect type goes on as saved (TExplosion::Resume), its damage spread
    // over squaresToFill squares. Without an explosion of that type the
    // effect finishes and nothing burns.
    void Resume(float startTime, int32_t squaresToFill, int32_t burnt, const std::vector<TGridTile*>& squaresLeft);
    // Ends with its emitter.
    void Process() override;
    void FinishIfUnattached() override {}

    uint32_t m_uDamageScale = 0;
    float m_fDamage = 10.0f;
    TExplosionParameters m_ExplosionParameters;

protected:
    ~TSFXExplosion() override;
};

// A burst of sparks: the emitter runs on by itself, the effect ends at once.
// On an entity the burst starts from the entity's position.
class TSFXSparks : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXSparks)

public:
    void Start() override;

protected:
    ~TSFXSparks() override = default;
};
