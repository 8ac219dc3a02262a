#pragma once
// TBBCFXEmitter: the effect-emitter component of a model: the parameter
// strings of the effects the model starts, which the game may search and
// edit before they run. A clump carries at most one; the component belongs
// to the caller that attaches it.
#include <string>
#include <vector>

class TElementClump;

class TBBCFXEmitter {
public:
    std::vector<std::string> mParameters;
};

// The clump's emitter, or null.
TBBCFXEmitter* GetEffectEmitter(const TElementClump* clump);
// Attaches an emitter to the clump (null takes it off).
void SetEffectEmitter(const TElementClump* clump, TBBCFXEmitter* emitter);
