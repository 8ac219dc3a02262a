#pragma once
// The least of the scenery pieces that pattern placement calls until they
// are built: the placement record an entity keeps of the pattern that made
// it, and the build state it chooses from its tiles.
#include <cstdint>
#include <vector>

class TGridTile;

class TEntity;
class TPatternSet;
class TTilePattern;

#include "DravexGame/World/PatternMatchData.h"

// The placement record of an entity made by a pattern, or null.
const TPatternMatchData* GetPatternPlacement(const TEntity* entity);
// Gives an entity its placement record (taking a reference of the set).
void SetPatternPlacement(TEntity* entity, TPatternSet* set, const TTilePattern* pattern, int column, int row);
// Forgets the record of an entity that goes.
void ForgetPatternPlacement(const TEntity* entity);
// Whether the entity is in a blueprint state (4, 7 to 10).
bool IsObjectInBlueprintState(const TEntity* entity);
// Lets a scenery piece choose its build state from its tiles.
void ChooseSceneryStateFromTiles(TEntity* entity);
// The tiles a building block or piece of scenery covers.
std::vector<TGridTile*>& CoveredTiles(const TEntity* entity);
// Whether an object's description blocks the tiles it stands on.
bool DescriptionBlocksTiles(const TEntity* object);
