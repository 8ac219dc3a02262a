#pragma once
// Named materials: a model file's material names a render state through a
// look-up that the game registers with the renderer's clump collections.
// Registration keeps the order; a look-up's name is matched without regard
// to case, the one registered last winning.
#include <vector>

class TRenderState;

struct TRenderStateLookUp {
    const char* mName;
    TRenderState* mState;
};

// Every clump collection's look-ups (one list the renderer shares).
class TElementClumpCollectionLookUps {
public:
    static void AddRenderStateLookUp(TRenderStateLookUp* lookUp);
    // False when it was not registered.
    static bool RemoveRenderStateLookUp(TRenderStateLookUp* lookUp);
    // The state of that material name, or null.
    static TRenderState* FindRenderState(const char* name);
    static const std::vector<TRenderStateLookUp*>& GetLookUps();
};
