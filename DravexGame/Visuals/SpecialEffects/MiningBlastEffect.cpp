/*
 * Shows one blast of collapsing rock and runs it on the clock of its own animation. The
 * constructor loads both models on one shared transform, starts the collapse, feeds the smoke
 * cloud and throws the fragments. Update ignores its time step: it reads how far the collapse has
 * played, stretches the blast model to match, and drops that model when its share is over. Both
 * models leave through Drop, whether during play or in the destructor.
 */
#include "DravexGame/Visuals/SpecialEffects/MiningBlastEffect.h"

#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/Visuals/SpecialEffects/FlyingModel.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/RandomMersenne.h"
#include "TarnBase/Resources/Resource.h"
#include "Platform/Tracewell/Tracewell.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_ABSTRACT_CLASS_ID(TMiningBlastEffect)
IMPLEMENT_CLASS_DERIVATION_1(TMiningBlastEffect, TSpecialEffect, "Visuals/SpecialEffects/MiningBlastEffect")

namespace {

// The blast stretches during this share of the collapse.
constexpr float kStretchShare = 0.6f;
constexpr float kStretchPlane = 3.0f;
constexpr int32_t kPlayOnce = 2;

// Scales a 32-bit draw by 2^-32 in double precision. The last narrowing to float can round the
// highest draws up to exactly 1.
float Uniform() { return float(double(GetGameRandom().iRand32()) * (1.0 / 4294967296.0)); }

// A vector of zero length becomes straight up, which avoids a division by zero.
TVector3 Normalised(const TVector3& v) {
    const float length = v.GetLen();
    return length > 0.0f ? TVector3(v.x / length, v.y / length, v.z / length) : TVector3(0.0f, 0.0f, 1.0f);
}

// The name is turned into an ID once, at the first call. Update must look the animation up by the
// same ID the constructor started it with.
uint32_t CollapseID() {
    static const uint32_t id = TResource::StrToID("collapse");
    return id;
}

// Null when the description is missing or its model fails to load. The model is not in the scene
// yet; the caller owns it and adds it.
TEntityElementClump* LoadBlastModel(int index, const TMatrix4& transform) {
    TEntityDescription* description = GetMiningBlastDescription(index);
    TEntityElementClump* model = description ? description->LoadModel(nullptr) : nullptr;
    if (!model) return nullptr;
    model->SetUserPointer(nullptr);
    model->SetWorldTrans(transform);
    model->SetLighting(GetGameSession()->GetIndoorLighting());
    return model;
}

// Thrown up and out, tumbling, for 0.3 s.
void ThrowFragment(const TVector3& position) {
    // A 16-bit draw times 3, shifted down by 16, gives 0, 1 or 2: a draw of 32768 makes 98304,
    // which shifts to 1 and so picks index 3.
    const int index = 2 + int((3u * (GetGameRandom().iRand32() & 0xFFFFu)) >> 16);
    TEntityDescription* description = GetMiningBlastDescription(index);
    auto* fragment = new TFlyingModel;
    fragment->SetModel(description ? description->LoadModel(nullptr) : nullptr, &GetWorldGrid().GetScene(),
                       GetGameSession()->GetIndoorLighting());
    fragment->mPosition = TVector3(position.x, position.y, 2.5f);
    const float u = Uniform(), v = Uniform();
    // The upward 15 outweighs sideways parts of at most 1 each, so the throw leans no more than
    // about 5 degrees from the vertical.
    fragment->mVelocity = Normalised(TVector3(2.0f * u - 1.0f, 2.0f * v - 1.0f, 15.0f));
    fragment->mAcceleration = TVector3(0.0f, 0.0f, -6.5f);
    const float a = Uniform(), b = Uniform(), c = Uniform();
    fragment->mSpinAxis = Normalised(TVector3(2.0f * a - 1.0f, 2.0f * b - 1.0f, 2.0f * c - 1.0f));
    fragment->mSpinSpeed = 5.0f * Uniform();
    fragment->mLife = 0.3f;
}

} // namespace

