#pragma once
// The particle engine of flames. TFirePhysics keeps a ring of 512 particles
// born as flames; a flame whose energy runs out turns into smoke that lives
// on with an energy of its own. Flames draw twice (dark, then bright
// additive), smoke once with its own texture. The fire emitter and the
// explosion make the particles.
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"

#include <cstdint>
#include <vector>

class TEntity;

class TFirePhysicsParameters : public TGasBaseParameters {
    DECLARE_CLASS_ID(TFirePhysicsParameters)

public:
    TString fnSmokeTex;
    TString fnFlameTex;
    float fSmokeInitialEnergy = 0.0f;
    float fSmokeEnergyLoss = 0.0f;

protected:
    void RegisterParameters() override;
};

struct TFireParticle : TParticleMotion {
    uint8_t flame = 0; // non-zero for a flame, zero for smoke
};

class TFirePhysics : public TDVParticleEmitter {
    DECLARE_CLASS_ID(TFirePhysics)

public:
    static constexpr int32_t kRingSize = 512;

    TFirePhysics();

    void Setup() override;
    void Process() override;
    void Draw(TSpriteFactory3D& batch) override;
    // The number of a new particle, or -1 when AllowParticle refuses; a full
    // ring drops its oldest.
    int32_t AllocateParticle();
    TFireParticle& Particle(int32_t number) { return m_Particles[number & (kRingSize - 1)]; }
    int32_t LiveCount() const { return m_iNext - m_iFirst; }
    // The flames and the smoke among the live particles.
    int32_t CountFlames() const;
    int32_t CountSmoke() const;

    uint32_t m_uSmokeTextureID = 0;
    uint32_t m_uFlameTextureID = 0;
    int32_t m_iFirst = 0;
    int32_t m_iNext = 0;
    TFireParticle m_Particles[kRingSize];
    bool m_bSetUp = false;
    TEmitterAttractor m_Attractor;
    TFirePhysicsParameters* m_pFireParameters = nullptr; // not owned

protected:
    ~TFirePhysics() override = default;
    // Whether a stopped emitter without live particles still has work of
    // its own to do and so does not end yet.
    virtual bool HasWorkLeft() const { return false; }
    // The alpha step of one moved particle; a spent flame turns to smoke.
    void UpdateAlpha(TFireParticle& particle, float dt);
    // A new flame's angle and spin, flag set.
    void IgniteFlame(TFireParticle& particle) const;
};

class TFireParameters : public TFirePhysicsParameters {
    DECLARE_CLASS_ID(TFireParameters)

public:
    TVector2 minmaxCreateRate{0.1f, 0.1f};
    int32_t iParticlesPerCreate = 1;
    float fEmitterDensity = 1.0f;

protected:
    void RegisterParameters() override;
};

// Burns at its position, or over an entity's model at spawn points sampled
// at Setup, which follow the fire when it moves.
class TFire : public TFirePhysics {
    DECLARE_CLASS_ID(TFire)

public:
    void Setup() override;
    void Process() override;
    void SetPosition(const TVector3& position) override;
    void CreateFlame(const TVector3& at);
    // After Setup: the fire goes on as one set up at the start time (game
    // seconds), which it keeps. One whose time to make flames was over makes
    // its last ones again at its next step, so that it is seen to burn out.
    void ResumeFrom(float startTime);
    // After Setup: the seconds from its start by which the fire has burnt
    // out. It makes flames for its duration, and a flame made at the last
    // moment at full energy has burnt down and its smoke cleared this much
    // later. The particles the drawing budget refused (a culled or thinned
    // emitter) do not shorten it, nor the random energy of those it made.
    // Negative: a fire with no end of its own (no duration, no parameters,
    // or particles that never fade).
    float GetBurnSeconds() const;

    std::vector<TVector3> m_SpawnPoints;
    TFireParameters* m_pFireEmitterParameters = nullptr; // not owned
    TEntity* m_pBurningObject = nullptr;                 // not counted; set before Setup
    float m_fStartTime = 0.0f;
    float m_fNextCreateTime = 0.0f;
    bool m_bSmokeLogged = false;
    // A resumed fire's next step makes flames whatever its age.
    bool m_bLastFlames = false;

protected:
    ~TFire() override = default;
    // A fire lives out its burning time (GetBurnSeconds) even when the
    // drawing budget let it make no flame: what it burns keeps burning that
    // long whatever was drawn, and its effect ends no earlier.
    bool HasWorkLeft() const override;
    void SampleSpawnPoints();
    // Once per fire: the log line of its particles when its first flame
    // has turned to smoke.
    void LogFirstSmoke();
};
