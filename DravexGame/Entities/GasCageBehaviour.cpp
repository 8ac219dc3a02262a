#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "DravexGame/Entities/TrapEffectsPending.h"

namespace {

const char* const kGasEffectTypes[kGasEffectNone] = {"KNOCKOUT", "POISON", "ATTENTIONDRAIN", "LOYALTYDRAIN",
                                                     "SMARTSDRAIN"};

} // namespace

const char* TGasCageBehaviour::GasEffectType(int32_t gasEffect) {
    return gasEffect >= 0 && gasEffect < kGasEffectNone ? kGasEffectTypes[gasEffect] : nullptr;
}

TGasCageBehaviour::~TGasCageBehaviour() { EndGas(); }

void TGasCageBehaviour::EndGas() {
    for (TTrapEffect*& emitter : mGasEmitters) EndTrapEffect(emitter);
}

void TGasCageBehaviour::ReleaseGas() {
    EndGas();
    const char* type = GasEffectType(GetDescription()->mGasEffect);
    if (!type) return;
    // One emitter for each of the model's two emitter dummies.
    for (int32_t i = 0; i < 2; ++i) {
        mGasEmitters[i] = CreateSFXByType(type);
        mGasEmitters[i]->BindToDummy(i);
        mGasEmitters[i]->AttachTo(mTrap);
        mGasEmitters[i]->Start();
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
        PlayTrapSound("objects", "traps", "gas release", mTrap->GetPosition());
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