TMiningBlastEffect::TMiningBlastEffect(const TVector3& position) {
    TMatrix4 transform;
    // The rotation comes first and the translation elements are written after it, so the models
    // turn about the blast's position and not about the world's origin.
    transform.MakeRotateZ(2.0f * 3.1415927f * Uniform());
    transform.m[12] = position.x;
    transform.m[13] = position.y;
    transform.m[14] = position.z;
    m_pCollapseModel = LoadBlastModel(0, transform);
    // The start lies 0.1 s after the current frame, so Update can run before the clip has begun.
    if (m_pCollapseModel)
        if (TAnimationModel* animation = m_pCollapseModel->GetAnimationModel())
            animation->PlayAnimation(GetGameTimer().GetFrameTimeSeconds() + 0.1f, CollapseID(), kPlayOnce);
    m_pBlastModel = LoadBlastModel(1, transform);
    if (m_pBlastModel) GetWorldGrid().AddToScene(m_pBlastModel);
    if (m_pCollapseModel) GetWorldGrid().AddToScene(m_pCollapseModel);
    if (TGasCloud* smoke = GetMiningSmoke()) {
        smoke->AddParticle(TVector3(position.x, position.y, 0.5f));
        // The cloud is not owned here and may have finished since its last particle; it is then
        // put back to work, if there is a manager to run it.
        if (smoke->IsFinished() && ParticleSystemManager) ParticleSystemManager->RestartTask(smoke);
    }
    for (int i = 0; i < 3; ++i) ThrowFragment(position);
    TracewellDebugPrintf("Effects: mining blast at (%.1f, %.1f)%s\n", position.x, position.y,
                         m_pCollapseModel ? "" : " without its collapse model");
}

TMiningBlastEffect::~TMiningBlastEffect() {
    Drop(m_pCollapseModel);
    Drop(m_pBlastModel);
}

// Takes the model out of the scene before deleting it, so the scene keeps no dead pointer.
// Clearing the caller's pointer makes a second call do nothing.
void TMiningBlastEffect::Drop(TEntityElementClump*& model) {
    if (!model) return;
    if (GetWorldGrid().IsInScene(model)) GetWorldGrid().RemoveFromScene(model);
    delete model;
    model = nullptr;
}

bool TMiningBlastEffect::Update(float) {
    TAnimationModel* animation = m_pCollapseModel ? m_pCollapseModel->GetAnimationModel() : nullptr;
    if (!animation) return false;
    animation->Process(GetGameTimer().GetFrameTimeSeconds());
    TAnimationControl* collapse = animation->GetPlayingAnimation(CollapseID());
    if (!collapse || !collapse->mControl || !(GrannyGetControlDurationLeft(collapse->mControl) > 0.0f)) return false;
    if (!m_pBlastModel) return true;
    const float duration = GrannyGetControlLocalDuration(collapse->mControl);
    // Progress through the stretch: with a 2 s collapse the stretch takes 1.2 s, so a clock of 0.6
    // s gives t = 0.5 and a height factor of 3.51.
    float t = duration > 0.0f ? GrannyGetControlRawLocalClock(collapse->mControl) / (duration * kStretchShare) : 1.0f;
    // A clock still short of the delayed start would be negative and squash the model.
    t = std::max(t, 0.0f);
    if (t > 1.0f) {
        Drop(m_pBlastModel);
        return true;
    }
    // Starting from the collapse model's transform, which is not scaled here, keeps the stretch
    // from building up on itself frame after frame. The shift before the scaling and its inverse
    // after it hold one horizontal plane in place.
    TMatrix4 transform = m_pCollapseModel->GetWorldTrans();
    transform.PostTranslate(TVector3(0.0f, 0.0f, -kStretchPlane));
    transform.PostScale(TVector3(1.0f, 1.0f, 5.0f * t + 1.01f));
    transform.PostTranslate(TVector3(0.0f, 0.0f, kStretchPlane));
    m_pBlastModel->SetWorldTrans(transform);
    return true;
}

TMiningBlastEffect* CreateMiningBlastEffect(const TVector3& position) {
    if (!GetSpecialEffectsGlobals()) return nullptr;
    return new TMiningBlastEffect(position);
}
