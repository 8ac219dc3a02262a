#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "TarnBase/Resources/Resource.h"

namespace {

const char* const kGasEffectTypes[kGasEffectNone] = {"KNOCKOUT", "POISON", "ATTENTIONDRAIN", "LOYALTYDRAIN",
                                                     "SMARTSDRAIN"};

} // namespace

const char* TGasCageBehaviour::GasEffectType(int32_t gasEffect) {
    return gasEffect >= 0 && gasEffect < kGasEffectNone ? kGasEffectTypes[gasEffect] : nullptr;
}

TGasCageBehaviour::~TGasCageBehaviour() { EndGas(); }

void TGasCageBehaviour::EndGas() {
    for (TGameSFXInterface*& emitter : mGasEmitters) EndEffectHandle(emitter);
}

void TGasCageBehaviour::ReleaseGas() {
    EndGas();
    const char* type = GasEffectType(GetDescription()->mGasEffect);
    if (!type) return;
    // One emitter for each of the model's two emitter dummies.
    for (int32_t i = 0; i < 2; ++i) {
        TGameSFXInterface* emitter = CreateSFXByType(TResource::StrToID(type));
        if (!emitter) continue;
        emitter->AddRef();
        emitter->m_iAttachDummy = i;
        emitter->SetEntity(mTrap);
        emitter->Start();
        mGasEmitters[i] = emitter;
    }
}

void TGasCageBehaviour::OnPhaseChanged(int32_t phase) {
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
