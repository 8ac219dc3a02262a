#pragma once
// The least of rooms, construction sites, sensors and retiling that the grid
// and the level file call until those are built: no room has a pattern set,
// no tile has a construction site, no line sensor exists, and retiling only
// refreshes the flags of the tiles it is given.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntRoom;
class TEntity;
class TGridTile;
class TPatternSet;

TPatternSet* GetRoomPatternSet(const TEntRoom* room);
// The tile-set ID of a room or construction site; 0 without one.
uint32_t GetRoomTileSetID(const TEntity* roomOrSite);
// The construction site holding a tile, or null.
TEntity* FindBuildOrderForTile(const TGridTile* tile);
// Whether an active line sensor is triggered by the square of side 2 around
// a tile centre.
bool IsLineSensorTriggeredAround(const TVector3& centre);
// Tells a room that an object was placed on its tiles.
void NotifyRoomObjectPlaced(TEntRoom* room, TEntity* entity);
// Removes a tile from its room.
void RemoveTileFromRoom(TEntRoom* room, TGridTile* tile);
// Gives every walkable tile without a room a default room.
void AssignFreeTilesToDefaultRooms();
// Retiles columns x0..x1 and rows y0..y1.
void RetileArea(int x0, int x1, int y0, int y1, bool holding);
