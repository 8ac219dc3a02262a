#pragma once
// The least of the minimap that agents, agent groups and spawn points call
// until it is built.
#include "DravexGame/GUI/DialogsPending.h" // the minimap's blips
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntity;
class TEntAgent;
class TEntAgentGroup;
