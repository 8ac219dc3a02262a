// Where a frightened character runs to and where a dropped thing can lie:
// both look for room on the grid and change nothing.
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridGeometry.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>

namespace {

// The area chosen to flee to: the nearest to the threat of those farther
// than the distance; when none is that far, the farthest of all. Earlier
// areas win ties.
TGridArea* PickFleeArea(const TAccessSet& reachable, const TVector3& threat, float distance) {
    const float limit = distance * distance;
    TGridArea* nearestBeyond = nullptr;
    TGridArea* farthest = nullptr;
    float nearestDistance = 0.0f, farthestDistance = 0.0f;
    for (TGridArea* area : reachable.mAreas) {
        float s = TVector3::GetDistSq2d(threat, area->GetCentre());
        if (s > limit && (!nearestBeyond || s < nearestDistance)) nearestBeyond = area, nearestDistance = s;
        if (!farthest || s > farthestDistance) farthest = area, farthestDistance = s;
    }
    return nearestBeyond ? nearestBeyond : farthest;
}

// Whether an object standing on the tile keeps things off it.
bool IsBlockedByObject(const TGridTile* tile) {
    const TEntity* occupant = tile->mOccupant;
    return (tile->mFlags & TileFlagFinishedObject) && occupant && occupant->GetDescription() &&
           occupant->GetDescription()->IsOfType(ET_Object) && DescriptionBlocksTiles(occupant);
}

} // namespace

TGridTile* PickFleeTile(const TVector3& position, const TVector3& threat, float distance, int accessLevel) {
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* tile = WorldToTile(position);
    if (tile && tile->IsSolid()) tile = grid.FindNearestFreeTile(position, position, 2);
    if (!tile || !tile->mArea) return nullptr;
    const TAccessSet* reachable = tile->mArea->mAccessSets[std::clamp(accessLevel, 0, 2)];
    if (!reachable || reachable->mAreas.empty()) return nullptr;
    TGridArea* area = PickFleeArea(*reachable, threat, distance);
    const std::vector<TGridTile*>& tiles = area->mTiles;
    if (tiles.empty()) return nullptr;
    const size_t start = size_t(PickGameRandomIndex(int(tiles.size())));
    for (size_t step = 0; step < tiles.size(); ++step) {
        TGridTile* candidate = tiles[(start + step) % tiles.size()];
        if (candidate->HasFreeQuad()) return candidate;
    }
    return nullptr;
}

TGridTile* FindNearestEmptyTile(const TVector3& position, int radius, int accessLevel) {
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* from = WorldToTile(position);
    if (radius <= 1 || !from) return nullptr;
    const int i = WorldToCell(position.x), j = WorldToCell(position.y);
    for (int k = 1; k < radius; ++k) {
        TGridTile* best = nullptr;
        float bestDistance = 0.0f;
        for (int row = std::max(j - k, 0); row <= std::min(j + k, grid.GetHeight() - 1); ++row)
            for (int column = std::max(i - k, 0); column <= std::min(i + k, grid.GetWidth() - 1); ++column) {
                TGridTile* tile = grid.GetTile(column, row);
                if (tile->IsSolid() || IsBlockedByObject(tile)) continue;
                std::vector<TEntity*> lying;
                grid.FindEntitiesInBucketAt(tile->mCentre, ET_Item, lying); // characters are items too
                if (!lying.empty() || !grid.AreTilesConnected(from, tile, accessLevel)) continue;
                float d = TVector3::GetDistSq2d(tile->mCentre, position);
                if (!best || d < bestDistance) best = tile, bestDistance = d;
            }
        if (best) return best;
    }
    return nullptr;
}
