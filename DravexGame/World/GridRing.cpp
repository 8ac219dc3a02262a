// Tile searches around a point: the ring of tiles on a square's border and
// the eight tiles around a tile.
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/World/GridGeometry.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

void TWorldLayout::FindReachableTilesOnRing(const TVector3& position, float r, std::vector<TGridTile*>& list,
                                            int accessLevel) {
    TGridTile* from = TileAt(position);
    if (!from) return;
    const float left = position.x - r, right = position.x + r, bottom = position.y - r, top = position.y + r;
    const int x0 = WorldXToColumn(left), x1 = WorldXToColumn(right);
    const int y0 = WorldYToRow(bottom), y1 = WorldYToRow(top);
    auto open = [](const TGridTile* tile) { return tile && !tile->IsSolid() && tile->HasFreeQuad(); };
    // The columns test the tile under the position, the rows its point: the
    // two sides were written apart and kept so.
    auto column = [&](int x) {
        for (int y = y0; y <= y1; ++y) {
            TGridTile* tile = GetTile(x, y);
            if (open(tile) && AreTilesConnected(from, tile, accessLevel)) list.push_back(tile);
        }
    };
    auto row = [&](int y) {
        for (int x = x0; x <= x1; ++x) {
            TGridTile* tile = GetTile(x, y);
            if (open(tile) && ArePositionsConnected(tile->mCentre, position, accessLevel)) list.push_back(tile);
        }
    };
    // A side is scanned when it lies inside the grid: the far column and
    // row are compared as indices (the grid is mWidth by mHeight tiles, not
    // world units), so a point in the right or upper half keeps all four.
    if (left >= 0.0f) column(x0);
    if (WorldToCell(right) <= mWidth - 1) column(x1);
    if (bottom >= 0.0f) row(y0);
    if (WorldToCell(top) <= mHeight - 1) row(y1);
}

bool TWorldLayout::IsEntityAdjacentTo(const TVector3& position, const TEntity* entity) {
    TGridTile* tile = TileAt(position);
    if (!tile || !dynamic_cast<const TEntBuildingBlock*>(entity)) return false;
    for (int direction = 0; direction < 8; ++direction) {
        TGridTile* neighbour = GetNeighbourTile(tile, direction);
        if (neighbour && neighbour != tile && neighbour->mOccupant == entity) return true;
    }
    return false;
}
