#pragma once
// Effect prototypes for tests of the effects' callers: counted ones name
// TCountedEffect, an effect class that counts its starts by effect type and
// has no emitter; others name a class and TQuietEmitter, an emitter that
// makes no particles. ShutdownEffectInterface lets the prototypes go.
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"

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

class TQuietEmitter : public TDVParticleEmitter {
    DECLARE_CLASS_ID(TQuietEmitter)

public:
    void Draw(TSpriteFactory3D&) override {}
};

// A prototype of the type naming the effect class and TQuietEmitter (which
// needs the particle system manager).
void AddPrototype(const char* type, const char* effectClass);
// A prototype of TCountedEffect for each type name; the counts start over.
void AddCountedPrototypes(std::initializer_list<const char*> types);
int CountStarts(const char* type);

} // namespace effecttest
