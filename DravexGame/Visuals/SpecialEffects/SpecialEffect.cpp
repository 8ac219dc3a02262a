/*
 * Binds each effect to the current effect manager at construction and turns the first false Update
 * into the end of its task.
 */
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"

#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"

IMPLEMENT_ABSTRACT_CLASS_ID(TSpecialEffect)
IMPLEMENT_CLASS_DERIVATION_1(TSpecialEffect, TDynamicTask, "Visuals/SpecialEffects/SpecialEffect")

TSpecialEffect::TSpecialEffect() : TDynamicTask(*GetSpecialEffectsGlobals()) {}

void TSpecialEffect::Process() {
    if (!Update(EffectFrameTime)) SetFinished();
}
