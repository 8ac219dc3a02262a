#pragma once
// The least of the characters that the entity model calls until they are
// built: the minion type names.
#include <cstdint>

#include "DravexGame/Characters/MinionTypes.h"

// The game's one random generator lives with the characters.
#include "DravexGame/Characters/GameRandom.h"
