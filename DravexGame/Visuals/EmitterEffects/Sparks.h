#pragma once
// TSparkEmitter: twenty bright streaks fly out in all directions, fall,
// slow down in the air, bounce once off the ground, fade, and while the
// emitter lasts start again from its position.
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"

#include <cstdint>

class TSparkParameters : public TSharedParticleParameters {
    DECLARE_CLASS_ID(TSparkParameters)

public:
    TString fnSparkTex;
    float fEffectDuration = 0.0f;
    float fGravity = 0.0f;
    float fAirDrag = 0.0f;
    float fMinInitialSpeed = 0.0f;
    float fMaxInitialSpeed = 0.0f;
    float fDyingEnergy = 0.0f;

protected:
    void RegisterParameters() override;
};

class TSparkEmitter : public TDVParticleEmitter {
    DECLARE_CLASS_ID(TSparkEmitter)

public:
    static constexpr int32_t kSparkCount = 20;

    struct TSpark {
        TVector3 position{0.0f, 0.0f, 0.0f};
        TVector3 velocity{0.0f, 0.0f, 0.0f};
        float energy = 0.0f;
    };

    TSparkEmitter();

    void Setup() override;
    void Process() override;
    void Draw(TSpriteFactory3D& batch) override;

    TSpark m_Sparks[kSparkCount];
    float m_fStartTime = 0.0f;
    int32_t m_iSparkCount = 0;
    TSparkParameters* m_pSparkParameters = nullptr; // not owned
    uint32_t m_uTextureID = 0;

protected:
    ~TSparkEmitter() override = default;

private:
    void Launch(TSpark& spark);
};
