/*
 * Simulates and draws particles that burn as flames, turn into smoke in place and then die, and
 * feeds them from a fire that may sit on an object. Particles live in a ring addressed by running
 * numbers from m_iFirst up to m_iNext, so new ones take over the oldest slots. Setup must come
 * first, as it casts the parameters that processing and drawing depend on. Each frame the fire
 * creates its flames, then the shared Process moves and fades them and decides whether the emitter
 * is finished. Derived emitters delay that end through HasWorkLeft.
 */
#include "DravexGame/Visuals/EmitterEffects/FirePhysics.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

#define FIRE_PHYSICS_HEADER "Visuals/EmitterEffects/FirePhysics"

IMPLEMENT_CLASS_ID(TFirePhysicsParameters)
IMPLEMENT_CLASS_DERIVATION_1(TFirePhysicsParameters, TGasBaseParameters, FIRE_PHYSICS_HEADER)
IMPLEMENT_CLASS_ID(TFirePhysics)
IMPLEMENT_CLASS_DERIVATION_1(TFirePhysics, TDVParticleEmitter, FIRE_PHYSICS_HEADER)
IMPLEMENT_CLASS_ID(TFireParameters)
IMPLEMENT_CLASS_DERIVATION_1(TFireParameters, TFirePhysicsParameters, FIRE_PHYSICS_HEADER)
IMPLEMENT_CLASS_ID(TFire)
IMPLEMENT_CLASS_DERIVATION_1(TFire, TFirePhysics, FIRE_PHYSICS_HEADER)

namespace {

constexpr float kPi = 3.14159265358979f;
// Seconds. A frame of 0.5 s moves particles by 0.1 s only, so a hitch doesn't fling them far; fire
// durations are measured on the game clock and aren't slowed by this.
constexpr float kLargestStep = 0.1f;

float Now() { return GetGameTimer().GetFrameTimeSeconds(); }

// 0 stands for no texture, and Draw then sets none.
uint32_t TextureID(const TString& name) { return name.IsEmpty() ? 0 : TResource::StrToID(name.GetData()); }

// The clamp keeps the shift within the top byte: an alpha of 382 would otherwise wrap round to
// 126. rgb must leave its own top byte zero, since it is merged with OR.
TPackColour Colour(uint32_t rgb, float alpha) {
    return TPackColour(uint32_t(std::clamp(alpha, 0.0f, 255.0f)) << 24 | rgb);
}

} // namespace

// ---- Parameters ---------------------------------------------------------------------

void TFirePhysicsParameters::RegisterParameters() {
    TGasBaseParameters::RegisterParameters();
    RegisterParameter("fnSmokeTex", fnSmokeTex);
    RegisterParameter("fnFlameTex", fnFlameTex);
    RegisterParameter("fDyingEnergy", fDyingEnergy);
    RegisterParameter("fSmokeInitialEnergy", fSmokeInitialEnergy);
    RegisterParameter("fSmokeEnergyLoss", fSmokeEnergyLoss);
}

void TFireParameters::RegisterParameters() {
    TFirePhysicsParameters::RegisterParameters();
    RegisterParameter("minmaxCreateRate", minmaxCreateRate);
    RegisterParameter("iParticlesPerCreate", iParticlesPerCreate);
    RegisterParameter("fEmitterDensity", fEmitterDensity);
}

// ---- TFirePhysics -------------------------------------------------------------------

TFirePhysics::TFirePhysics() { m_fPriority = 20.0f; }

// The cast gives null when the parameters are of another class; Process then ends the emitter and
// Draw does nothing.
void TFirePhysics::Setup() {
    TDVParticleEmitter::Setup();
    m_pFireParameters = dynamic_cast<TFirePhysicsParameters*>(m_pParameters);
    if (m_pFireParameters) {
        m_uSmokeTextureID = TextureID(m_pFireParameters->fnSmokeTex);
        m_uFlameTextureID = TextureID(m_pFireParameters->fnFlameTex);
        m_Attractor.Find(m_vPosition, m_pFireParameters->m_uAttractorNameID);
    }
    m_bSetUp = true;
}

// Returns a running number, not a slot, or -1 when no particle is allowed. A full ring gives up
// its oldest particle even if that is still burning. The slot is the number masked with kRingSize
// - 1, which needs a power of two.
int32_t TFirePhysics::AllocateParticle() {
    if (!AllowParticle()) return -1;
    if (m_iNext - m_iFirst >= kRingSize) ++m_iFirst;
    return m_iNext++;
}

