#pragma once
// The least of a particle emitter until the particle system is built: the
// counted object that an effect drives, with the two settings a holder
// changes. A stopped emitter emits no more particles and ends once its
// particles are gone; the intensity (0 to 1) dims it.
#include "TarnBase/General/Runtime/RefCount.h"

class TParticleEmitterBase : public TRefCount {
public:
    TParticleEmitterBase() = default;

    bool m_bStopped = false;
    float m_fIntensity = 1.0f;

protected:
    ~TParticleEmitterBase() override = default;
};
