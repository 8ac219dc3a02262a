/*
 * Runs the visible side of a gas trap: a cage model that stays in the scene, and gas emitters that
 * live only from the attack to the wind-down. OnAddedToGame builds the cage once, Update keeps it
 * on the trap's transform, and OnPhaseChanged moves the trap's own model in and out of the world
 * and starts or ends the gas. The cage pointer is null until OnAddedToGame has run, so the other
 * methods test it.
 */
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/ShadowedModelClump.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "TarnBase/Resources/Resource.h"

namespace {

// The description's mGasEffect is the index here, so the order must match the gas effect numbers.
const char* const kGasEffectTypes[kGasEffectNone] = {"KNOCKOUT", "POISON", "ATTENTIONDRAIN", "LOYALTYDRAIN",
                                                     "SMARTSDRAIN"};

} // namespace

// Null means no gas: kGasEffectNone itself, a negative number or one beyond it. ReleaseGas then
// starts nothing.
const char* TGasCageBehaviour::GasEffectType(int32_t gasEffect) {
    return gasEffect >= 0 && gasEffect < kGasEffectNone ? kGasEffectTypes[gasEffect] : nullptr;
}

TGasCageBehaviour::~TGasCageBehaviour() {
    if (mCage) {
        // The cage leaves the scene before it is deleted, or the scene would keep a dangling
        // pointer.
        if (mCage->IsInWorld()) GetWorldGrid().RemoveFromScene(mCage);
        delete mCage;
    }
    EndGas();
}

// The cage stands over the trap all the time; the trap's own model (the
// gassing machinery) shows only while the trap runs its cycle.
void TGasCageBehaviour::OnAddedToGame() {
    if (mCage) return;
    mCage = new TShadowedModelClump(mTrap);
    // Without the description the clump stays without a model, which is why the animation below is
    // tested for null.
    if (TEntityDescription* description = FindEntityDescription(kCageDescriptionID)) description->LoadModel(mCage);
    // A starting value only; Update copies the trap model's transform over it.
    mCage->SetWorldTrans(TMatrix4::StaticI);
    if (TGameSession* session = GetGameSession()) mCage->SetLighting(session->GetIndoorLighting());
    mCage->mDrawNormally = false;
    mCage->mForceShadow = true;
    mCage->SetShadowEnabled(true);
    mCage->SetRadiusDoubled(true);
    if (TEntityElementClump* model = mTrap->GetClump()) mCage->SetRenderState(model->GetRenderState());
    mCage->BindMeshTextures();
    GetWorldGrid().AddToScene(mCage);
    if (TAnimationModel* animation = mCage->GetAnimationModel())
        animation->PlayAnimation(GetGameTimer().GetFrameTimeSeconds(), TrapAnimID("idle"), 4);
    RefreshAppearance();
}

// Switches off the shadow of the trap's own model; the cage has its own shadow enabled.
void TGasCageBehaviour::RefreshAppearance() {
    if (auto* model = dynamic_cast<TEntityRenderClump*>(mTrap->GetClump())) model->SetShadows(false);
}

void TGasCageBehaviour::Update() {
    TTrapBehaviour::Update();
    if (!mCage) return;
    if (TEntityElementClump* model = mTrap->GetClump()) mCage->SetWorldTrans(model->GetWorldTrans());
    // The cage is no entity of its own, so its animation is advanced from here.
    if (TAnimationModel* animation = mCage->GetAnimationModel())
        animation->Process(GetGameTimer().GetFrameTimeSeconds());
}

// Also runs when no gas was released, from the destructor and at the start of ReleaseGas, so it
// has to accept empty slots.
void TGasCageBehaviour::EndGas() {
    for (TGameSFXInterface*& emitter : mGasEmitters) EndEffectHandle(emitter);
}

void TGasCageBehaviour::ReleaseGas() {
    // Earlier emitters are ended first; otherwise the slots below would be overwritten and their
    // references lost.
    EndGas();
    const char* type = GasEffectType(GetDescription()->mGasEffect);
    if (!type) return;
    TEntityElementClump* model = mTrap->GetClump();
    if (!model) return;
    // One emitter for each emitter dummy the model has; a missing dummy
    // leaves its slot empty.
    static const char* const kDummies[2] = {"Pos_Dummy_GasEmitter01", "Pos_Dummy_GasEmitter02"};
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t dummy = model->GetDummyIndex(kDummies[i]);
        if (dummy < 0) continue;
        TGameSFXInterface* emitter = CreateSFXByType(TResource::StrToID(type));
        if (!emitter) continue;
        // This reference belongs to the slot and keeps the emitter valid until EndGas. The dummy
        // and the entity are set before Start so that the gas begins at the right place.
        emitter->AddRef();
        emitter->m_iAttachDummy = dummy;
        emitter->SetEntity(mTrap);
        emitter->Start();
        mGasEmitters[i] = emitter;
    }
}

// Idle takes the trap out of the world while the cage stays. Phases that play an animation stop
// the earlier ones first. Attack does not add the trap to the world itself; it relies on an
// earlier phase such as the drop having done so.
void TGasCageBehaviour::OnPhaseChanged(int32_t phase) {
    if (mCage) mCage->ApplyShadowHeight(mTrap->GetPosition().z);
    switch (phase) {
    case TrapPhaseIdle: mTrap->RemoveFromWorld(); break;
    case TrapPhaseWindUp: mTrap->AddToWorld(); break;
    case TrapPhaseDrop:
        mTrap->AddToWorld();
        mTrap->StopAllAnimations();
        mTrap->PlayAnimation(TrapAnimID("drop"), 2);
        break;
    case TrapPhaseAttack:
        mTrap->StopAllAnimations();
        mTrap->PlayAnimation(TrapAnimID("attack"), 2);
        ReleaseGas();
        GetGameAudioSound().Play("objects", "traps", "gas release", mTrap->GetPosition(), 1.0f, 0.0f);
        break;
    case TrapPhaseWindDown:
        mTrap->AddToWorld();
        mTrap->StopAllAnimations();
        mTrap->PlayAnimation(TrapAnimID("wind_down"), 2);
        EndGas();
        break;
    default: break;
    }
}
