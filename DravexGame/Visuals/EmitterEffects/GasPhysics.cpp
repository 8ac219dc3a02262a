/*
 * Moves, fades and draws gas particles, and supplies the random draws, launch, motion and
 * attractor handling they are built on. Setup must run first: it resolves the parameters, texture,
 * image set and attractor the later steps read. Each frame TGas makes its due particles and then
 * lets TGasPhysics::Process move them, while TGasCloud gets its particles from outside. Both take
 * a number from AllocateParticle and fill that record in the ring. An alpha above zero is what
 * marks a particle as live, for Process and the Draw variants alike.
 */
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"

#include "DravexGame/Visuals/SpecialEffects/EntityMovers.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/EmitterEffects/Weather.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cmath>
#include <vector>

#define GAS_PHYSICS_HEADER "Visuals/EmitterEffects/GasPhysics"

IMPLEMENT_CLASS_ID(TGasBaseParameters)
IMPLEMENT_CLASS_DERIVATION_1(TGasBaseParameters, TSharedParticleParameters, GAS_PHYSICS_HEADER)
IMPLEMENT_CLASS_ID(TGasPhysicsParameters)
IMPLEMENT_CLASS_DERIVATION_1(TGasPhysicsParameters, TGasBaseParameters, GAS_PHYSICS_HEADER)
IMPLEMENT_CLASS_ID(TGasParameters)
IMPLEMENT_CLASS_DERIVATION_1(TGasParameters, TGasPhysicsParameters, GAS_PHYSICS_HEADER)
IMPLEMENT_CLASS_ID(TGasPhysics)
IMPLEMENT_CLASS_DERIVATION_1(TGasPhysics, TDVParticleEmitter, GAS_PHYSICS_HEADER)
IMPLEMENT_CLASS_ID(TGas)
IMPLEMENT_CLASS_DERIVATION_1(TGas, TGasPhysics, GAS_PHYSICS_HEADER)
IMPLEMENT_CLASS_ID(TVerticalGas)
IMPLEMENT_CLASS_DERIVATION_1(TVerticalGas, TGas, GAS_PHYSICS_HEADER)
IMPLEMENT_CLASS_ID(TFlatGas)
IMPLEMENT_CLASS_DERIVATION_1(TFlatGas, TGas, GAS_PHYSICS_HEADER)
IMPLEMENT_CLASS_ID(TDirectionalGas)
IMPLEMENT_CLASS_DERIVATION_1(TDirectionalGas, TGas, GAS_PHYSICS_HEADER)
IMPLEMENT_CLASS_ID(TDirectionalFlatGas)
IMPLEMENT_CLASS_DERIVATION_1(TDirectionalFlatGas, TGas, GAS_PHYSICS_HEADER)
IMPLEMENT_CLASS_ID(TGasCloud)
IMPLEMENT_CLASS_DERIVATION_1(TGasCloud, TGasPhysics, GAS_PHYSICS_HEADER)

