#pragma once
// TRainEmitter: up to 750 drops falling around the camera, blown by the
// weather's wind, with splashes flickering on the ground. Its intensity is
// the rain's density. At night a lightning flash whitens the whole screen
// through its own render state.
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"

#include <cstdint>

class TRenderState;

class TRainEmitter : public TParticleEmitterBase {
    DECLARE_CLASS_ID(TRainEmitter)

public:
    static constexpr int32_t kDropCount = 750;

    TRainEmitter();

    void Setup() override {}
    void Process() override;
    void Draw(TSpriteFactory3D& batch) override;
    // One sprite over the whole screen, in the screen sprite batch, while a
    // flash lasts at night; false when none is drawn.
    bool DrawNightFlash(int32_t flashFrames, bool day);
    TRenderState* GetFlashRenderState() const { return m_pFlashRenderState; }

    TVector3 m_Drops[kDropCount];
    int32_t m_iActiveDrops = 0;
    TVector3 m_vFallDirection{0.0f, 0.0f, 1.0f};

protected:
    ~TRainEmitter() override;

private:
    TRenderState* m_pFlashRenderState; // owned
};
