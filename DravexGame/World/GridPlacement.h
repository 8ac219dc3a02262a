#pragma once
// The world grid's placement questions and operations: where a frightened
// character runs, where a dropped thing or the avatar can go, who stands on
// a tile, which sensors and depot lie at a place, and placing a newly bought
// object with its delivery crate. Each asks the world grid (GetWorldGrid).
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TEntCharacter;
class TEntity;
class TEntRoom;
class TGridTile;
class TPatternSet;

// --- Standing room (GridFlee.cpp) ---

// A tile with a free quad in the area, reachable from the position for the
// access level, whose centre is nearest the threat while farther than
// distance from it (the farthest area when none is); null when the position
// stands in no area.
TGridTile* PickFleeTile(const TVector3& position, const TVector3& threat, float distance, int accessLevel);
// The open tile nearest the position, within growing squares of half-size 1
// to radius - 1, holding no item or character, not blocked by an object and
// connected to the position for the access level.
TGridTile* FindNearestEmptyTile(const TVector3& position, int radius, int accessLevel);

// --- The avatar (AvatarStart.cpp) ---

// The first tile without occupant, item or character of the last of the
// local player's active rooms of the room type (30: any) that has one; else
// the free tile near the last such room, else the free tile nearest the
// origin; null when the grid has none.
TGridTile* FindAvatarStartTile(int roomType);
// After a level is read: the local player's avatar, when it has one, names
// the configured avatar; otherwise the configured avatar is made on a start
// tile of a strong room.
void PlaceAvatar();

// --- Who is where (GridQueries.cpp) ---

// The depot whose footprint holds the tile under the position, or null.
TEntity* GetDepotAtPosition(const TVector3& position);
// The characters standing on the tile under the position.
void FindCharactersInBucketAt(const TVector3& position, std::vector<TEntity*>& list);
// The active characters the entity buckets hold on the tile, in bucket order.
void FindCharactersOnTile(const TGridTile* tile, std::vector<TEntCharacter*>& out);
// The active characters within the ground radius of the point, bucket by
// bucket, each once.
void FindCharactersInRadius(const TVector3& position, float radius, std::vector<TEntCharacter*>& out);
// Each sensor registered in the bucket cells covering the rectangle (corners
// in any order), once.
void FindSensorsInRectangle(const TVector3& corner, const TVector3& opposite, std::vector<TEntity*>& list);

// --- Newly bought objects (ObjectPlacement.cpp) ---

// Each places the object's blueprint and a delivery crate at the delivery
// position; false when nothing fits. At a preferred position (when given,
// with its rotation) first, then in a room whose tile set suits the object.
bool PlaceNewObjectAt(uint32_t descriptionID, const TVector3& delivery, const TVector3* preferred = nullptr,
                      int rotation = 0);
bool PlaceNewObjectInRoom(TEntRoom* room, uint32_t descriptionID, TPatternSet* set, const TVector3& delivery);
// In the base's corridors (room description 1000) and the rooms they reach,
// else anywhere PlaceNewObjectAt finds.
bool PlaceNewObjectInBase(uint32_t descriptionID, const TVector3& delivery);
