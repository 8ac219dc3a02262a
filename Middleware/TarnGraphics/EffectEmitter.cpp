/*
 * Maps each clump to its emitter in one process-wide table of plain pointers. Setting replaces an
 * earlier entry and null erases it; neither deletes the emitter.
 */
#include "Middleware/TarnGraphics/EffectEmitter.h"

#include <map>

namespace {

std::map<const TElementClump*, TBBCFXEmitter*>& Emitters() {
    static std::map<const TElementClump*, TBBCFXEmitter*> emitters;
    return emitters;
}

} // namespace

TBBCFXEmitter* GetEffectEmitter(const TElementClump* clump) {
    auto found = Emitters().find(clump);
    return found == Emitters().end() ? nullptr : found->second;
}

void SetEffectEmitter(const TElementClump* clump, TBBCFXEmitter* emitter) {
    if (emitter)
        Emitters()[clump] = emitter;
    else
        Emitters().erase(clump);
}
