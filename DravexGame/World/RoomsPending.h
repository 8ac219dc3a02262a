#pragma once
// The least of construction sites and sensors that the grid and the level
// file call until those are built: no tile has a construction site and no
// line sensor exists. Rooms and retiling themselves are in Room.h and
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
// Whether an active line sensor is triggered by the square of side 2 around
// a tile centre.
bool IsLineSensorTriggeredAround(const TVector3& centre);
