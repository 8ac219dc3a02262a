#pragma once
// An effect of the effect interface that entities carry while they run.
// TSFXAttractor: a named point (usually a dummy of a model) that particles
// drift to and vanish at; every live one is in the attractor list. It has no
// emitter and runs as a task, until its duration has passed (none: until
// finished from outside).
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"

#include <cstdint>
#include <vector>

class TSFXAttractor : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXAttractor)

public:
    TSFXAttractor();

    void Start() override {}
    // Follows the entity; a positive duration counts down by the frame.
    void Process() override;

    TString m_sName = "Any";
    uint32_t m_uNameID;
    float m_fKillDist = -1.0f;
    float m_fDuration = -1.0f; // seconds

protected:
    ~TSFXAttractor() override;
    void RegisterParameters() override;
    void ParametersUpdated() override;
};

// Every live attractor, in creation order.
const std::vector<TSFXAttractor*>& GetAttractorList();
