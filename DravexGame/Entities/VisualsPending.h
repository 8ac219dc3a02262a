#pragma once
// The least of the visual effects and lighting that the entity model calls
// until they are built: the effects' wind.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <utility>

class TEntity;

// The wind of the visual-effects globals (still air until the weather sets it).
TVector3& GetEffectsWind();
