/*
 * Registers TSFXGas as a class derived from TEffectInterface.
 */
#include "DravexGame/Visuals/SpecialEffects/ParticleEffects.h"

IMPLEMENT_CLASS_ID(TSFXGas)
IMPLEMENT_CLASS_DERIVATION_1(TSFXGas, TEffectInterface, "Visuals/EmitterEffects/ParticleEffectInterface")