int32_t TFirePhysics::CountFlames() const {
    int32_t count = 0;
    for (int32_t n = m_iFirst; n < m_iNext; ++n) count += m_Particles[n & (kRingSize - 1)].flame != 0;
    return count;
}

int32_t TFirePhysics::CountSmoke() const {
    int32_t count = 0;
    for (int32_t n = m_iFirst; n < m_iNext; ++n) {
        const TFireParticle& p = m_Particles[n & (kRingSize - 1)];
        count += !p.flame && p.energy > 0.0f;
    }
    return count;
}

// Sets only spin and the flame flag; position, energy and alpha are the caller's to fill in,
// because the slot may still hold an old particle.
void TFirePhysics::IgniteFlame(TFireParticle& p) const {
    p.angle = EffectsUniform(-kPi, kPi);
    p.spinRate = EffectsUniform(-kPi, kPi) * (m_pFireParameters ? m_pFireParameters->fSpinRate : 0.0f);
    p.flame = 1;
}

// Needs m_pFireParameters, which Process has checked. Alpha means opacity for a flame but the
// reverse for smoke, which is drawn with 1 - alpha. A flame out of energy becomes smoke in the
// same slot with alpha 0, so full smoke takes over just where the flame has faded out, with a
// random kick of up to one unit of speed.
void TFirePhysics::UpdateAlpha(TFireParticle& p, float dt) {
    const TFirePhysicsParameters& k = *m_pFireParameters;
    if (p.flame && p.energy <= 0.0f) {
        p.flame = 0;
        p.alpha = 0.0f;
        p.energy = k.fSmokeInitialEnergy;
        p.energyLoss = k.fSmokeEnergyLoss;
        p.widthChange = p.heightChange = 0.0f;
        const float m = EffectsUniform(0.0f, 1.0f);
        p.velocity = p.velocity + EffectsUnitVector() * m;
        return;
    }
    if (p.flame) {
        if (p.energy < k.fDyingEnergy)
            p.alpha = k.fDyingEnergy > 0.0f ? p.energy / k.fDyingEnergy : 0.0f;
        else if (p.alpha < 1.0f)
            p.alpha += k.fAlphaChange * dt;
    } else {
        // Alpha stays clamped at 0, smoke at its thickest, until energy falls to 1; from there it
        // rises and the smoke thins out.
        p.alpha += p.energy > 1.0f ? -k.fAlphaChange * dt : k.fAlphaChange * dt;
    }
    p.alpha = std::clamp(p.alpha, 0.0f, 1.0f);
}

void TFirePhysics::Process() {
    const float dt = std::min(GetGameTimer().GetFrameStepSeconds(), kLargestStep);
    TDVParticleEmitter::Process();
    ResetBounds();
    // A prototype of the wrong parameter class has nothing to move.
    if (!m_pFireParameters) {
        SetFinished();
        return;
    }
    m_Attractor.DropIfFinished();
    // Sampled once at the emitter, so all its particles share one wind in a frame.
    const TVector3 wind = EmitterWind(m_vPosition, m_pFireParameters->fWindScale);
    bool anyLive = false;
    for (int32_t n = m_iFirst; n < m_iNext; ++n) {
        TFireParticle& p = Particle(n);
        // A flame without energy isn't dead yet: it must still reach UpdateAlpha to become smoke.
        if (p.energy <= 0.0f && !p.flame) {
            // Only dead particles ahead of the first live one are dropped. With 10 dead, 11 live
            // and 12 dead, m_iFirst becomes 11, and 12 keeps its slot until 11 has died.
            if (!anyLive) m_iFirst = n + 1;
            continue;
        }
        anyLive = true;
        MoveParticle(p, *m_pFireParameters, wind, dt, m_Attractor.Get());
        UpdateAlpha(p, dt);
        ClampToFloor(p, m_fFloorHeight);
        AddToBounds(p.position, p.width * 0.5f);
    }
    // A stopped emitter lives on until its last smoke is gone and the derived class has nothing
    // left to do.
    if (!anyLive && m_bStopped && !HasWorkLeft()) SetFinished();
}

