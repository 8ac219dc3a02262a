#pragma once
// TWindEffect: wind-blown debris. Flat, tumbling pictures from a debris image
// set leave the emitter at a steady rate, are pushed along the emitter's
// direction while within the wind's range, flutter like leaves (their tilt
// turns gravity into lift and drift), bounce off the ground and fade out
// once they leave the wind or the effect stops.
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"

#include <cstdint>

class TImageSet;

class TWindParameters : public TSharedParticleParameters {
    DECLARE_CLASS_ID(TWindParameters)

public:
    TString fnDebrisTex;
    float fWindSpeed = 0.0f;
    float fWindRange = 0.0f;
    float fWindDropOff = 0.0f;
    float fMinAirDrag = 0.0f;
    float fMaxAirDrag = 0.0f;
    float fMinSize = 0.0f;
    float fMaxSize = 0.0f;
    float fGravity = 0.0f;
    float fCreateRate = 0.0f;
    float fEffectDuration = 0.0f;

protected:
    void RegisterParameters() override;
};

class TWindEffect : public TDVParticleEmitter {
    DECLARE_CLASS_ID(TWindEffect)

public:
    static constexpr int32_t kRingSize = 128;

    struct TDebris {
        TVector3 position{0.0f, 0.0f, 0.0f};
        TVector3 velocity{0.0f, 0.0f, 0.0f};
        float width = 0.0f;
        float height = 0.0f;
        TVector3 u{0.0f, 0.0f, 1.0f}; // the normal
        TVector3 a{1.0f, 0.0f, 0.0f}; // the in-plane axes
        TVector3 b{0.0f, 1.0f, 0.0f};
        float drag = 0.0f;
        int32_t frame = -1;
        bool dying = false;
        float life = 1.0f;
    };

    TWindEffect();

    // Only the wind's own set-up: no sound, no inherited motion.
    void Setup() override;
    void Process() override;
    void Draw(TSpriteFactory3D& batch) override;
    void CreateParticle();
    TDebris& Particle(int32_t number) { return m_Debris[number & (kRingSize - 1)]; }
    int32_t LiveCount() const { return m_iNext - m_iFirst; }

    TImageSet* m_pDebrisImageSet = nullptr; // counted
    int32_t m_iFirst = 0;
    int32_t m_iNext = 0;
    TDebris m_Debris[kRingSize];
    float m_fStartTime = 0.0f;
    float m_fLastCreateTime = 0.0f;
    TWindParameters* m_pWindParameters = nullptr; // not owned
    float m_fWindRange = 0.0f;
    float m_fWindDropOff = 0.0f;

protected:
    ~TWindEffect() override;

private:
    void Move(TDebris& p, float dt, const TWindParameters& k);
};
