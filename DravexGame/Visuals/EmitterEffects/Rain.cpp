/*
 * Simulates rain as a set of falling drops recycled around the camera, and draws it with ground
 * splashes and a flash at night. Process moves the drops by wind and fall speed and settles the
 * active count and the streak direction; Draw uses both, so it has to run after Process. Splashes
 * have no state and are scattered anew in each Draw. The flash goes into the screen batch with its
 * own render state, apart from the shared 3D batch.
 */
#include "DravexGame/Visuals/EmitterEffects/Rain.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"
#include "DravexGame/Visuals/EmitterEffects/Weather.h"
#include "DravexGame/Visuals/Lighting/OutsideLighting.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS_ID(TRainEmitter)
IMPLEMENT_CLASS_DERIVATION_1(TRainEmitter, TParticleEmitterBase, "Visuals/EmitterEffects/Rain")

namespace {

// A long frame lowers a drop by at most 0.25 * 50 = 12.5 units.
constexpr float kLargestStep = 0.25f;
constexpr float kFallSpeed = 50.0f;
constexpr float kRespawnRadius = 20.0f;
const TVector2 kDropSize(0.1f, 2.0f);
const TVector2 kSplashSize(0.15f, 0.15f);
const TVector3 kAxisX(1.0f, 0.0f, 0.0f);
const TVector3 kAxisY(0.0f, 1.0f, 0.0f);

TVector3 CameraPosition(const TCamera* camera) {
    if (!camera) return TVector3(0.0f, 0.0f, 0.0f);
    const TMatrix4& m = camera->GetTransform();
    return TVector3(m[3][0], m[3][1], m[3][2]);
}

// Unit vector against the drop's motion, used as the long axis of its streak. Wind (37.5, 0) gives
// (-37.5, 0, 50) / 62.5 = (-0.6, 0, 0.8); the constant fall speed keeps the length above zero.
TVector3 FallDirection(const TVector3& wind) {
    const TVector3 d(-wind.x, -wind.y, kFallSpeed);
    return d * (1.0f / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
}

// Alpha goes into the top byte and has to lie within 0 to 255; 64 gives 0x40FFFFFF.
TPackColour White(float alpha) { return TPackColour(uint32_t(alpha) << 24 | 0xFFFFFFu); }

} // namespace

// The particle system manager has to exist before the emitter is made, as it is dereferenced here.
TRainEmitter::TRainEmitter()
    : TParticleEmitterBase(*ParticleSystemManager), m_pFlashRenderState(new TRenderState("RainFlash")) {
    // Ahead of the default 100, so the limiting pass culls default emitters before rain.
    m_fPriority = 50.0f;
    // The renderer has no overdraw preset of its own: an additive copy of the
    // 2D sprite state, tinted dark grey.
    if (Sprite2DRenderStateP) m_pFlashRenderState->AssignFrom(*Sprite2DRenderStateP);
    m_pFlashRenderState->mSrcBlend = BLEND_ONE;
    m_pFlashRenderState->mDestBlend = BLEND_ONE;
    m_pFlashRenderState->mAlphaBlend = true;
    m_pFlashRenderState->mTextureFactor = 0xFF202020u;
    for (TVector3& drop : m_Drops)
        drop = TVector3(EffectsUniform(-15.0f, 15.0f), EffectsUniform(-15.0f, 15.0f), EffectsUniform(0.0f, 50.0f));
}

void TRainEmitter::Process() {
    if (HasWorldGrid()) {
        // Drops follow the camera, so the whole grid serves as the box instead of one built with
        // AddToBounds.
        m_vBoundsMin = GetWorldGrid().GetMinBound();
        m_vBoundsMax = GetWorldGrid().GetMaxBound();
    }
    const float dt = std::min(GetGameTimer().GetFrameStepSeconds(), kLargestStep);
    m_iActiveDrops = int32_t(m_fIntensity * float(kDropCount));
    // Rain does not ask AllowParticle; being culled costs it three quarters of its drops instead.
    if (m_bCulled) m_iActiveDrops /= 4;
    m_iActiveDrops = std::clamp(m_iActiveDrops, 0, kDropCount);
    const TVector3 c = CameraPosition(GetWorldGrid().GetSceneCamera());
    const TVector3 wind = GetWeatherWind();
    m_vFallDirection = FallDirection(wind);
    for (int32_t i = 0; i < m_iActiveDrops; ++i) {
        TVector3& drop = m_Drops[i];
        drop.x += dt * wind.x;
        drop.y += dt * wind.y;
        drop.z -= dt * kFallSpeed;
        const float dx = drop.x - c.x, dy = drop.y - c.y;
        const float d2 = dx * dx + dy * dy;
        // A drop is replaced when it is below height zero, over 20 units away, or above the camera
        // within 2 units of it. The new spot lies in a square, so a corner such as (20, 20) has d2
        // = 800 > 400 and is replaced again on the next pass.
        if (drop.z < 0.0f || d2 > kRespawnRadius * kRespawnRadius || (d2 < 4.0f && drop.z > c.z))
            drop = TVector3(c.x + EffectsUniform(-kRespawnRadius, kRespawnRadius),
                            c.y + EffectsUniform(-kRespawnRadius, kRespawnRadius), c.z + EffectsUniform(0.0f, 2.0f));
    }
    m_Stats.Particles = m_iActiveDrops;
}

TRainEmitter::~TRainEmitter() { delete m_pFlashRenderState; }

bool TRainEmitter::DrawNightFlash(int32_t flashFrames, bool day) {
    if (day || flashFrames <= 0 || !ScreenSpriteBatch) return false;
    TBaseSprite& sprite = ScreenSpriteBatch->GetTemplateSprite();
    TRenderState* previous = sprite.GetRenderState();
    sprite.SetRenderState(m_pFlashRenderState);
    const bool drawn = AddScreenSpriteQuad(ScreenSpriteBatch, TVector2(0.5f, 0.5f), TVector2(1.0f, 1.0f));
    // The template sprite is shared and must not keep a pointer to a state that is deleted with
    // this emitter.
    sprite.SetRenderState(previous);
    return drawn;
}

void TRainEmitter::Draw(TSpriteFactory3D& batch) {
    static const uint32_t kDropTexture = TResource::StrToID("Effect_RainDrop.tga");
    static const uint32_t kSplashTexture = TResource::StrToID("Effect_RainSplash.tga");
    TBaseSprite& sprite = batch.GetTemplateSprite();
    // The batch is shared by the emitters, so settings left by the previous one are wiped first.
    sprite = TBaseSprite();
    batch.SetUVRect(TSpriteUVRect());
    sprite.SetRenderState(Sprite3DRenderStateP);
    SetSpriteStageTextureByID(&sprite, 0, kDropTexture);
    const TPackColour drop = White(m_fIntensity * 64.0f);
    for (int32_t i = 0; i < m_iActiveDrops; ++i) {
        // Two crossed quads: when one is seen edge-on, the other still shows the streak.
        batch.DrawSprite(m_Drops[i], kAxisX, m_vFallDirection, kDropSize, drop);
        batch.DrawSprite(m_Drops[i], kAxisY, m_vFallDirection, kDropSize, drop);
    }
    SetSpriteStageTextureByID(&sprite, 0, kSplashTexture);
    const TPackColour splash = White(m_fIntensity * 153.0f);
    const TVector3 p = CameraPosition(ParticleSystemManager ? ParticleSystemManager->GetCamera() : nullptr);
    // One splash per five active drops (100 give 20), unrelated to where drops land; the X and Y
    // axes lay it flat.
    for (int32_t i = 0; i < m_iActiveDrops / 5; ++i) {
        const TVector3 at(p.x + EffectsUniform(-20.0f, 20.0f), p.y + EffectsUniform(-20.0f, 20.0f), 0.25f);
        batch.DrawSprite(at, kAxisY, kAxisX, kSplashSize, splash);
    }
    const TOutsideLighting* outside = GetGameSession() ? GetGameSession()->GetOutsideLighting() : nullptr;
    if (outside) DrawNightFlash(outside->GetFlashFrames(), GetGameClock().IsDay());
}