void TFirePhysics::Draw(TSpriteFactory3D& batch) {
    if (!m_pFireParameters) return;
    const TFirePhysicsParameters& k = *m_pFireParameters;
    TBaseSprite& sprite = batch.GetTemplateSprite();
    sprite = TBaseSprite();
    batch.SetUVRect(TSpriteUVRect());
    // Smoke goes first so that the flames are drawn over it.
    if (k.fSmokeInitialEnergy > 0.0f) {
        sprite.SetRenderState(Sprite3DRenderStateP);
        if (m_uSmokeTextureID) SetSpriteStageTextureByID(&sprite, 0, m_uSmokeTextureID);
        for (int32_t n = m_iFirst; n < m_iNext; ++n) {
            const TFireParticle& p = Particle(n);
            const bool smoke = !p.flame && p.energy > 0.0f;
            // Smoke fades in under a dying flame: with fDyingEnergy 2 and energy 0.5, the flame's
            // alpha is 0.25 and the smoke's is 75 of 255. The energy test leaves out flames that
            // are still fading in.
            const bool dying = p.alpha > 0.0f && p.alpha < 1.0f && p.energy < k.fDyingEnergy;
            if (!smoke && !dying) continue;
            sprite.SetRotation(p.angle);
            batch.DrawSprite(p.position, TVector2(p.width, p.height), Colour(0xFFFFFF, (1.0f - p.alpha) * 100.0f));
        }
    }
    // Each flame is drawn twice, first as a black sprite of at most alpha 127, then additively in
    // white, so that its light is added over a darkened background.
    for (int pass = 0; pass < 2; ++pass) {
        sprite.SetRenderState(pass == 0 ? Sprite3DRenderStateP : AdditiveSpriteRenderState);
        if (m_uFlameTextureID) SetSpriteStageTextureByID(&sprite, 0, m_uFlameTextureID);
        for (int32_t n = m_iFirst; n < m_iNext; ++n) {
            const TFireParticle& p = Particle(n);
            if (!p.flame) continue;
            sprite.SetRotation(p.angle);
            const TPackColour colour = pass == 0 ? Colour(0, std::round(p.alpha * 127.0f))
                                                 : Colour(0xFFFFFF, std::round(p.alpha * k.fAlphaMultiplier * 255.0f));
            batch.DrawSprite(p.position, TVector2(p.width, p.height), colour);
        }
    }
}

// ---- TFire --------------------------------------------------------------------------

void TFire::Setup() {
    TFirePhysics::Setup();
    m_pFireEmitterParameters = dynamic_cast<TFireParameters*>(m_pParameters);
    m_SpawnPoints.clear();
    if (m_pBurningObject && m_pFireEmitterParameters) SampleSpawnPoints();
    // Process waits for a time strictly past this one, so setting it a second back lets the first
    // flames appear even in the frame of Setup.
    m_fNextCreateTime = Now() - 1.0f;
    m_fStartTime = Now();
}

// Points over the object: as many per row and column as its turned box is
// long times the density, at least one; each a random point of the box
// pulled a quarter unit outwards.
void TFire::SampleSpawnPoints() {
    const TVector3* box = m_pBurningObject->GetBoundingBox();
    if (!box) return; // no model: the fire burns at its own position
    const TQuaternion& turn = m_pBurningObject->GetOrientation();
    const TVector3 a = turn * box[0], b = turn * box[1];
    const float density = m_pFireEmitterParameters->fEmitterDensity;
    // A turned box spanning 3 by 1 units at density 2 gives 7 times 3, or 21 points. Height
    // doesn't count.
    const int32_t nx = int32_t(std::fabs(b.x - a.x) * density) + 1;
    const int32_t ny = int32_t(std::fabs(b.y - a.y) * density) + 1;
    const TVector3 centre = (box[0] + box[1]) * 0.5f;
    for (int32_t i = 0; i < nx * ny; ++i) {
        TVector3 local(EffectsUniform(box[0].x, box[1].x), EffectsUniform(box[0].y, box[1].y),
                       EffectsUniform(box[0].z, box[1].z));
        TVector3 out = local - centre;
        const float length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
        // A point exactly at the centre has no outward direction and stays there, which also
        // avoids dividing by zero.
        if (length > 0.0f) local = local + out * (0.25f / length);
        m_SpawnPoints.push_back(m_pBurningObject->GetPosition() + turn * local);
    }
}

void TFire::SetPosition(const TVector3& position) {
    if (position.x != m_vPosition.x || position.y != m_vPosition.y || position.z != m_vPosition.z) {
        // The spawn points are in world space, so they must shift along with the fire; the shift
        // has to be taken before m_vPosition changes.
        const TVector3 shift = position - m_vPosition;
        for (TVector3& point : m_SpawnPoints) point = point + shift;
    }
    m_vPosition = position;
}