namespace {

constexpr float kPi = 3.14159265358979f;
// Caps the time step in seconds, so a long frame cannot throw particles far. It also bounds the
// drag step: at drag 0.5 the speed keeps at least 1 - 0.25 * 0.5 = 0.875 of its value.
constexpr float kLargestStep = 0.25f;
constexpr float kTwoPow32 = 4294967296.0f;
constexpr float kTwoPow31 = 2147483648.0f;

float Now() { return GetGameTimer().GetFrameTimeSeconds(); }

// A zero vector stays zero instead of dividing by zero; the directional draws test for that
// result.
TVector3 Normalised(const TVector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? v * (1.0f / length) : TVector3(0.0f, 0.0f, 0.0f);
}

TVector3 Cross(const TVector3& a, const TVector3& b) {
    return TVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Alpha goes in the top byte over full white, so alpha 0x80 gives 0x80FFFFFF and the texture keeps
// its own colours.
TPackColour White(uint8_t alpha) { return TPackColour(uint32_t(alpha) << 24 | 0xFFFFFFu); }

} // namespace

// ---- Random draws and the shared motion -------------------------------------------

float EffectsUniform(float a, float b) { return a + float(EffectsRandom.iRand32()) * (b - a) / kTwoPow32; }

float EffectsUniform(const TVector2& range) { return EffectsUniform(range.x, range.y); }

// Draws the cosine of the polar angle evenly rather than the angle itself, which spreads the
// directions evenly over the sphere instead of crowding them at the poles.
TVector3 EffectsUnitVector() {
    const float phi = float(EffectsRandom.iRand32()) * 2.0f * kPi / kTwoPow32;
    // The clamp keeps the argument of acos within its domain.
    const float cosTheta = std::clamp(float(EffectsRandom.iRand32()) / kTwoPow31 - 1.0f, -1.0f, 1.0f);
    const float theta = std::acos(cosTheta);
    return TVector3(std::sin(theta) * std::sin(phi), std::sin(theta) * std::cos(phi), cosTheta);
}

// The order of the steps matters: velocity is brought up to date first and the position then uses
// the new velocity, while the angle turns by the spin rate from before this step's change. Alpha
// is left to the caller.
void MoveParticle(TParticleMotion& p, const TGasBaseParameters& k, const TVector3& wind, float dt,
                  const TSFXAttractor* attractor) {
    if (attractor) {
        const TVector3 to = attractor->m_vPosition - p.position;
        const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        // Dividing by the distance makes the pull equally strong near and far. At distance zero
        // there is no direction, so the pull is left out.
        if (length > 0.0f) p.velocity = p.velocity + to * (dt * k.fGravity / length);
        // Only ever lowers the energy, so a particle that is already fading is not brought back
        // and starts its normal fade-out from here.
        if (length < attractor->m_fKillDist && p.energy > k.fDyingEnergy) p.energy = k.fDyingEnergy;
    } else {
        p.velocity.z += dt * k.fGravity;
    }
    p.velocity = p.velocity + wind * (dt * k.fWindScale);
    // Drag takes a share of the velocity that already includes this step's gravity and wind.
    p.velocity = p.velocity + p.velocity * (-dt * k.fAirDrag);
    p.position = p.position + p.velocity * dt;
    p.energy -= p.energyLoss * dt;
    p.width += p.widthChange * dt;
    p.height += p.heightChange * dt;
    p.angle += p.spinRate * dt;
    p.spinRate += k.fSpinRateChange * dt;
}

namespace {

// The list is built on first use, so a holder can be listed whenever its first attractor is set.
std::vector<TEmitterAttractor*>& AttractorHolders() {
    static std::vector<TEmitterAttractor*> holders;
    return holders;
}

} // namespace

// ID 0 leaves the present hold as it is.
void TEmitterAttractor::Find(const TVector3& at, uint32_t nameID) {
    if (nameID != 0) Set(FindNearestAttractor(at, nameID));
}

// Keeps the list in step with the hold: a holder is added when it goes from none to one and
// removed when it goes back to none. Swapping one attractor for another leaves the list alone, so
// no holder is listed twice.
void TEmitterAttractor::Set(TSFXAttractor* attractor) {
    if (attractor == mAttractor) return;
    // The new reference is taken before the old one is released.
    if (attractor) attractor->AddRef();
    if (mAttractor) mAttractor->Release();
    if (attractor && !mAttractor) AttractorHolders().push_back(this);
    if (!attractor && mAttractor) std::erase(AttractorHolders(), this);
    mAttractor = attractor;
}

void TEmitterAttractor::DropIfFinished() {
    if (mAttractor && mAttractor->IsFinished()) Set(nullptr);
}

// Set(nullptr) removes the holder from the list, which is what ends the loop. Taking from the back
// avoids walking a list that shrinks meanwhile.
void TEmitterAttractor::ReleaseAll() {
    while (!AttractorHolders().empty()) AttractorHolders().back()->Set(nullptr);
}

// The wind comes back unscaled; MoveParticle applies the scale. Here the scale only decides
// whether the tile is looked up at all.
TVector3 EmitterWind(const TVector3& position, float windScale) {
    if (!(windScale > 0.0f) || !HasWorldGrid()) return TVector3(0.0f, 0.0f, 0.0f);
    const TGridTile* tile = WorldToTile(position);
    if (!tile || !(tile->mFlags & TileFlagOutdoor)) return TVector3(0.0f, 0.0f, 0.0f);
    return GetWeatherWind();
}

// The offset is a unit vector stretched per axis, so new particles lie on the surface of an
// ellipsoid around the point, not throughout its inside. A deviation of zero keeps that axis
// exact.
TVector3 DeviatedPosition(const TVector3& at, const TGasBaseParameters& k) {
    const TVector3 u = EffectsUnitVector();
    return at +
           TVector3(u.x * k.xyzPositionDeviation.x, u.y * k.xyzPositionDeviation.y, u.z * k.xyzPositionDeviation.z);
}

// Alpha, angle, spin and position stay with the caller. The direction is used at its given length,
// so a longer one makes faster particles.
void LaunchParticle(TParticleMotion& p, const TGasBaseParameters& k, const TVector3& direction,
                    const TVector3& inherited, float intensity) {
    p.velocity = direction * EffectsUniform(k.minmaxInitialSpeed);
    const TVector3 w = EffectsUnitVector();
    p.velocity = p.velocity + w * EffectsUniform(0.0f, k.fSpeedDeviation) + inherited;
    // Intensity shortens life rather than paling the sprite. With the default energy 10, loss 3
    // and dying energy 2, fading starts after (10 - 2) / 3, about 2.7 seconds; at intensity 0.5 it
    // starts after (5 - 2) / 3 = 1 second.
    p.energy = EffectsUniform(k.minmaxInitialEnergy) * intensity;
    p.energyLoss = k.fEnergyLoss;
    // One draw serves both sides, and likewise both growth rates below, so the sprite starts
    // square and stays so.
    p.width = p.height = EffectsUniform(k.minmaxInitialSize);
    p.widthChange = p.heightChange = EffectsUniform(k.minmaxSizeChange);
}

// Moves only the position; the velocity is kept, so a falling particle is lifted again at each
// step. With height 2 and floor 0 the centre stays at 0.707 or higher.
void ClampToFloor(TParticleMotion& p, float floor) {
    const float h = p.height * 0.3535f;
    if (p.position.z - h < floor) p.position.z = floor + h;
}

// ---- Parameters ---------------------------------------------------------------------

void TGasBaseParameters::RegisterParameters() {
    // The base class registers its keys first; each level below adds its own in the same way.
    TSharedParticleParameters::RegisterParameters();
    RegisterParameter("minmaxInitialEnergy", minmaxInitialEnergy);
    RegisterParameter("fEnergyLoss", fEnergyLoss);
    RegisterParameter("fDyingEnergy", fDyingEnergy);
    RegisterParameter("xyzPositionDeviation", xyzPositionDeviation);
    RegisterParameter("minmaxInitialSpeed", minmaxInitialSpeed);
    RegisterParameter("fSpeedDeviation", fSpeedDeviation);
    RegisterParameter("minmaxInitialSize", minmaxInitialSize);
    RegisterParameter("minmaxSizeChange", minmaxSizeChange);
    RegisterParameter("fAirDrag", fAirDrag);
    RegisterParameter("fAlphaChange", fAlphaChange);
    RegisterParameter("fSpinRate", fSpinRate);
    RegisterParameter("fSpinRateChange", fSpinRateChange);
    RegisterParameter("fGravity", fGravity);
    RegisterParameter("fAlphaMultiplier", fAlphaMultiplier);
    RegisterParameter("fEffectDuration", fEffectDuration);
    RegisterParameter("fWindScale", fWindScale);
    RegisterParameter("sAttractorName", sAttractorName);
}

void TGasBaseParameters::ParametersUpdated() {
    TSharedParticleParameters::ParametersUpdated();
    // The name is turned into its ID once here, so emitters need not do it at Setup. An empty name
    // gives 0, for which no attractor is looked up.
    m_uAttractorNameID = sAttractorName.IsEmpty() ? 0 : TResource::StrToID(sAttractorName.GetData());
}

void TGasPhysicsParameters::RegisterParameters() {
    TGasBaseParameters::RegisterParameters();
    RegisterParameter("fnGasTex", fnGasTex);
    RegisterParameter("fnGasImageSet", fnGasImageSet);
}

void TGasParameters::RegisterParameters() {
    TGasPhysicsParameters::RegisterParameters();
    RegisterParameter("minmaxCreateRate", minmaxCreateRate);
    RegisterParameter("iParticlesPerCreate", iParticlesPerCreate);
}

// ---- TGasPhysics --------------------------------------------------------------------

TGasPhysics::TGasPhysics() { m_fPriority = 100.0f; }

// The attractor needs no line here, as its holder releases it in its own destructor.
TGasPhysics::~TGasPhysics() {
    if (m_pImageSet) m_pImageSet->ReleaseRef();
}

void TGasPhysics::Setup() {
    // Stays null when the prototype is of another class; Process then ends the emitter.
    m_pGasParameters = dynamic_cast<TGasPhysicsParameters*>(m_pParameters);
    if (m_pGasParameters && !m_pGasParameters->fnGasTex.IsEmpty())
        m_uTextureID = TResource::StrToID(m_pGasParameters->fnGasTex.GetData());
    // A second Setup (a restarted cloud) holds the set once.
    if (m_pImageSet) m_pImageSet->ReleaseRef();
    m_pImageSet = nullptr;
    if (m_pGasParameters && !m_pGasParameters->fnGasImageSet.IsEmpty())
        m_pImageSet = GetResourceAs<TImageSet>(m_pGasParameters->fnGasImageSet.GetData());
    // The effect duration counts from here, so a repeated Setup starts it anew.
    m_fStartTime = Now();
    if (m_pGasParameters) m_Attractor.Find(m_vPosition, m_pGasParameters->m_uAttractorNameID);
}

// Numbers only count up, and Particle masks them to a slot, which needs a ring size that is a
// power of two. With first 10 and next 266 the ring is full: first becomes 11 and number 266 takes
// slot 10, the one just dropped. The record still holds its old values, so the caller must fill
// all of it.
int32_t TGasPhysics::AllocateParticle() {
    // Asked first, so a refusal does not cost the oldest particle its place.
    if (!AllowParticle()) return -1;
    if (m_iNext - m_iFirst >= kRingSize) ++m_iFirst;
    return m_iNext++;
}

void TGasPhysics::Process() {
    const float dt = std::min(GetGameTimer().GetFrameStepSeconds(), kLargestStep);
    TDVParticleEmitter::Process();
    ResetBounds();
    // A prototype of the wrong parameter class has nothing to move.
    if (!m_pGasParameters) {
        SetFinished();
        return;
    }
    const TGasPhysicsParameters& k = *m_pGasParameters;
    // A duration of zero or less sets no end. Stopping only prevents new particles; the live ones
    // still run their course.
    if (k.fEffectDuration > 0.0f && Now() - m_fStartTime > k.fEffectDuration) m_bStopped = true;
    m_Attractor.DropIfFinished();
    // Taken once per step at the emitter, so all its particles feel the same wind even if they
    // have drifted elsewhere.
    const TVector3 wind = EmitterWind(m_vPosition, k.fWindScale);
    bool anyLive = false;
    for (int32_t n = m_iFirst; n < m_iNext; ++n) {
        TGasParticle& p = Particle(n);
        if (p.alpha <= 0.0f) {
            // Only dead particles ahead of the first live one leave the ring. If 5 and 7 are dead
            // and 6 lives, first becomes 6 and 7 stays until 6 has died, so LiveCount can include
            // dead ones.
            if (!anyLive) m_iFirst = n + 1;
            continue;
        }
        anyLive = true;
        MoveParticle(p, k, wind, dt, m_Attractor.Get());
        // With no dying energy a particle below it is simply gone: the clamped
        // value of energy / 0, without the division.
        if (p.energy < k.fDyingEnergy)
            p.alpha = k.fDyingEnergy > 0.0f ? p.energy / k.fDyingEnergy : 0.0f;
        else if (p.alpha < 1.0f)
            p.alpha += k.fAlphaChange * dt;
        // Energy 1 of a dying energy of 2 gives alpha 0.5. Energy at or below zero clamps to
        // exactly 0, which the next step reads as dead.
        p.alpha = std::clamp(p.alpha, 0.0f, 1.0f);
        ClampToFloor(p, m_fFloorHeight);
        AddToBounds(p.position, p.width * 0.5f);
    }
    if (!anyLive && m_bStopped) SetFinished();
}

// Starts from a fresh sprite and the default rectangle, so nothing set by an earlier pass carries
// over.
void TGasPhysics::PrepareTemplate(TSpriteFactory3D& batch) {
    TBaseSprite& sprite = batch.GetTemplateSprite();
    sprite = TBaseSprite();
    sprite.SetRenderState(Sprite3DRenderStateP);
    batch.SetUVRect(TSpriteUVRect());
    if (m_uTextureID) SetSpriteStageTextureByID(&sprite, 0, m_uTextureID);
}

// The batch keeps its rectangle from sprite to sprite, so a particle without a valid frame must
// set the default one again. Without an image set, the rectangle from PrepareTemplate serves the
// whole pass.
void TGasPhysics::SetFrame(TSpriteFactory3D& batch, int32_t frame) {
    if (!m_pImageSet) return;
    TSpriteUVRect uv;
    if (frame != TImageSet::NotFound && frame < m_pImageSet->GetNumImages()) {
        const TRectangle r = m_pImageSet->GetUVRect(frame);
        uv = {r.XMin, r.XMax, r.YMin, r.YMax};
    }
    batch.SetUVRect(uv);
}

uint8_t TGasPhysics::AlphaByte(const TGasParticle& p) const {
    const float multiplier = m_pGasParameters ? m_pGasParameters->fAlphaMultiplier : 1.0f;
    // Clamped before the cast, since a multiplier above 1 can pass 255: alpha 0.5 times 3 gives
    // 382.5, drawn as 255.
    return uint8_t(std::clamp(p.alpha * multiplier * 255.0f, 0.0f, 255.0f));
}

void TGasPhysics::Draw(TSpriteFactory3D& batch) {
    PrepareTemplate(batch);
    for (int32_t n = m_iFirst; n < m_iNext; ++n) {
        const TGasParticle& p = Particle(n);
        if (p.alpha <= 0.0f) continue;
        SetFrame(batch, p.frame);
        // The rotation sits on the shared template, so it has to be set before each sprite is
        // drawn.
        batch.GetTemplateSprite().SetRotation(p.angle);
        batch.DrawSprite(p.position, TVector2(p.width, p.height), White(AlphaByte(p)));
    }
}

// ---- The gas emitters ---------------------------------------------------------------

void TGas::Setup() {
    // TGasPhysics::Setup does not call the base Setup, so it is called here.
    TDVParticleEmitter::Setup();
    TGasPhysics::Setup();
    m_pGasEmitterParameters = dynamic_cast<TGasParameters*>(m_pParameters);
    // A time in the past makes the first Process create particles at once.
    m_fNextCreateTime = Now() - 1.0f;
}

// Particles are made before the base step, so new ones are moved and counted in the bounds in the
// same frame.
void TGas::Process() {
    if (m_pGasEmitterParameters && m_fNextCreateTime < Now()) {
        for (int32_t i = 0; i < m_pGasEmitterParameters->iParticlesPerCreate; ++i) CreateParticle(m_vPosition);
        // The create rate is a wait in seconds, counted from now. Missed batches are not made up:
        // with a wait of 0.1 and frames of 0.25 seconds, one batch is made per frame.
        m_fNextCreateTime = Now() + EffectsUniform(m_pGasEmitterParameters->minmaxCreateRate);
    }
    TGasPhysics::Process();
}

void TGas::CreateParticle(const TVector3& at) {
    if (m_bStopped) return;
    const int32_t n = AllocateParticle();
    if (n < 0) return;
    FillParticle(Particle(n), at);
}

// Needs m_pGasEmitterParameters, which Process checks before it creates anything.
void TGas::FillParticle(TGasParticle& p, const TVector3& at) {
    const TGasParameters& k = *m_pGasEmitterParameters;
    p.position = DeviatedPosition(at, k);
    LaunchParticle(p, k, m_vDirection, m_vInheritedVelocity, m_fIntensity);
    // Starts faint and grows by fAlphaChange per second, so at the default rate of 1 it is full
    // after 0.9 seconds.
    p.alpha = 0.1f;
    // Particles that do not spin all keep the texture upright.
    p.angle = k.fSpinRate != 0.0f ? EffectsUniform(-kPi, kPi) : 0.0f;
    p.spinRate = EffectsUniform(-kPi, kPi) * k.fSpinRate;
    const int frames = m_pImageSet ? m_pImageSet->GetNumImages() : 0;
    // Scales 16 random bits to a frame number below the count: with 8 frames, bits of 32768 give 8
    // * 32768 / 65536 = 4.
    p.frame =
        frames > 0 ? int32_t(uint32_t(frames) * (EffectsRandom.iRand32() & 0xFFFF) / 65536u) : TImageSet::NotFound;
}

namespace {

// The up direction of the camera drawn for, straight up without one.
TVector3 CameraUp(TParticleSystemManager* manager) {
    TCamera* camera = manager ? manager->GetCamera() : nullptr;
    return camera ? camera->GetUpDir() : TVector3(0.0f, 0.0f, 1.0f);
}

} // namespace

void TVerticalGas::Draw(TSpriteFactory3D& batch) {
    PrepareTemplate(batch);
    const TVector3 d = m_vDirection;
    const TVector3 side = Cross(CameraUp(m_pManager), d);
    // This is the camera's up without its part along d, reversed. For camera up (0,0,1) and d
    // (1,0,0), side is (0,1,0) and up is (0,0,-1). Both axes are shared by the whole pass, since d
    // belongs to the emitter.
    const TVector3 up = Cross(side, d);
    for (int32_t n = m_iFirst; n < m_iNext; ++n) {
        const TGasParticle& p = Particle(n);
        if (p.alpha <= 0.0f) continue;
        SetFrame(batch, p.frame);
        batch.DrawSprite(p.position, d, up, TVector2(p.width, p.height), White(AlphaByte(p)));
    }
}

void TFlatGas::Draw(TSpriteFactory3D& batch) {
    PrepareTemplate(batch);
    for (int32_t n = m_iFirst; n < m_iNext; ++n) {
        const TGasParticle& p = Particle(n);
        if (p.alpha <= 0.0f) continue;
        SetFrame(batch, p.frame);
        // The fixed world x and y axes ignore the camera, the emitter's direction and the
        // particle's angle.
        batch.DrawSprite(p.position, TVector3(1.0f, 0.0f, 0.0f), TVector3(0.0f, 1.0f, 0.0f),
                         TVector2(p.width, p.height), White(AlphaByte(p)));
    }
}

void TDirectionalGas::Draw(TSpriteFactory3D& batch) {
    PrepareTemplate(batch);
    const TVector3 c = CameraUp(m_pManager);
    for (int32_t n = m_iFirst; n < m_iNext; ++n) {
        const TGasParticle& p = Particle(n);
        // A still particle has no direction to be drawn along.
        const TVector3 d = Normalised(p.velocity);
        if (p.alpha <= 0.0f || (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)) continue;
        SetFrame(batch, p.frame);
        // Worked out per particle, because each flies its own way; otherwise the same construction
        // as in TVerticalGas.
        const TVector3 side = Cross(c, d);
        batch.DrawSprite(p.position, d, Cross(side, d), TVector2(p.width, p.height), White(AlphaByte(p)));
    }
}

void TDirectionalFlatGas::Draw(TSpriteFactory3D& batch) {
    PrepareTemplate(batch);
    for (int32_t n = m_iFirst; n < m_iNext; ++n) {
        const TGasParticle& p = Particle(n);
        const TVector3 d = Normalised(p.velocity);
        if (p.alpha <= 0.0f || (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)) continue;
        SetFrame(batch, p.frame);
        // The second axis is horizontal and square to the flight: a flight along (1,0,0) gives
        // (0,1,0), the axes TFlatGas uses. The camera plays no part.
        batch.DrawSprite(p.position, d, Cross(TVector3(0.0f, 0.0f, 1.0f), d), TVector2(p.width, p.height),
                         White(AlphaByte(p)));
    }
}

// Unlike a plume's particle, a puff sits exactly at the given point, is at full alpha at once,
// gets a random angle even without spin, and uses no image-set frame.
void TGasCloud::AddParticle(const TVector3& at) {
    if (m_bStopped || !m_pGasParameters) return;
    const int32_t n = AllocateParticle();
    if (n < 0) return;
    const TGasPhysicsParameters& k = *m_pGasParameters;
    TGasParticle& p = Particle(n);
    p.position = at;
    LaunchParticle(p, k, m_vDirection, m_vInheritedVelocity, m_fIntensity);
    p.alpha = 1.0f;
    p.angle = EffectsUniform(-kPi, kPi);
    p.spinRate = EffectsUniform(-kPi, kPi) * k.fSpinRate;
    p.frame = TImageSet::NotFound;
}
