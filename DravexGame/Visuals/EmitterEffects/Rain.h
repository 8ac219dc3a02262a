#pragma once
// TRainEmitter: up to 750 drops falling around the camera, blown by the
// weather's wind, with splashes flickering on the ground. Its intensity is
// the rain's density.
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"

#include <cstdint>

class TRainEmitter : public TParticleEmitterBase {
    DECLARE_CLASS_ID(TRainEmitter)

public:
    static constexpr int32_t kDropCount = 750;

    TRainEmitter();

    void Setup() override {}
    void Process() override;
    void Draw(TSpriteFactory3D& batch) override;

    TVector3 m_Drops[kDropCount];
    int32_t m_iActiveDrops = 0;
    TVector3 m_vFallDirection{0.0f, 0.0f, 1.0f};

protected:
    ~TRainEmitter() override = default;
};
