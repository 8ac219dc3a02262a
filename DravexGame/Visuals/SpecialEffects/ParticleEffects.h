#pragma once
// TSFXGas: a gas plume of the effect interface, the emitter of its
// prototype.
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"

class TSFXGas : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXGas)

protected:
    ~TSFXGas() override = default;
};
