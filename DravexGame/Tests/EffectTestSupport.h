#pragma once
// Effect prototypes for tests of the effects' callers: each names
// TCountedEffect, an effect class that counts its starts by effect type and
// has no emitter. ShutdownEffectInterface lets the prototypes go.
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"

#include <cstdint>
#include <initializer_list>
#include <map>

namespace effecttest {

class TCountedEffect : public TEffectInterface {
    DECLARE_CLASS_ID(TCountedEffect)

public:
    void Start() override;
    // Starts by effect type since the last AddCountedPrototypes.
    static std::map<uint32_t, int>& Starts();
};

// A prototype of TCountedEffect for each type name; the counts start over.
void AddCountedPrototypes(std::initializer_list<const char*> types);
int CountStarts(const char* type);

} // namespace effecttest
