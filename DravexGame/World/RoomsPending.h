#pragma once
// The least of construction sites that the grid and the level file call
// until those are built. Rooms and retiling themselves are in Room.h and
// Retile.cpp.
#include "DravexGame/World/Room.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntity;
class TGridTile;

// The tile-set ID of a room or construction site; 0 without one.
uint32_t GetRoomTileSetID(const TEntity* roomOrSite);
// The construction site holding a tile, or null (BuildOrder.cpp).
TEntity* FindBuildOrderForTile(const TGridTile* tile);
