/*
 * Simulates and draws tumbling debris kept in a ring of slots, where the live pieces are the
 * numbers from m_iFirst up to m_iNext. Process creates the pieces that are due, moves the live
 * ones, retires dead ones from the front and finishes the emitter once it is stopped and empty.
 * Each piece carries a normal u and two in-plane axes a and b, which Move uses for lift and wind
 * and Draw for the plane of the sprite. Setup has to find wind parameters first, otherwise Process
 * finishes the emitter at once.
 */
#include "DravexGame/Visuals/EmitterEffects/WindEffect.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cmath>

#define WIND_EFFECT_HEADER "Visuals/EmitterEffects/WindEffect"

IMPLEMENT_CLASS_ID(TWindParameters)
IMPLEMENT_CLASS_DERIVATION_1(TWindParameters, TSharedParticleParameters, WIND_EFFECT_HEADER)
IMPLEMENT_CLASS_ID(TWindEffect)
IMPLEMENT_CLASS_DERIVATION_1(TWindEffect, TDVParticleEmitter, WIND_EFFECT_HEADER)

namespace {

constexpr float kPi = 3.14159265f;

// Limits the step after a slow frame; the drag factor 1 - dt * drag then stays positive for any
// drag below 10.
constexpr float kLargestStep = 0.1f;
constexpr int kFirstParticles = 5;

float Now() { return GetGameTimer().GetFrameTimeSeconds(); }

TVector3 Cross(const TVector3& a, const TVector3& b) {
    return TVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const TVector3& a, const TVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Turned by the angle about the y axis.
TVector3 TurnY(const TVector3& v, float c, float s) { return TVector3(c * v.x + s * v.z, v.y, -s * v.x + c * v.z); }

// Gravity along an in-plane axis: lift against gravity's sign.
TVector3 Lift(const TVector3& axis, float dt, float gravity) {
    // The steeper the axis, the larger the share: a level axis gives nothing.
    TVector3 v = axis * (axis.z * dt * gravity);
    // A positive gravity therefore pulls down. Axis (0.8, 0, 0.6), step 0.1 and gravity 10 give
    // (0.48, 0, 0.36), turned round to (-0.48, 0, -0.36): the piece sinks and slides sideways.
    if (v.z * gravity > 0.0f) v = v * -1.0f;
    return v;
}

} // namespace

void TWindParameters::RegisterParameters() {
    TSharedParticleParameters::RegisterParameters();
    RegisterParameter("fnDebrisTex", fnDebrisTex);
    RegisterParameter("fWindSpeed", fWindSpeed);
    RegisterParameter("fWindRange", fWindRange);
    RegisterParameter("fWindDropOff", fWindDropOff);
    RegisterParameter("fMinAirDrag", fMinAirDrag);
    RegisterParameter("fMaxAirDrag", fMaxAirDrag);
    RegisterParameter("fMinSize", fMinSize);
    RegisterParameter("fMaxSize", fMaxSize);
    RegisterParameter("fGravity", fGravity);
    RegisterParameter("fCreateRate", fCreateRate);
    RegisterParameter("fEffectDuration", fEffectDuration);
}

TWindEffect::TWindEffect() { m_fPriority = 50.0f; }

TWindEffect::~TWindEffect() {
    if (m_pDebrisImageSet) m_pDebrisImageSet->ReleaseRef();
}

void TWindEffect::Setup() {
    m_pWindParameters = dynamic_cast<TWindParameters*>(m_pParameters);
    if (!m_pWindParameters) return;
    m_fWindRange = m_pWindParameters->fWindRange;
    m_fWindDropOff = m_pWindParameters->fWindDropOff;
    // Setup may run again, so the reference from an earlier run is given back before the pointer
    // is replaced.
    if (m_pDebrisImageSet) m_pDebrisImageSet->ReleaseRef();
    m_pDebrisImageSet = m_pWindParameters->fnDebrisTex.IsEmpty()
                            ? nullptr
                            : GetResourceAs<TImageSet>(m_pWindParameters->fnDebrisTex.GetData());
    m_fStartTime = m_fLastCreateTime = Now();
    // Starts with a few pieces at once; at a rate of 2 the first would otherwise appear only after
    // half a second.
    for (int i = 0; i < kFirstParticles; ++i) CreateParticle();
}

// Without a debris image set a piece has no frame and draws the whole
// texture.
void TWindEffect::CreateParticle() {
    if (m_bStopped) {
        // Moves the creation time on while stopped, so that no backlog of pieces builds up.
        m_fLastCreateTime = Now();
        return;
    }
    // A refused piece leaves the creation time alone, so it stays due and is tried again next
    // frame.
    if (!m_pWindParameters || !AllowParticle()) return;
    const TWindParameters& k = *m_pWindParameters;
    // A full ring gives up its oldest piece: number 128 uses the same slot as number 0.
    if (m_iNext - m_iFirst >= kRingSize) ++m_iFirst;
    TDebris& p = Particle(m_iNext++);
    p.position = m_vPosition;
    p.velocity = m_vDirection * 0.5f + m_vInheritedVelocity;
    p.width = p.height = EffectsUniform(k.fMinSize, k.fMaxSize);
    p.drag = EffectsUniform(k.fMinAirDrag, k.fMaxAirDrag);
    p.u = EffectsUnitVector();
    // Both axes are perpendicular to the normal: u = (0, 0, 1) gives a = (0, 1, 0) and b = (1, 0,
    // 0).
    p.a = Cross(p.u, TVector3(1.0f, 0.0f, 0.0f));
    p.b = Cross(p.a, p.u);
    const int frames = m_pDebrisImageSet ? m_pDebrisImageSet->GetNumImages() : 0;
    const uint32_t r = EffectsRandom.iRand32();
    // Scales 16 random bits to a frame below the count: 4 frames and 0xC000 give 3.
    p.frame = frames > 0 ? int32_t((uint64_t(frames) * (r & 0xFFFFu)) >> 16) : -1;
    p.life = 1.0f;
    p.dying = false;
    m_fLastCreateTime = Now();
}

void TWindEffect::Move(TDebris& p, float dt, const TWindParameters& k) {
    p.velocity = p.velocity + Lift(p.a, dt, k.fGravity);
    p.velocity = p.velocity + Lift(p.b, dt, k.fGravity);
    p.velocity = p.velocity + p.velocity * (-dt * p.drag);
    const TVector3 offset = p.position - m_vPosition;
    const float d = std::sqrt(Dot(offset, offset));
    const float edge = m_fWindRange - m_fWindDropOff;
    // Dying is not undone when a piece drifts back into range. Life starts at 1 and falls by the
    // step, so the fade takes one second.
    if (d > edge) p.dying = true;
    if (p.dying) p.life -= dt;
    if (m_bStopped) {
        p.dying = true;
    } else if (d < m_fWindRange) {
        float push = k.fWindSpeed * Dot(p.u, m_vDirection);
        if (d > edge && m_fWindDropOff != 0.0f) push *= (d - edge) / m_fWindDropOff;
        // The sign of push follows the side that faces the wind and cancels out against u, so
        // either side is driven the same way. A piece edge-on to the wind gets no push.
        p.velocity = p.velocity + p.u * (push * dt);
        p.velocity = p.velocity + m_vDirection * std::fabs(push * dt);
    }
    // Half a turn per second, 18 degrees for a step of 0.1. The normal and both axes turn together
    // and so keep their angles to each other.
    const float c = std::cos(kPi * dt), s = std::sin(kPi * dt);
    p.u = TurnY(p.u, c, s);
    p.a = TurnY(p.a, c, s);
    p.b = TurnY(p.b, c, s);
    p.position = p.position + p.velocity * dt;
    if (p.position.z <= 0.0f) {
        p.position.z = 0.0f;
        // Half the speed is kept and always points up: falling at 4 becomes rising at 2.
        p.velocity.z = std::fabs(p.velocity.z) * 0.5f;
    }
    AddToBounds(p.position, p.width);
}

void TWindEffect::Process() {
    TDVParticleEmitter::Process();
    ResetBounds();
    if (!m_pWindParameters) {
        SetFinished();
        return;
    }
    const TWindParameters& k = *m_pWindParameters;
    const float dt = std::min(GetGameTimer().GetFrameStepSeconds(), kLargestStep);
    // A duration of zero or less sets no time limit.
    if (k.fEffectDuration > 0.0f && Now() - m_fStartTime > k.fEffectDuration) m_bStopped = true;
    // Counted before the loop because CreateParticle resets the creation time. At a rate of 4,
    // steps of 0.1 s give 0.4, 0.8 and 1.2, so a piece appears in the third frame.
    const int32_t count = int32_t((Now() - m_fLastCreateTime) * k.fCreateRate);
    for (int32_t i = 0; i < count; ++i) CreateParticle();
    for (int32_t n = m_iFirst; n < m_iNext; ++n) {
        TDebris& p = Particle(n);
        if (p.dying && p.life < 0.0f) {
            // Only the front of the range can retire; a piece that dies behind an older live one
            // keeps its slot and is skipped until it reaches the front.
            if (n == m_iFirst) ++m_iFirst;
            continue;
        }
        Move(p, dt, k);
    }
    if (m_iFirst == m_iNext && m_bStopped) SetFinished();
}

void TWindEffect::Draw(TSpriteFactory3D& batch) {
    TBaseSprite& sprite = batch.GetTemplateSprite();
    sprite = TBaseSprite();
    sprite.SetRenderState(Sprite3DRenderStateP);
    sprite.GetTextureStage().SetBankEntry(nullptr);
    // The texture is bound once, from image 0, and frames differ only by UV rectangle, so the
    // images of the set have to share a texture.
    if (m_pDebrisImageSet && m_pDebrisImageSet->GetNumImages() > 0)
        sprite.GetTextureStage().SetTexture(m_pDebrisImageSet->GetTexture(0));
    for (int32_t n = m_iFirst; n < m_iNext; ++n) {
        const TDebris& p = Particle(n);
        if (p.dying && p.life <= 0.0f) continue;
        const float alpha = std::clamp(p.life, 0.0f, 1.0f);
        TSpriteUVRect uv;
        if (m_pDebrisImageSet && p.frame >= 0) {
            const TRectangle r = m_pDebrisImageSet->GetUVRect(p.frame);
            uv = TSpriteUVRect{r.XMin, r.XMax, r.YMin, r.YMax};
        }
        batch.SetUVRect(uv);
        // Life goes into the alpha byte over white: 0.5 gives 0x7FFFFFFF.
        batch.DrawSprite(p.position, p.a, p.b, TVector2(p.width, p.height),
                         TPackColour(uint32_t(alpha * 255.0f) << 24 | 0xFFFFFFu));
    }
}
