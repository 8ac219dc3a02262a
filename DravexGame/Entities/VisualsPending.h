#pragma once
// The least of the visual effects and lighting that the entity model calls
// until they are built: a description's model record (animation set and
// texture swaps) and the effects' wind.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <utility>

class TAnimationSet;
class TEntity;

class TEntityModelInfo : public TBaseAllocator {
public:
    TAnimationSet* mAnimationSet = nullptr;
    TLibVector<std::pair<uint32_t, uint32_t>> mTextureSwaps; // (from, to)
};

// The wind of the visual-effects globals (still air until the weather sets it).
TVector3& GetEffectsWind();
