/*
 * Simulates and draws a fixed set of sparks that fly out from the emitter, bounce on the plane z =
 * 0 and fade. Setup launches the whole set; Process moves each spark and launches it again once
 * its energy runs out, until the emitter is stopped. After that the remaining sparks burn down and
 * the emitter finishes. Energy is the spark's life: above zero it is moved and drawn, and Draw
 * takes its opacity from it.
 */
#include "DravexGame/Visuals/EmitterEffects/Sparks.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

#define SPARKS_HEADER "Visuals/EmitterEffects/Sparks"

IMPLEMENT_CLASS_ID(TSparkParameters)
IMPLEMENT_CLASS_DERIVATION_1(TSparkParameters, TSharedParticleParameters, SPARKS_HEADER)
IMPLEMENT_CLASS_ID(TSparkEmitter)
IMPLEMENT_CLASS_DERIVATION_1(TSparkEmitter, TDVParticleEmitter, SPARKS_HEADER)

namespace {

constexpr float kLargestStep = 0.25f;
constexpr float kLaunchEnergy = 100.0f;
constexpr float kFadeRate = 5.0f;
constexpr float kBoundsMargin = 0.1f;

float Now() { return GetGameTimer().GetFrameTimeSeconds(); }

TVector3 Cross(const TVector3& a, const TVector3& b) {
    return TVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

} // namespace

void TSparkParameters::RegisterParameters() {
    TSharedParticleParameters::RegisterParameters();
    RegisterParameter("fnSparkTex", fnSparkTex);
    RegisterParameter("fEffectDuration", fEffectDuration);
    RegisterParameter("fGravity", fGravity);
    RegisterParameter("fAirDrag", fAirDrag);
    RegisterParameter("fMinInitialSpeed", fMinInitialSpeed);
    RegisterParameter("fMaxInitialSpeed", fMaxInitialSpeed);
    RegisterParameter("fDyingEnergy", fDyingEnergy);
}

// This is a default: the base class's Setup replaces it when the prototype gives a priority other
// than 1.0.
TSparkEmitter::TSparkEmitter() { m_fPriority = 1000.0f; }

void TSparkEmitter::Launch(TSpark& spark) {
    const TSparkParameters& k = *m_pSparkParameters;
    spark.position = m_vPosition;
    const TVector3 direction = EffectsUnitVector();
    // The emitter's smoothed velocity is added to the random one, so sparks from a moving emitter
    // drift along with it.
    spark.velocity = direction * EffectsUniform(k.fMinInitialSpeed, k.fMaxInitialSpeed) + m_vInheritedVelocity;
    spark.energy = kLaunchEnergy;
}

void TSparkEmitter::Setup() {
    TDVParticleEmitter::Setup();
    // The cast gives null for another parameter class; Setup then launches nothing and Process
    // finishes the emitter.
    m_pSparkParameters = dynamic_cast<TSparkParameters*>(m_pParameters);
    m_fStartTime = Now();
    if (!m_pSparkParameters) return;
    m_uTextureID =
        m_pSparkParameters->fnSparkTex.IsEmpty() ? 0 : TResource::StrToID(m_pSparkParameters->fnSparkTex.GetData());
    m_iSparkCount = kSparkCount;
    for (TSpark& spark : m_Sparks) Launch(spark);
}

void TSparkEmitter::Process() {
    // The cap keeps a long frame from moving the sparks too far in one step.
    const float dt = std::min(GetGameTimer().GetFrameStepSeconds(), kLargestStep);
    // The base runs first so that sparks launched again below use this frame's inherited velocity.
    TDVParticleEmitter::Process();
    ResetBounds();
    // A prototype of the wrong parameter class has no sparks.
    if (!m_pSparkParameters) {
        SetFinished();
        return;
    }
    const TSparkParameters& k = *m_pSparkParameters;
    // A duration of zero or less sets no time limit. Stopping only ends the relaunches; sparks in
    // flight live on.
    if (k.fEffectDuration > 0.0f && Now() - m_fStartTime > k.fEffectDuration) m_bStopped = true;
    bool anyAlive = false;
    for (TSpark& spark : m_Sparks) {
        if (spark.energy <= 0.0f) continue;
        anyAlive = true;
        // With a drag of 0.5 and a step of 0.02 the factor is 0.99. Gravity is then taken off z
        // alone.
        const float drag = 1.0f - dt * k.fAirDrag;
        spark.velocity =
            TVector3(drag * spark.velocity.x, drag * spark.velocity.y, drag * spark.velocity.z - dt * k.fGravity);
        spark.position = spark.position + spark.velocity * dt;
        // A spark landing at -4 leaves at +2. Its energy drops to fDyingEnergy at most, which
        // starts the fade below.
        if (spark.position.z < 0.0f) {
            spark.position.z = 0.0f;
            spark.velocity.z = std::fabs(spark.velocity.z) * 0.5f;
            spark.energy = std::min(spark.energy, k.fDyingEnergy);
        }
        // Energy stays at its launch value until it is no more than fDyingEnergy, then falls by 5
        // a second, so a dying energy of 5 lasts about one second.
        if (spark.energy <= k.fDyingEnergy) {
            spark.energy -= dt * kFadeRate;
            if (spark.energy < 0.0f && !m_bStopped) Launch(spark);
        }
        AddToBounds(spark.position, kBoundsMargin);
    }
    // anyAlive is noted before the energy is lowered, so the emitter finishes on the call after
    // its last spark died.
    if (!anyAlive && m_bStopped) SetFinished();
}

void TSparkEmitter::Draw(TSpriteFactory3D& batch) {
    TBaseSprite& sprite = batch.GetTemplateSprite();
    sprite = TBaseSprite();
    sprite.SetRenderState(Sprite2DRenderStateP);
    batch.SetUVRect(TSpriteUVRect());
    sprite.SetRenderState(AlphaNoZWriteRenderStateP);
    if (m_uTextureID) SetSpriteStageTextureByID(&sprite, 0, m_uTextureID);
    const TVector2 size(0.05f, 0.2f);
    for (const TSpark& spark : m_Sparks) {
        if (spark.energy <= 0.0f) continue;
        const float length = std::sqrt(spark.velocity.x * spark.velocity.x + spark.velocity.y * spark.velocity.y +
                                       spark.velocity.z * spark.velocity.z);
        // A spark at rest has no direction, so it points up instead of dividing by zero.
        const TVector3 axis = length > 0.0f ? spark.velocity * (1.0f / length) : TVector3(0.0f, 0.0f, 1.0f);
        const TVector3 side = Cross(TVector3(0.0f, 0.0f, 1.0f), axis);
        // Only the last unit of energy shows as a fade: 0.5 gives alpha 127, and 1 or more is
        // opaque.
        const uint32_t alpha = spark.energy >= 1.0f ? 255u : uint32_t(spark.energy * 255.0f);
        const TPackColour colour(alpha << 24 | 0xFFFFFFu);
        batch.DrawSprite(spark.position, side, axis, size, colour);
        // A second sprite at right angles to the first, around the same axis, keeps the streak
        // visible when the first is seen edge on.
        batch.DrawSprite(spark.position, Cross(side, axis), axis, size, colour);
    }
}
