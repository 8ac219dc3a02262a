/*
 * Gathers the object's tiles from a square around the tile under it, then scans the eight
 * neighbours of each for the best open tile beside them. A null object, a position with no tile
 * under it and a ring without a connected tile all end in null.
 */
#include "DravexGame/World/ObjectAccessTile.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <vector>

namespace {
// How far from the tile under the object its footprint is looked for.
constexpr int kFootprintReach = 3;
} // namespace

TGridTile* GetAccessTileNear(const TEntity* object, const TVector3& position, int accessLevel) {
    TGridTile* centre = object ? WorldToTile(object->GetPosition()) : nullptr;
    TGridTile* from = WorldToTile(position);
    if (!centre || !from) return nullptr;
    TWorldLayout& grid = GetWorldGrid();
    int column = 0, row = 0;
    centre->GetCoords(column, row);
    std::vector<TGridTile*> footprint;
    // A reach of 3 either way makes a square of 7 by 7 tiles; tiles of the object beyond it are
    // not counted.
    for (int y = row - kFootprintReach; y <= row + kFootprintReach; ++y)
        for (int x = column - kFootprintReach; x <= column + kFootprintReach; ++x)
            if (TGridTile* tile = grid.GetTile(x, y); tile && tile->mOccupant == object) footprint.push_back(tile);
    if (footprint.empty()) footprint.push_back(centre);
    TGridTile* best = nullptr;
    int bestLinks = -1;
    for (TGridTile* tile : footprint) {
        for (int direction = 0; direction < 8; ++direction) {
            TGridTile* ring = tile->GetNeighbour(direction);
            if (!ring || ring->IsSolid() || std::find(footprint.begin(), footprint.end(), ring) != footprint.end())
                continue;
            if (ring->mOccupant && ring->mOccupant != object) continue;
            int links = ring->CountNeighbours();
            // The cheap link count goes first and spares the connection test for tiles that cannot
            // win. Strictly greater keeps the first of equals.
            if (links > bestLinks && grid.AreTilesConnected(ring, from, accessLevel)) {
                best = ring;
                bestLinks = links;
            }
        }
    }
    return best;
}
