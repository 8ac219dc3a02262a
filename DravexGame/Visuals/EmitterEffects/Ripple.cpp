/*
 * Shows one additive ring model on the water that fades in, scrolls its texture, fades out and
 * jumps to a new random spot. Start builds the render state and the model, and PlaceRing picks the
 * spot from the entity's dummy. Step then drives everything from m_fPhase, writing the fade into
 * the render state's texture factor and the scroll into mTextureMatrix. Until Start has run with
 * an entity set, Step does nothing.
 */
#include "DravexGame/Visuals/EmitterEffects/Ripple.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"
#include "Middleware/TarnGraphics/RenderState.h"

#include <algorithm>

IMPLEMENT_CLASS_ID(TSFXRipple)
IMPLEMENT_CLASS_DERIVATION_1(TSFXRipple, TGameSFXInterface, "Visuals/EmitterEffects/ParticleEffectInterface")

namespace {

constexpr const char* kRippleModel = "Effect_Water_Ripple_A.GR2";
constexpr float kSpread = 10.0f;
constexpr float kScrollSpeed = 0.15f;
// The texture transform flag of a 2D transform.
constexpr uint32_t kTextureTransform2D = 2;

float Spread() { return EffectsUniform(-kSpread, kSpread); }

} // namespace

TSFXRipple::TSFXRipple() : TGameSFXInterface(*GetEffectInterfaceManager()) {
    mTextureMatrix = TMatrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

TSFXRipple::~TSFXRipple() {
    // The model leaves the scene before it is deleted, so the grid is not left holding a dead
    // pointer.
    if (m_pModel && GetWorldGrid().IsInScene(m_pModel)) GetWorldGrid().RemoveFromScene(m_pModel);
    delete m_pModel;
    delete m_pRenderState;
}

void TSFXRipple::Start() {
    // A second call returns here once the model exists, so neither owned object is allocated
    // twice.
    if (!m_pEntity || m_pModel) return;
    m_pRenderState = new TRenderState("Ripple");
    if (TRenderState* lights = GetEffectMaterial("AnimatingLights")) m_pRenderState->AssignFrom(*lights);
    m_pRenderState->mSrcBlend = BLEND_SRCALPHA;
    m_pRenderState->mDestBlend = BLEND_ONE;
    m_pRenderState->mAlphaBlend = true;
    m_pRenderState->mTextureFactor = 0xFFFFFFFFu;
    // The address of the member matrix is passed, and Step later changes that same matrix in
    // place.
    m_pRenderState->SetTextureTransform(0, &mTextureMatrix, kTextureTransform2D);
    m_pModel = new TEntityElementClump;
    m_pModel->AddGeometry(kRippleModel, 0);
    m_pModel->SetRenderState(m_pRenderState);
    PlaceRing();
    GetWorldGrid().AddToScene(m_pModel);
}

// A spot around the entity's dummy where the model stands in the world (the
// entity's position without a model or dummy).
void TSFXRipple::PlaceRing() {
    TVector3 centre = m_pEntity->GetPosition();
    if (TEntityElementClump* model = m_pEntity->GetClump()) GetDummyWorldPos(*model, m_iAttachDummy, centre);
    const float x = Spread(), y = Spread();
    m_vPosition = TVector3(centre.x + x, centre.y + y, centre.z + 0.1f);
    TMatrix4 transform;
    transform.MakeTranslate(m_vPosition);
    m_pModel->SetWorldTrans(transform);
}

void TSFXRipple::Process() { Step(EffectFrameTime); }

void TSFXRipple::Step(float dt) {
    if (!m_pModel) return;
    // Half way through the fade in, at phase 0.25, alpha is 0.25 / 0.5 * 255, cut to 127. A step
    // may overshoot kCycle, and the clamp to zero then keeps a negative float out of the unsigned
    // cast.
    m_fPhase += dt;
    uint32_t alpha = 255;
    if (m_fPhase < kFade)
        alpha = uint32_t(m_fPhase / kFade * 255.0f);
    else if (kCycle - m_fPhase < kFade)
        alpha = uint32_t(std::max(kCycle - m_fPhase, 0.0f) / kFade * 255.0f);
    if (m_fPhase <= kCycle) {
        mTextureMatrix[2][1] -= kScrollSpeed * dt;
    } else {
        // The ring moves only on the step that passes the cycle's end, with alpha 0, so the jump
        // is not seen.
        PlaceRing();
        m_fPhase = 0.0f;
        mTextureMatrix[2][1] = 0.0f;
        alpha = 0;
    }
    m_pRenderState->mTextureFactor = (alpha << 24) | 0x00FFFFFFu;
}
