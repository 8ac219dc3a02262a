#pragma once
// The particle engine of smoke and gas. TGasPhysics keeps a ring of 256
// soft, turning, growing and fading sprites that drift, fall or rise with
// gravity, slow down in the air, feel the wind outdoors, never sink below
// the floor and die when their energy runs out. It makes no particles: the
// gas emitters (TGas and its drawing variants, TGasCloud) do. The shared
// particle record and its motion step are used by the fire physics too.
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"

#include <cstdint>

class TImageSet;

// The physics keys of every gas and fire prototype.
class TGasBaseParameters : public TSharedParticleParameters {
    DECLARE_CLASS_ID(TGasBaseParameters)

public:
    TVector2 minmaxInitialEnergy{10.0f, 10.0f};
    float fEnergyLoss = 3.0f;
    float fDyingEnergy = 2.0f;
    TVector3 xyzPositionDeviation{0.0f, 0.0f, 0.0f};
    TVector2 minmaxInitialSpeed{2.0f, 4.0f};
    float fSpeedDeviation = 1.0f;
    TVector2 minmaxInitialSize{1.0f, 3.0f};
    TVector2 minmaxSizeChange{0.2f, 1.0f};
    float fAirDrag = 0.5f;
    float fAlphaChange = 1.0f;
    float fSpinRate = 0.5f;
    float fSpinRateChange = -1.0f;
    float fGravity = 0.0f;
    float fAlphaMultiplier = 1.0f;
    float fEffectDuration = -1.0f;
    float fWindScale = 0.0f;
    TString sAttractorName;
    uint32_t m_uAttractorNameID = 0;

protected:
    void RegisterParameters() override;
    void ParametersUpdated() override;
};

class TGasPhysicsParameters : public TGasBaseParameters {
    DECLARE_CLASS_ID(TGasPhysicsParameters)

public:
    TString fnGasTex;
    TString fnGasImageSet;

protected:
    void RegisterParameters() override;
};

// The keys of the gas emitters: how often and how many particles are made.
class TGasParameters : public TGasPhysicsParameters {
    DECLARE_CLASS_ID(TGasParameters)

public:
    TVector2 minmaxCreateRate{0.1f, 0.1f};
    int32_t iParticlesPerCreate = 1;

protected:
    void RegisterParameters() override;
};

// What gas and fire particles share.
struct TParticleMotion {
    float energy = 0.0f;
    float energyLoss = 0.0f;
    float alpha = 0.0f;
    float spinRate = 0.0f;
    float angle = 0.0f;
    TVector3 position{0.0f, 0.0f, 0.0f};
    TVector3 velocity{0.0f, 0.0f, 0.0f};
    float width = 0.0f;
    float height = 0.0f;
    float widthChange = 0.0f;
    float heightChange = 0.0f;
};

struct TGasParticle : TParticleMotion {
    int32_t frame = -1; // image-set frame, TImageSet::NotFound when none
};

class TSFXAttractor;

// An emitter's counted hold on the attractor its particles drift to. Every
// holder that holds one is listed, so the level's tear-down can let them all
// go at once.
class TEmitterAttractor {
public:
    TEmitterAttractor() = default;
    TEmitterAttractor(const TEmitterAttractor&) = delete;
    TEmitterAttractor& operator=(const TEmitterAttractor&) = delete;
    ~TEmitterAttractor() { Set(nullptr); }

    // The nearest attractor of the name to the point (nothing for ID 0).
    void Find(const TVector3& at, uint32_t nameID);
    void Set(TSFXAttractor* attractor);
    // A finished attractor is let go.
    void DropIfFinished();
    TSFXAttractor* Get() const { return mAttractor; }
    // Lets go of every holder's attractor.
    static void ReleaseAll();

private:
    TSFXAttractor* mAttractor = nullptr; // counted
};

// Uniform in [a, b) from one EffectsRandom draw.
float EffectsUniform(float a, float b);
float EffectsUniform(const TVector2& range);
// A random unit vector from two EffectsRandom draws.
TVector3 EffectsUnitVector();
// Gravity along +z (towards the attractor when there is one; a particle
// within its kill distance drops to the dying energy), wind, drag, position,
// energy, size, angle and spin of one particle over dt.
void MoveParticle(TParticleMotion& particle, const TGasBaseParameters& parameters, const TVector3& wind, float dt,
                  const TSFXAttractor* attractor = nullptr);
