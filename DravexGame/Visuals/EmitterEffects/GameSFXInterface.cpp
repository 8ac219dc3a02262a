/*
 * Names an effect by its task name and place, and passes stop and dim requests to its particle
 * emitter, doing nothing when there is none.
 */
#include "DravexGame/Visuals/EmitterEffects/GameSFXInterface.h"

#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"

IMPLEMENT_ABSTRACT_CLASS_ID(TGameSFXInterface)
IMPLEMENT_CLASS_DERIVATION_2(TGameSFXInterface, TDynamicTask, TParameters, "Visuals/EmitterEffects/GameSFXInterface")

TGameSFXInterface::TGameSFXInterface(TDynamicTaskManager& manager) : TDynamicTask(manager) {}

TString TGameSFXInterface::GetInstanceName() {
    TString position;
    // Reads three floats starting at x, so y and z must follow it directly in memory.
    TParameters::Write(position, &m_vPosition.x, 3);
    return TTask::GetInstanceName().Plus(position.GetData());
}

void TGameSFXInterface::MarkEffectHandleDone() {
    if (m_pEmitter) m_pEmitter->m_bStopped = true;
}

void TGameSFXInterface::SetEmitterIntensity(float intensity) {
    if (m_pEmitter) m_pEmitter->m_fIntensity = intensity;
}