// A fire switched off (intensity 0, an object effect out of its hours or
// its state) makes no flames; those already burning burn out.
void TFire::CreateFlame(const TVector3& at) {
    if (m_bStopped || !(m_fIntensity > 0.0f) || !m_pFireEmitterParameters) return;
    const int32_t n = AllocateParticle();
    if (n < 0) return;
    const TFireParameters& k = *m_pFireEmitterParameters;
    TFireParticle& p = Particle(n);
    p.position = DeviatedPosition(at, k);
    LaunchParticle(p, k, m_vDirection, m_vInheritedVelocity, m_fIntensity);
    p.alpha = 0.0f;
    IgniteFlame(p);
}

// Call after Setup, which would overwrite the start time. The flag holds off the duration check
// for one Process, so a fire already past its duration still throws one batch of flames before it
// stops.
void TFire::ResumeFrom(float startTime) {
    m_fStartTime = startTime;
    m_bLastFlames = true;
}

// Longest time from start to last smoke, or -1 if there is no duration or a particle would never
// run out of energy. Duration 5, flame energy 10 losing 4 and smoke energy 3 losing 1.5 give 5 +
// 2.5 + 2 = 9.5 seconds.
float TFire::GetBurnSeconds() const {
    if (!m_pFireEmitterParameters || !(m_pFireEmitterParameters->fEffectDuration > 0.0f)) return -1.0f;
    const TFireParameters& k = *m_pFireEmitterParameters;
    // A particle lives while its energy lasts: a flame's from the most it
    // is given, then its smoke's.
    const float flameEnergy = std::max(std::max(k.minmaxInitialEnergy.x, k.minmaxInitialEnergy.y), 0.0f);
    if (flameEnergy > 0.0f && !(k.fEnergyLoss > 0.0f)) return -1.0f;
    if (k.fSmokeInitialEnergy > 0.0f && !(k.fSmokeEnergyLoss > 0.0f)) return -1.0f;
    const float flame = flameEnergy > 0.0f ? flameEnergy / k.fEnergyLoss : 0.0f;
    const float smoke = k.fSmokeInitialEnergy > 0.0f ? k.fSmokeInitialEnergy / k.fSmokeEnergyLoss : 0.0f;
    return k.fEffectDuration + flame + smoke;
}

// With -1 this is false, so a stopped fire without a known length ends as soon as its particles
// are dead.
bool TFire::HasWorkLeft() const {
    const float seconds = GetBurnSeconds();
    return seconds >= 0.0f && Now() - m_fStartTime <= seconds;
}

void TFire::Process() {
    if (m_pFireEmitterParameters) {
        const TFireParameters& k = *m_pFireEmitterParameters;
        if (k.fEffectDuration > 0.0f && Now() - m_fStartTime > k.fEffectDuration && !m_bLastFlames) m_bStopped = true;
        m_bLastFlames = false;
        if (Now() > m_fNextCreateTime) {
            // Without spawn points the batch starts at the fire's own position; otherwise each
            // point gets a full batch, so 21 points at 2 particles make 42 flames.
            if (m_SpawnPoints.empty())
                for (int32_t i = 0; i < k.iParticlesPerCreate; ++i) CreateFlame(m_vPosition);
            for (const TVector3& point : m_SpawnPoints)
                for (int32_t i = 0; i < k.iParticlesPerCreate; ++i) CreateFlame(point);
            // minmaxCreateRate is a wait in seconds, so larger values mean fewer flames. It counts
            // from now, so a slow frame yields one batch and no catching up.
            m_fNextCreateTime = Now() + EffectsUniform(k.minmaxCreateRate);
        }
    }
    // Runs after creation, so new flames are moved in the same frame and count as live when the
    // end is decided.
    TFirePhysics::Process();
    LogFirstSmoke();
}

// Logs once per fire. It follows the shared Process because that is where flames turn into smoke.
void TFire::LogFirstSmoke() {
    if (m_bSmokeLogged || !m_pFireEmitterParameters) return;
    const int32_t smoke = CountSmoke();
    if (smoke == 0) return;
    m_bSmokeLogged = true;
    TracewellDebugPrintf("Fire %s: %d flames, %d smoke\n", m_pFireEmitterParameters->m_sEffectName.GetData(),
                         int(CountFlames()), int(smoke));
}