// The wind an emitter at the position feels: the weather's when the scale
// is positive and the position lies on an outdoor tile, else none.
TVector3 EmitterWind(const TVector3& position, float windScale);
// A new particle's place: the point moved by a random share of the
// position deviation on each axis.
TVector3 DeviatedPosition(const TVector3& at, const TGasBaseParameters& parameters);
// A new particle's motion: its speed along the direction with a random
// deviation and the inherited velocity, its energy scaled by the
// intensity, its size and growth.
void LaunchParticle(TParticleMotion& particle, const TGasBaseParameters& parameters, const TVector3& direction,
                    const TVector3& inherited, float intensity);
// The floor clamp: the particle's lower part never sinks below floor.
void ClampToFloor(TParticleMotion& particle, float floor);

class TGasPhysics : public TDVParticleEmitter {
    DECLARE_CLASS_ID(TGasPhysics)

public:
    static constexpr int32_t kRingSize = 256;

    TGasPhysics();

    void Setup() override;
    void Process() override;
    void Draw(TSpriteFactory3D& batch) override;
    // The number of a new particle, or -1 when AllowParticle refuses; a full
    // ring drops its oldest.
    int32_t AllocateParticle();
    TGasParticle& Particle(int32_t number) { return m_Particles[number & (kRingSize - 1)]; }
    int32_t LiveCount() const { return m_iNext - m_iFirst; }

    uint32_t m_uTextureID = 0;
    TImageSet* m_pImageSet = nullptr; // counted
    int32_t m_iFirst = 0;
    int32_t m_iNext = 0;
    TGasParticle m_Particles[kRingSize];
    float m_fStartTime = 0.0f;
    TGasPhysicsParameters* m_pGasParameters = nullptr; // not owned
    TEmitterAttractor m_Attractor;

protected:
    // Lets go of the image set Setup took.
    ~TGasPhysics() override;
    // The sprite template and texture for a pass, then one sprite.
    void PrepareTemplate(TSpriteFactory3D& batch);
    void SetFrame(TSpriteFactory3D& batch, int32_t frame);
    uint8_t AlphaByte(const TGasParticle& particle) const;
};

// A plume: particles at a random rate from the emitter's position.
class TGas : public TGasPhysics {
    DECLARE_CLASS_ID(TGas)

public:
    void Setup() override;
    void Process() override;
    virtual void CreateParticle(const TVector3& at);

    float m_fNextCreateTime = 0.0f;
    TGasParameters* m_pGasEmitterParameters = nullptr; // not owned

protected:
    ~TGas() override = default;
    // Fills the record of a new particle at a position.
    void FillParticle(TGasParticle& particle, const TVector3& at);
};

// Sprites along the emitter's direction, the camera's up making the side.
class TVerticalGas : public TGas {
    DECLARE_CLASS_ID(TVerticalGas)

public:
    void Draw(TSpriteFactory3D& batch) override;
};

// Sprites lying flat on the ground plane.
class TFlatGas : public TGas {
    DECLARE_CLASS_ID(TFlatGas)

public:
    void Draw(TSpriteFactory3D& batch) override;
};

// Sprites stretched along each particle's flight.
class TDirectionalGas : public TGas {
    DECLARE_CLASS_ID(TDirectionalGas)

public:
    void Draw(TSpriteFactory3D& batch) override;
};

// Sprites along each particle's flight, standing up from the ground.
class TDirectionalFlatGas : public TGas {
    DECLARE_CLASS_ID(TDirectionalFlatGas)

public:
    void Draw(TSpriteFactory3D& batch) override;
};

// The global puff cloud: puffs are added from outside, one at a time.
class TGasCloud : public TGasPhysics {
    DECLARE_CLASS_ID(TGasCloud)

public:
    void AddParticle(const TVector3& at);

protected:
    ~TGasCloud() override = default;
};
