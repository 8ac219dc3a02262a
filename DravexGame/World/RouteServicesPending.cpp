/*
 * Small queries about doors, depots and placed pieces, each taking a general entity and finding
 * out itself what it is. An entity of another kind gets a harmless default instead of an error.
 */
#include "DravexGame/World/RouteServicesPending.h"

#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/EntScenery.h"

#include <algorithm>

std::vector<TDepotPoint>& GetDepotPoints() {
    static std::vector<TDepotPoint> depots;
    return depots;
}

// The cast fails for null as well as for anything that is not a door, and both give level 0.
int GetDoorEffectiveAccessLevel(TEntity* door) {
    auto* real = dynamic_cast<TEntDoor*>(door);
    return real ? real->GetEffectiveAccessLevel() : 0;
}

void SetDoorEffectiveAccessLevel(TEntity* door, int level) {
    if (auto* real = dynamic_cast<TEntDoor*>(door)) real->SetAccessLevel(level);
}

// Tests the pattern again at the column and row kept in the placement record, so the answer
// follows the tiles as they are now.
bool PatternStillFits(TEntity* entity) {
    const TPatternMatchData* placement = GetPatternPlacement(entity);
    if (!placement || !placement->GetPattern()) return true;
    auto* pattern = const_cast<TTilePattern*>(placement->GetPattern());
    auto* description = dynamic_cast<TEntSceneryDescription*>(entity->GetDescription());
    return pattern->StillFitsAt(placement->GetColumn(), placement->GetRow(), description);
}

// The type test must come before the static_cast, which checks nothing itself. A piece without a
// description counts as buildable.
bool IsNotPlayerBuildable(TEntity* entity) {
    TEntityDescription* description = entity->GetDescription();
    return description && description->IsOfType(2) &&
           !static_cast<TEntBuildingBlockDescription*>(description)->mPlayerBuildable;
}

// Only descriptions of type 4 can forbid it; everything else may be destroyed.
bool CanPlayerDestroy(TEntity* entity) {
    TEntityDescription* description = entity->GetDescription();
    return !description || !description->IsOfType(4) ||
           static_cast<TEntSceneryDescription*>(description)->mPlayerDestructible;
}

bool ObjectBlocksPathsFrom(TEntity*, const TGridTile*) { return false; }
