#pragma once
// The least of the characters, doors, depots, objects and players that
// rooms, paths and move routes call until those are built.
#include "DravexGame/Entities/EntityClasses.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TGridTile;
// Every character, in creation order.
const std::vector<TEntCharacter*>& GetAllCharacters();

// A depot's drop-off point; depots register while they exist.
struct TDepotPoint {
    TEntity* mDepot;
    TVector3 mApproach;
    bool mActive;
};
std::vector<TDepotPoint>& GetDepotPoints();

// The access level a door gives its own tiles (0 until set).
int GetDoorEffectiveAccessLevel(TEntity* door);
void SetDoorEffectiveAccessLevel(TEntity* door, int level);
// Whether the pattern that placed a piece still fits where it stands (true
// for a piece no pattern placed).
bool PatternStillFits(TEntity* entity);
// Whether the description of a piece is one the player may not build.
bool IsNotPlayerBuildable(TEntity* entity);
// Whether the player may destroy a piece standing in a room.
bool CanPlayerDestroy(TEntity* entity);

// Whether an object blocks paths and its blocked tiles start with tile.
bool ObjectBlocksPathsFrom(TEntity* object, const TGridTile* tile);
