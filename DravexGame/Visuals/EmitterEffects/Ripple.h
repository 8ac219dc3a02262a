#pragma once
// TSFXRipple: rings running over water at random spots within ten units of
// a dummy of its entity. Each ring fades in over half a second, scrolls for
// the rest of a 20/3-second cycle, fades out over its last half second and
// starts again somewhere else. It never ends by itself. It takes no
// reference on its entity: the one who made it ends it first.
#include "DravexGame/Visuals/EmitterEffects/GameSFXInterface.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "TarnBase/Maths/Matrix4.h"

#include <cstdint>

class TEntity;
class TEntityElementClump;
class TRenderState;

class TSFXRipple : public TGameSFXInterface {
    DECLARE_CLASS_ID(TSFXRipple)

public:
    static constexpr float kCycle = 6.6666665f;
    static constexpr float kFade = 0.5f;

    // A task of the effect interface's manager.
    TSFXRipple();

    void SetEntity(TEntity* entity) override { m_pEntity = entity; }
    // The ring's model and look, at its first spot; nothing without an
    // entity.
    void Start() override;
    // Step (EffectFrameTime).
    void Process() override;
    void Step(float dt);

    TEntityElementClump* GetModel() const { return m_pModel; }
    TRenderState* GetRenderState() const { return m_pRenderState; }
    uint32_t GetAlpha() const { return m_pRenderState ? m_pRenderState->mTextureFactor >> 24 : 0; }
    float GetVOffset() const { return mTextureMatrix[2][1]; }
    float GetPhase() const { return m_fPhase; }

protected:
    ~TSFXRipple() override;

private:
    void PlaceRing();

    TEntityElementClump* m_pModel = nullptr; // owned
    TRenderState* m_pRenderState = nullptr;  // owned
    TEntity* m_pEntity = nullptr;            // not counted
    TMatrix4 mTextureMatrix;
    float m_fPhase = 0.0f;
};
