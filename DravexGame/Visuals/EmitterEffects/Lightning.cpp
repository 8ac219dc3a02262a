/*
 * Lightning is struck in two halves. The effect keeps counted targets, the first of them the
 * source, and when its strike timer runs out it collects points on the targets and hands them to
 * its emitter. The emitter lays down one segment at once, grows the rest when its fork timer falls
 * below zero, drains the segments' energy each frame and draws those with some left. The emitter's
 * Setup must run before a strike, because it finds the parameters both halves read.
 */
#include "DravexGame/Visuals/EmitterEffects/Lightning.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#define LIGHTNING_HEADER "Visuals/EmitterEffects/Lightning"

IMPLEMENT_CLASS_ID(TLightningParameters)
IMPLEMENT_CLASS_DERIVATION_1(TLightningParameters, TSharedParticleParameters, LIGHTNING_HEADER)
IMPLEMENT_CLASS_ID(TLightningEmitter)
IMPLEMENT_CLASS_DERIVATION_1(TLightningEmitter, TDVParticleEmitter, LIGHTNING_HEADER)
IMPLEMENT_CLASS_ID(TSFXLightning)
IMPLEMENT_CLASS_DERIVATION_1(TSFXLightning, TEffectInterface, LIGHTNING_HEADER)

namespace {

// The timers and the energy loss move on by at most this much in a frame: a hitch of 2 seconds
// counts as 0.25.
constexpr float kLargestStep = 0.25f;
constexpr float kBoundsMargin = 0.25f;
constexpr int32_t kElectrocutionDummy = 3;
// How far off its model's surface a target is struck.
constexpr float kStrikeInset = 0.25f;

float Now() { return GetGameTimer().GetFrameTimeSeconds(); }

float Length(const TVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TVector3 Cross(const TVector3& a, const TVector3& b) {
    return TVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

bool Same(const TVector3& a, const TVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// One strike's points; every lightning effect reuses it.
std::vector<TVector3>& StrikePoints() {
    // Strikes clear the list but keep its memory. AddStrike copies the points, so the next effect
    // may refill it.
    static std::vector<TVector3> points;
    return points;
}

void StartSparks(const TVector3& at) {
    static const uint32_t kSparks = TResource::StrToID("SPARKS");
    if (!FindEffectParameters(kSparks)) return;
    TGameSFXInterface* sparks = CreateSFXByType(kSparks);
    if (!sparks) return;
    sparks->m_vPosition = at;
    sparks->Start();
}

} // namespace

void TLightningParameters::RegisterParameters() {
    TSharedParticleParameters::RegisterParameters();
    RegisterParameter("fnLightningTex", fnLightningTex);
    RegisterParameter("fEffectDuration", fEffectDuration);
    RegisterParameter("fInitialEnergy", fInitialEnergy);
    RegisterParameter("fForkCreateRate", fForkCreateRate);
    RegisterParameter("fEnergyLossRate", fEnergyLossRate);
    RegisterParameter("fForkEngeryTransfer", fForkEngeryTransfer);
    RegisterParameter("fAngleDeviation", fAngleDeviation);
    RegisterParameter("fMinFingerLength", fMinFingerLength);
    RegisterParameter("fMaxFingerLength", fMaxFingerLength);
    RegisterParameter("iStrikePoints", iStrikePoints);
    RegisterParameter("fMinStrikeRate", fMinStrikeRate);
    RegisterParameter("fMaxStrikeRate", fMaxStrikeRate);
    RegisterParameter("fBeamWidth", fBeamWidth);
}

// ---- TLightningEmitter --------------------------------------------------------------

TLightningEmitter::TLightningEmitter() : m_fForkTimer(FLT_MAX) { m_fPriority = 10.0f; }

void TLightningEmitter::Setup() {
    TDVParticleEmitter::Setup();
    // Null when the prototype is of another parameter class; AddStrike, Process and Draw then
    // return before they read a parameter.
    m_pLightningParameters = dynamic_cast<TLightningParameters*>(m_pParameters);
    if (m_pLightningParameters && !m_pLightningParameters->fnLightningTex.IsEmpty())
        m_uTextureID = TResource::StrToID(m_pLightningParameters->fnLightningTex.GetData());
}

// A wrapped pool entry starts again with no children; the parent it had
// before may still point at it, which keeps every pointer inside the pool.
TLightningEmitter::TSegment* TLightningEmitter::NewSegment(TSegment* parent, const TVector3& start, const TVector3& end,
                                                           float energy) {
    // The count is both the next slot to fill and the number of segments Process and Draw go
    // through. After slot 255 it returns to 0.
    TSegment& segment = m_Segments[m_iSegmentCount];
    m_iSegmentCount = (m_iSegmentCount + 1) % kPoolSize;
    segment = TSegment();
    segment.start = start;
    segment.end = end;
    segment.energy = energy;
    // When the wrap hands out the parent's own slot, the segment is not linked to itself.
    if (parent && parent != &segment && parent->childCount < 4) parent->children[parent->childCount++] = &segment;
    return &segment;
}

void TLightningEmitter::AddStrike(const TVector3& source, const std::vector<TVector3>& points) {
    SetPosition(source);
    m_PendingPoints = points;
    m_fStrikeStartTime = Now();
    // The new bolt's first segment takes slot 0, the root from which Process starts its walk.
    m_iSegmentCount = 0;
    if (!m_pLightningParameters) return;
    const TLightningParameters& k = *m_pLightningParameters;
    // The root shows at once and the branches wait for this delay. Before the first strike the
    // timer holds FLT_MAX, so nothing grows.
    m_fForkTimer = k.fForkCreateRate;
    if (points.empty()) return;
    TVector3 d = points.front() - source + EffectsUnitVector() * (EffectsUniform(0.0f, 1.0f) * k.fAngleDeviation);
    const float length = Length(d);
    if (length > 0.0f) d = d * (1.0f / length);
    const float reach = std::sqrt(length);
    // The root is one finger long, but at most the square root of the distance: at distance 9 a
    // finger drawn as 3.5 is cut to 3.
    const float step = std::min(EffectsUniform(k.fMinFingerLength, k.fMaxFingerLength), reach);
    if (AllowParticle()) NewSegment(nullptr, source, source + d * step, k.fInitialEnergy);
}

bool TLightningEmitter::GrowBranch(TSegment& leaf) {
    // False leaves the bolt and the pending points as they were, and ends the growth loop in
    // Process.
    if (leaf.childCount >= 4 || m_PendingPoints.empty() || !AllowParticle()) return false;
    const TLightningParameters& k = *m_pLightningParameters;
    // A copy, because the erase below moves the list's elements while still comparing them with
    // this point.
    const TVector3 target = m_PendingPoints.front();
    TVector3 dir = target - leaf.end;
    const float length = Length(dir);
    if (length > 0.0f) dir = dir * (1.0f / length);
    const float reach = std::sqrt(length);
    float travelled = 0.0f;
    TSegment* parent = &leaf;
    // The running total is also the length of the next step, so the steps get longer on the way.
    // With distance 100, fingers of 2 and a deviation of 1 the limit is 10 - 2 - 1 = 7: steps of
    // about 2, 4, 6 and 8 are made. The total grows even when a segment is refused, so the loop
    // ends as long as fingers have a positive length.
    while (reach - k.fMaxFingerLength - k.fAngleDeviation > travelled) {
        travelled += EffectsUniform(k.fMinFingerLength, k.fMaxFingerLength);
        const TVector3 offset =
            dir * travelled + EffectsUnitVector() * (EffectsUniform(0.0f, 1.0f) * k.fAngleDeviation);
        if (AllowParticle())
            parent = NewSegment(parent, parent->end, parent->end + offset, k.fForkEngeryTransfer * parent->energy);
    }
    // This segment ends on the target itself, without deviation, so the next branch can start from
    // there.
    if (AllowParticle()) NewSegment(parent, parent->end, target, k.fForkEngeryTransfer * parent->energy);
    // Duplicates of the target go with it and get no branch of their own.
    m_PendingPoints.erase(std::remove_if(m_PendingPoints.begin(), m_PendingPoints.end(),
                                         [&](const TVector3& p) { return Same(p, target); }),
                          m_PendingPoints.end());
    return true;
}

void TLightningEmitter::Process() {
    const float dt = std::min(GetGameTimer().GetFrameStepSeconds(), kLargestStep);
    TDVParticleEmitter::Process();
    ResetBounds();
    if (!m_pLightningParameters) return;
    const TLightningParameters& k = *m_pLightningParameters;
    // A duration of zero or less sets no limit. Stopping ends the growth, while segments already
    // made go on losing energy.
    if (k.fEffectDuration > 0.0f && Now() - m_fStrikeStartTime > k.fEffectDuration) m_bStopped = true;
    m_fForkTimer -= dt;
    if (m_fForkTimer < 0.0f && !m_bStopped) {
        for (bool grew = true; grew && !m_PendingPoints.empty();) {
            // First children lead from the root to the end of the latest branch, so the next one
            // continues from the point just reached. All pending points are taken in the same
            // frame unless a branch is refused.
            TSegment* leaf = &m_Segments[0];
            // A wrapped pool can link a segment back to itself: the walk
            // stops after as many steps as the pool holds.
            for (int32_t depth = 0; leaf->childCount > 0 && depth < kPoolSize; ++depth) leaf = leaf->children[0];
            grew = GrowBranch(*leaf);
        }
    }
    if (m_iSegmentCount > 0) {
        bool anyLit = false;
        for (int32_t i = 0; i < m_iSegmentCount; ++i) {
            TSegment& segment = m_Segments[i];
            // Tested before the loss is taken off, so a bolt that goes dark in this frame keeps
            // its slots until the next.
            anyLit |= segment.energy > 0.0f;
            segment.energy -= dt * k.fEnergyLossRate;
            AddToBounds(segment.start, kBoundsMargin);
            AddToBounds(segment.end, kBoundsMargin);
        }
        if (!anyLit && m_bStopped) m_iSegmentCount = 0;
    }
    // Adding the rate keeps the overshoot: -0.02 with a rate of 0.1 gives 0.08.
    if (m_fForkTimer < 0.0f) m_fForkTimer += k.fForkCreateRate;
}

void TLightningEmitter::Draw(TSpriteFactory3D& batch) {
    static const TSpriteUVRect kQuarters[4] = {
        {0.0f, 0.5f, 0.0f, 0.5f}, {0.5f, 1.0f, 0.0f, 0.5f}, {0.0f, 0.5f, 0.5f, 1.0f}, {0.5f, 1.0f, 0.5f, 1.0f}};
    if (!m_pLightningParameters) return;
    TBaseSprite& sprite = batch.GetTemplateSprite();
    sprite = TBaseSprite();
    sprite.SetRenderState(AdditiveSpriteRenderState);
    if (m_uTextureID) SetSpriteStageTextureByID(&sprite, 0, m_uTextureID);
    TCamera* camera = m_pManager ? m_pManager->GetCamera() : nullptr;
    const TVector3 view = camera ? camera->GetToDir() : TVector3(0.0f, 0.0f, -1.0f);
    for (int32_t i = 0; i < m_iSegmentCount; ++i) {
        const TSegment& segment = m_Segments[i];
        if (segment.energy <= 0.0f) continue;
        TVector3 axis = segment.end - segment.start;
        const float length = Length(axis);
        if (length > 0.0f) axis = axis * (1.0f / length);
        const TVector3 centre = (segment.start + segment.end) * 0.5f;
        // The low 16 bits times four, shifted down by 16, give 0 to 3: 0xC000 gives 3. A new
        // quarter of the texture is drawn in each call, so the segments flicker.
        batch.SetUVRect(kQuarters[((EffectsRandom.iRand32() & 0xFFFF) * 4) >> 16]);
        // The cross product lies across both the segment and the view direction, which turns the
        // strip's face to the camera. The colour does not depend on the energy left.
        batch.DrawSprite(centre, axis, Cross(view, axis), TVector2(length, m_pLightningParameters->fBeamWidth),
                         TPackColour(0xFFFFFFFFu));
    }
}

// ---- TSFXLightning ------------------------------------------------------------------

TSFXLightning::TSFXLightning() { m_uEffectType = 2; }

namespace {

// The electrocution ends: the character shows again.
void EndSkeleton(TCharacterSkeletonEffect*& skeleton) {
    if (!skeleton) return;
    skeleton->SetFinished();
    skeleton->Release();
    skeleton = nullptr;
}

} // namespace

TSFXLightning::~TSFXLightning() {
    // SetFinished empties the list, so this serves an effect that is destroyed with targets still
    // in it.
    for (TTarget& target : m_Targets) {
        EndSkeleton(target.skeleton);
        target.entity->Release();
    }
    if (m_pBoltEmitter) m_pBoltEmitter->Release();
}

void TSFXLightning::AddTarget(TEntity* entity, int32_t dummy, bool electrocute) {
    if (!entity) return;
    const bool character = electrocute && entity->IsKindOf(ET_Character);
    if (character && dummy == -1) dummy = kElectrocutionDummy;
    TCharacterSkeletonEffect* skeleton = nullptr;
    // Skeletons live in the effect manager of a level.
    if (character && GetSpecialEffectsGlobals()) {
        if (auto* victim = dynamic_cast<TEntCharacter*>(entity)) {
            skeleton = new TCharacterSkeletonEffect(victim);
            skeleton->AddRef();
        }
    }
    // Each entry holds its own reference, so an entity added twice has to be removed twice.
    entity->AddRef();
    m_Targets.push_back({entity, dummy, character, skeleton});
}

void TSFXLightning::RemoveTarget(TEntity* entity) {
    auto found = std::find_if(m_Targets.begin(), m_Targets.end(), [&](const TTarget& t) { return t.entity == entity; });
    if (found == m_Targets.end()) return;
    static const uint32_t kElectrocuted = TResource::StrToID("electrocuted");
    if (entity->IsActive()) entity->StopAnimation(kElectrocuted);
    entity->Release();
    EndSkeleton(found->skeleton);
    // The others keep their order, so when the first entry goes the next one becomes the source.
    m_Targets.erase(found);
}

void TSFXLightning::Start() {
    if (m_Targets.empty()) {
        SetFinished();
        return;
    }
    CreateEmitter();
    m_pBoltEmitter = dynamic_cast<TLightningEmitter*>(m_pEmitter);
    // Without an emitter, CreateEmitter has already finished the effect.
    if (!m_pEmitter) return;
    if (m_pBoltEmitter) m_pBoltEmitter->AddRef();
    m_pEmitter->Setup();
    // From zero, the first Process with a positive frame step strikes at once.
    m_fStrikeTimer = 0.0f;
}

// RemoveTarget finds the front entry by its entity, so each pass takes one out and the loop ends.
// A second call finds neither targets nor bolt and only reaches the base.
void TSFXLightning::SetFinished() {
    while (!m_Targets.empty()) RemoveTarget(m_Targets.front().entity);
    if (m_pBoltEmitter) {
        m_pBoltEmitter->SetFinished();
        m_pBoltEmitter->Release();
        m_pBoltEmitter = nullptr;
    }
    TEffectInterface::SetFinished();
}

bool TSFXLightning::TargetPoint(const TTarget& target, TVector3& point) {
    TEntityElementClump* clump = target.entity->GetClump();
    if (!clump) return false;
    // A model without the dummy or without geometry is struck at the
    // entity's position.
    point = target.entity->GetPosition();
    if (target.dummy != -1)
        GetDummyWorldPos(*clump, target.dummy, point);
    else
        RandomPointOnClump(clump, point, kStrikeInset);
    return true;
}

void TSFXLightning::Process() {
    const float dt = GetGameTimer().GetFrameStepSeconds();
    if (dt <= 0.0f) return;
    m_fStrikeTimer -= std::min(dt, kLargestStep);
    if (m_fStrikeTimer >= 0.0f || m_Targets.empty() || !m_pBoltEmitter || !m_pBoltEmitter->m_pLightningParameters)
        return;
    Strike();
}

void TSFXLightning::Strike() {
    const TLightningParameters& k = *m_pBoltEmitter->m_pLightningParameters;
    TVector3 source;
    // The timer stays below zero when the source has no model, so the strike is tried again in the
    // next frame.
    if (!TargetPoint(m_Targets.front(), source)) return;
    std::vector<TVector3>& points = StrikePoints();
    points.clear();
    // The source is a target too and its points come first: two targets with three strike points
    // each give six, the first three on the source.
    for (const TTarget& target : m_Targets)
        for (int32_t i = 0; i < k.iStrikePoints; ++i) {
            TVector3 point;
            if (!TargetPoint(target, point)) continue;
            point = point + EffectsUnitVector() * k.fAngleDeviation;
            // True for values up to 13107, since 13107 * 5 = 65535 and 13108 * 5 = 65540.
            if (((EffectsRandom.iRand32() & 0xFFFF) * 5) < 65536u) StartSparks(point);
            points.push_back(point);
        }
    m_pBoltEmitter->AddStrike(source, points);
    m_fStrikeTimer += EffectsUniform(k.fMinStrikeRate, k.fMaxStrikeRate);
}

TSFXLightning* CreateLightning(uint32_t effectType) {
    TGameSFXInterface* effect = CreateSFXByType(effectType);
    auto* lightning = dynamic_cast<TSFXLightning*>(effect);
    if (!lightning) {
        // The effect exists although its class is wrong, so the manager has to take it out of its
        // list and drop it.
        if (effect) GetEffectInterfaceManager()->Discard(effect);
        return nullptr;
    }
    lightning->AddRef();
    return lightning;
}

void EndLightning(TSFXLightning*& effect) {
    if (!effect) return;
    effect->MarkEffectHandleDone();
    effect->SetFinished();
    effect->Release();
    effect = nullptr;
}
