/*
 * Shows a self-lit model at an entity for a short time while its texture scrolls. The base class
 * builds the model with its own render state, adds it to the scene and removes it again. Each
 * derived Update copies the entity's current transform, adjusts it, calls Place and then returns
 * the result of Age, which ends the effect when the time is up.
 */
#include "DravexGame/Visuals/SpecialEffects/IndicatorEffects.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "TarnBase/Resources/Resource.h"

IMPLEMENT_ABSTRACT_CLASS_ID(TIndicatorEffect)
IMPLEMENT_CLASS_DERIVATION_1(TIndicatorEffect, TSpecialEffect, "Visuals/SpecialEffects/IndicatorEffects")
IMPLEMENT_ABSTRACT_CLASS_ID(TAlertBroadcastIndicator)
IMPLEMENT_CLASS_DERIVATION_1(TAlertBroadcastIndicator, TIndicatorEffect, "Visuals/SpecialEffects/IndicatorEffects")
IMPLEMENT_ABSTRACT_CLASS_ID(TDeactivateTrapIndicator)
IMPLEMENT_CLASS_DERIVATION_1(TDeactivateTrapIndicator, TIndicatorEffect, "Visuals/SpecialEffects/IndicatorEffects")

namespace {

constexpr float kTrapIndicatorLift = 1.5f;
// The texture transform takes two coordinates.
constexpr uint32_t kTwoCoordinates = 2;

} // namespace

TIndicatorEffect::TIndicatorEffect(TEntity* entity, const char* model, float lifetime)
    : mEntity(entity), mModelID(TResource::StrToID(model)), mLifetime(lifetime),
      mTextureMatrix(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
      mWorldTransform(TMatrix4::StaticI) {
    if (mEntity) mEntity->AddRef();
    // Without an entity or its clump the model starts at the identity transform.
    if (TEntityElementClump* clump = mEntity ? mEntity->GetClump() : nullptr) mWorldTransform = clump->GetWorldTrans();
    mClump = new TElementClump;
    mClump->AddGeometry(model, 0);
    // The self-lit animated look, scrolled by this indicator alone.
    mRenderState = new TRenderState("IndicatorLights");
    // Copying the shared material lets this indicator set its own texture transform without
    // changing the material for its other users.
    if (TRenderState* lights = GetEffectMaterial("AnimatingLights")) mRenderState->AssignFrom(*lights);
    // The state is given the member's address once; Age then changes that same matrix.
    mRenderState->SetTextureTransform(0, &mTextureMatrix, kTwoCoordinates);
    mClump->SetRenderState(mRenderState);
    Place();
    GetWorldGrid().AddToScene(mClump);
}

TIndicatorEffect::~TIndicatorEffect() {
    if (mEntity) mEntity->Release();
    // The clump leaves the scene before it is deleted, and the render state it uses goes after it.
    if (GetWorldGrid().IsInScene(mClump)) GetWorldGrid().RemoveFromScene(mClump);
    delete mClump;
    delete mRenderState;
}

void TIndicatorEffect::Place() { mClump->SetWorldTrans(mWorldTransform); }

bool TIndicatorEffect::Age(float dt) {
    // A rate of 1 lowers the offset by 0.5 in half a second; a rate of -1 raises it by as much.
    mTextureMatrix[2][1] -= dt * mScrollRate;
    mLifetime -= dt;
    return mLifetime >= 0.0f;
}

// --- Alert broadcast ---

TAlertBroadcastIndicator::TAlertBroadcastIndicator(TEntity* entity)
    : TIndicatorEffect(entity, "Indicator_AlertBroadcast_A.GR2", 3.0f) {}

TAlertBroadcastIndicator::TAlertBroadcastIndicator(TEntity* entity, float lifetime, float radius)
    : TIndicatorEffect(entity, "Indicator_AlertBroadcast_A.GR2", lifetime) {
    // A radius of 30 gives a scale of 3.
    mScale = radius * 0.1f;
    mScrollRate = -1.0f;
}

bool TAlertBroadcastIndicator::Update(float dt) {
    // An entity that has lost its model ends the indicator at once.
    TEntityElementClump* clump = mEntity ? mEntity->GetClump() : nullptr;
    if (!clump) return false;
    mWorldTransform = clump->GetWorldTrans();
    // Scales the three axis rows and leaves row 3, the translation, so the model stays at the
    // entity. The fresh copy above keeps the scale from compounding each frame.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) mWorldTransform[row][column] *= mScale;
    Place();
    return Age(dt);
}

// --- Deactivate trap ---

TDeactivateTrapIndicator::TDeactivateTrapIndicator(TEntity* character, TEntity* trap)
    : TIndicatorEffect(character, "Indicator_DeactivateTrap_A.GR2", 1.0f), mTrap(trap) {
    // Update does not read the trap; the reference keeps it alive for GetTrap.
    if (mTrap) mTrap->AddRef();
}

TDeactivateTrapIndicator::~TDeactivateTrapIndicator() {
    if (mTrap) mTrap->Release();
}

bool TDeactivateTrapIndicator::Update(float dt) {
    if (!mEntity || !mEntity->IsActive()) return false;
    // While the character has no model the last transform stays in use and the time still runs.
    // The lift is added to a fresh copy, so it stays at 1.5 and does not add up.
    if (TEntityElementClump* clump = mEntity->GetClump()) {
        mWorldTransform = clump->GetWorldTrans();
        mWorldTransform[3][2] += kTrapIndicatorLift;
    }
    Place();
    return Age(dt);
}
