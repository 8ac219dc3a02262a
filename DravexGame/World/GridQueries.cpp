// The grid's questions: where to stand, who is where, where a walker leaves
// a tile, whether a floor plan holds together. They read the grid and the
// buckets and change nothing (the floor-plan check's marks are cleared).
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// The depot tests of these queries all use this level, not that of the character who asks.
constexpr int kDepotAccessLevel = 2;
constexpr int kAnyRoomType = 30;
// How far, in tiles, a full room looks for a free tile nearby.
constexpr int kFreeTileSearchRadius = 8;
// These two bits of the tile flags are borrowed while CheckFloorPlanTile runs. It clears them at
// its end, so no lasting flag may use them.
constexpr uint32_t kFloorPlanMember = 0x2;
constexpr uint32_t kFloorPlanVisited = 0x1;

bool IsKindOf(const TEntity* entity, int type) {
    return entity->GetDescription() && entity->GetDescription()->IsOfType(type);
}

// One free quad is enough. An occupant rules the tile out when it is a finished object whose
// description blocks tiles; other occupants do not matter here.
bool IsStandable(const TGridTile* tile) {
    if (tile->IsSolid() || !tile->HasFreeQuad()) return false;
    if ((tile->mFlags & TileFlagFinishedObject) && tile->mOccupant && IsKindOf(tile->mOccupant, ET_Object) &&
        DescriptionBlocksTiles(tile->mOccupant))
        return false;
    return true;
}

bool IsDepotReachable(const TGridTile* tile) {
    return GetWorldGrid().IsAnyDepotReachable(tile->mCentre, kDepotAccessLevel);
}

// Whether an entity of the bucket cell stands on a tile: scenery by the
// tiles it covers, anything else by the tile under its position.
bool StandsOn(const TEntity* entity, const TGridTile* tile) {
    // Scenery can cover several tiles, so its position alone would miss it on the others.
    if (IsKindOf(entity, ET_Scenery)) {
        const std::vector<TGridTile*>& covered = CoveredTiles(entity);
        return std::find(covered.begin(), covered.end(), tile) != covered.end();
    }
    return WorldToTile(entity->GetPosition()) == tile;
}

} // namespace

void TWorldLayout::FindEntitiesInBucketAt(const TVector3& position, int type, std::vector<TEntity*>& list) {
    TGridTile* tile = TileAt(position);
    if (!tile || mEntityBuckets.mCells.empty()) return;
    // The cell is looked up from the tile's centre, so positions anywhere on one tile read the
    // same cell. It may hold entities of other tiles too, which StandsOn sorts out. Matches are
    // appended; the list is not cleared.
    const std::vector<void*>& cell =
        mEntityBuckets.Cell(TBucketGrid::CellIndex(tile->mCentre.x, mEntityBuckets.mColumns),
                            TBucketGrid::CellIndex(tile->mCentre.y, mEntityBuckets.mRows));
    for (void* item : cell) {
        TEntity* entity = static_cast<TEntity*>(item);
        if (IsKindOf(entity, type) && StandsOn(entity, tile)) list.push_back(entity);
    }
}

void TWorldLayout::FindEntitiesOnTileList(const std::vector<TGridTile*>& tiles, int type, std::vector<TEntity*>& list) {
    for (TGridTile* tile : tiles) {
        std::vector<TEntity*> found;
        FindEntitiesInBucketAt(tile->mCentre, type, found);
        // Scenery that covers two of the tiles is found once for each, so it is checked against
        // the list. That also skips entities the caller had already put there.
        for (TEntity* entity : found)
            if (std::find(list.begin(), list.end(), entity) == list.end()) list.push_back(entity);
    }
}

void TWorldLayout::FindEntitiesInRadius(const TVector3& position, float radius, int type, std::vector<TEntity*>& list) {
    if (mEntityBuckets.mCells.empty()) return;
    const TBucketGrid& b = mEntityBuckets;
    // The cells around the circle are walked first, then each entity is measured. What counts is
    // the distance to its position, not to the tiles it covers, and a distance of exactly the
    // radius is still inside.
    for (int row = TBucketGrid::CellIndex(position.y - radius, b.mRows);
         row <= TBucketGrid::CellIndex(position.y + radius, b.mRows); ++row)
        for (int column = TBucketGrid::CellIndex(position.x - radius, b.mColumns);
             column <= TBucketGrid::CellIndex(position.x + radius, b.mColumns); ++column)
            for (void* item : b.Cell(column, row)) {
                TEntity* entity = static_cast<TEntity*>(item);
                if (!IsKindOf(entity, type)) continue;
                if (TVector3::GetDistSq2d(entity->GetPosition(), position) > radius * radius) continue;
                // An entity met in more than one cell is added once.
                if (std::find(list.begin(), list.end(), entity) == list.end()) list.push_back(entity);
            }
}

void FindCharactersInBucketAt(const TVector3& position, std::vector<TEntity*>& list) {
    GetWorldGrid().FindEntitiesInBucketAt(position, ET_Character, list);
}

namespace {

void AppendActiveCharacters(const std::vector<TEntity*>& found, std::vector<TEntCharacter*>& out) {
    for (TEntity* entity : found)
        if (auto* character = dynamic_cast<TEntCharacter*>(entity); character && character->IsActive())
            out.push_back(character);
}

} // namespace

void FindCharactersOnTile(const TGridTile* tile, std::vector<TEntCharacter*>& out) {
    if (!tile) return;
    std::vector<TEntity*> found;
    FindCharactersInBucketAt(tile->mCentre, found);
    AppendActiveCharacters(found, out);
}

void FindCharactersInRadius(const TVector3& position, float radius, std::vector<TEntCharacter*>& out) {
    std::vector<TEntity*> found;
    GetWorldGrid().FindEntitiesInRadius(position, radius, ET_Character, found);
    AppendActiveCharacters(found, out);
}

void FindSensorsInRectangle(const TVector3& corner, const TVector3& opposite, std::vector<TEntity*>& list) {
    const TBucketGrid& b = GetWorldGrid().GetSensorBuckets();
    if (b.mCells.empty()) return;
    const float minX = std::min(corner.x, opposite.x), maxX = std::max(corner.x, opposite.x);
    const float minY = std::min(corner.y, opposite.y), maxY = std::max(corner.y, opposite.y);
    // Sensors are not measured against the rectangle: one that lies outside it but is registered
    // in a touched cell is listed as well.
    for (int row = TBucketGrid::CellIndex(minY, b.mRows); row <= TBucketGrid::CellIndex(maxY, b.mRows); ++row)
        for (int column = TBucketGrid::CellIndex(minX, b.mColumns); column <= TBucketGrid::CellIndex(maxX, b.mColumns);
             ++column)
            for (void* item : b.Cell(column, row)) {
                TEntity* sensor = static_cast<TEntity*>(item);
                if (std::find(list.begin(), list.end(), sensor) == list.end()) list.push_back(sensor);
            }
}

TEntity* TWorldLayout::FindCharacterOnTile(const TVector3& position, const TEntity* excluded) {
    std::vector<TEntity*> found;
    FindEntitiesInBucketAt(position, ET_Character, found);
    // Destroyed characters may still be in the buckets, so they are passed over here.
    for (TEntity* entity : found)
        if (entity != excluded && !entity->IsDestroyed()) return entity;
    return nullptr;
}

TGridTile* TWorldLayout::FindNearestFreeTile(const TVector3& position, const TVector3& centre, int radius) {
    // A tile from which a depot can be reached wins over a nearer one without. The depot test is
    // dropped only when the strict search finds nothing.
    if (TGridTile* tile = FindNearestFreeTileEx(position, centre, radius, true)) return tile;
    return FindNearestFreeTileEx(position, centre, radius, false);
}

TGridTile* TWorldLayout::FindNearestFreeTileEx(const TVector3& position, const TVector3& centre, int radius,
                                               bool strict) {
    TGridTile* here = TileAt(position);
    // The position's own tile is the answer when the position lies within one unit of the centre.
    // The depot test plays no part in this shortcut, even when strict.
    if (here && TVector3::GetDistSq2d(position, centre) <= 1.0f && !here->IsSolid() && here->HasFreeQuad()) return here;
    if (radius <= 1) return nullptr;
    const int i = WorldToCell(centre.x), j = WorldToCell(centre.y);
    // The radius counts tiles and a tile is 2 units wide, so radius 8 allows 16 units from the
    // position, while the squares around the centre grow to half-size 7.
    const float limit = 2.0f * float(radius);
    // Squares beyond the one that covers the grid hold no more tiles: a
    // search over the whole grid (a huge radius) ends there.
    const int last = std::min(radius - 1, std::max(mWidth, mHeight) + std::max(std::abs(i), std::abs(j)));
    // Each square contains the smaller ones, which held nothing suitable if the loop got this far.
    // The result is the nearest tile of the first square that has one, not always the nearest of
    // all: seen from the middle, a corner of square 3 is about 8.5 units away, yet it wins over a
    // tile 8 units away in square 4.
    for (int k = 1; k <= last; ++k) {
        TGridTile* best = nullptr;
        float bestDistance = 0.0f;
        for (int row = std::max(j - k, 0); row <= std::min(j + k, mHeight - 1); ++row)
            for (int column = std::max(i - k, 0); column <= std::min(i + k, mWidth - 1); ++column) {
                TGridTile* tile = GetTile(column, row);
                if (!IsStandable(tile) || (strict && !IsDepotReachable(tile))) continue;
                float distance = TVector3::GetDistSq2d(tile->mCentre, position);
                if (distance > limit * limit) continue;
                if (!best || distance < bestDistance) best = tile, bestDistance = distance;
            }
        if (best) return best;
    }
    return nullptr;
}

TGridTile* TWorldLayout::FindFreeNeighbourTile(const TVector3& from, const TVector3& position, float duration) {
    TGridTile* tile = TileAt(position);
    if (!tile) return nullptr;
    // The division is cut to a whole number: a duration of 2.7 slot lengths checks slots 1 and 2,
    // and one shorter than a slot checks none.
    const int slots = static_cast<int>(duration / kTimeSlotLength);
    int column, row;
    tile->GetCoords(column, row);
    TGridTile* best = nullptr;
    float bestDistance = 0.0f;
    for (int d = 0; d < kNumDirections; ++d) {
        // Neighbours are taken by grid position, diagonals included, and not through mNeighbours.
        TGridTile* n = GetTile(column + kDirectionDX[d], row + kDirectionDY[d]);
        if (!n || n->IsSolid()) continue;
        bool free = true;
        for (int k = 1; k <= slots && free; ++k) free = !n->IsSlotReserved(k);
        if (!free || FindCharacterOnTile(n->mCentre, nullptr)) continue;
        float distance = TVector3::GetDistSq2d(n->mCentre, from);
        // The distance is measured from the starting point, not from the position whose neighbours
        // are tried. On a tie the lower direction stays.
        if (!best || distance < bestDistance) best = n, bestDistance = distance;
    }
    return best;
}

TGridTile* TWorldLayout::FindFreeTileInPlayerRoom(int roomType) {
    // Without a session the player is null, and then only rooms without a player match.
    TPlayer* player = GetGameSession() ? GetGameSession()->GetLocalPlayer() : nullptr;
    TEntRoom* first = nullptr;
    for (TEntRoom* room : GetAllRooms()) {
        if (room->IsDestroyed() || room->GetPlayer() != player) continue;
        if (roomType != kAnyRoomType && room->GetRoomType() != roomType) continue;
        // The first matching room is kept as the place to search around when no matching room has
        // an empty tile.
        if (!first) first = room;
        for (TGridTile* tile : room->GetTiles()) {
            // This asks for more than the search at the end does: an occupant of any kind rules
            // the tile out here, while there a tile with a free quad may have one that does not
            // block it.
            if (!IsStandable(tile) || !tile->IsQuadFree() || tile->mOccupant) continue;
            std::vector<TEntity*> found;
            FindEntitiesInBucketAt(tile->mCentre, ET_Item, found); // characters are items too
            if (found.empty()) return tile;
        }
    }
    if (!first) return nullptr;
    return FindNearestFreeTile(first->GetPosition(), first->GetPosition(), kFreeTileSearchRadius);
}

TGridTile* TWorldLayout::FindRandomWalkTile(const TVector3& position, int steps) {
    TGridTile* tile = TileAt(position);
    if (!tile) return nullptr;
    // A solid start is swapped for an open tile beside it. If there is none, tile becomes null,
    // the loop does not run and null is returned.
    if (tile->IsSolid()) tile = tile->FindAdjacentTileTowards(position, 0);
    for (int step = 0; tile && step < steps; ++step) {
        TGridTile* linked[kNumDirections];
        int count = 0;
        for (TGridTile* n : tile->mNeighbours)
            if (n) linked[count++] = n;
        // A tile without links ends the walk early, and the tile reached so far is the result.
        if (count == 0) break;
        // The walk may turn back, so steps is the most links the result can be away, not its
        // distance.
        tile = linked[PickGameRandomIndex(count)];
    }
    return tile;
}

void TWorldLayout::FindReachableTilesInRadius(const TVector3& position, float radius, std::vector<TGridTile*>& list,
                                              int accessLevel) {
    TGridTile* from = TileAt(position);
    if (!from) return;
    for (int row = WorldYToRow(position.y - radius); row <= WorldYToRow(position.y + radius); ++row)
        for (int column = WorldXToColumn(position.x - radius); column <= WorldXToColumn(position.x + radius);
             ++column) {
            TGridTile* tile = GetTile(column, row);
            // The tile is used without a null check, so the row and column conversions must yield
            // indices on the grid. A centre at exactly the radius is left out, unlike in
            // FindEntitiesInRadius.
            if (tile->IsSolid() || TVector3::GetDistSq2d(tile->mCentre, position) >= radius * radius) continue;
            if (AreTilesConnected(from, tile, accessLevel)) list.push_back(tile);
        }
}

bool TWorldLayout::FindExitPointFromTile(const TVector3& position, TVector3& point, bool allowDiagonal) {
    TGridTile* tile = TileAt(position);
    if (!tile) return false;
    // Another quad of the same tile is tried first, then the neighbours that touch the walker's
    // own quad. The point is written only when true is returned.
    const int own = tile->GetQuadAt(position);
    if (!tile->IsSolid()) {
        for (int quad = 0; quad < 4; ++quad) {
            // Quads are numbered around the tile, so the one two further on lies diagonally
            // opposite: from quad 1 that is quad 3.
            if (quad == own || (!allowDiagonal && quad == ((own + 2) & 3))) continue;
            if (tile->IsQuadReserved(quad)) continue;
            point = tile->GetQuadCentre(quad);
            return true;
        }
    }
    // From its start, each quad tries three directions in a row: the two sides it touches, with
    // the corner between them. Quad 1 starts at 6 and tries 6, 7 and 0, the last one wrapped by
    // the mask.
    static const int kStartDirection[4] = {0, 6, 4, 2};
    const int start = kStartDirection[own];
    for (int i = 0; i < 3; ++i) {
        // The middle direction of the three is the diagonal one.
        if (i == 1 && !allowDiagonal) continue;
        int direction = (start + i) & 7;
        TGridTile* n = GetNeighbourTile(tile, direction);
        if (!n || n->IsSolid()) continue;
        int entry = TGridTile::GetEntryQuad(own, direction);
        // A negative entry quad means that the neighbour cannot be entered from this quad in that
        // direction.
        if (entry < 0 || n->IsQuadReserved(entry)) continue;
        point = n->GetQuadCentre(entry);
        return true;
    }
    return false;
}

int TWorldLayout::CheckFloorPlan(const std::vector<TGridTile*>& tiles) {
    // The first tile to fail decides the result: 1 for a plan too narrow there, 2 for a tile cut
    // off from the first one. The entrance is looked for after all tiles pass, and 3 means that
    // none was found.
    for (TGridTile* tile : tiles)
        if (int result = CheckFloorPlanTile(tile, tiles)) return result;
    // A plan without an entrance a worker could reach is still a room.
    TEntBuildOrder::TFloorPlan plan;
    for (TGridTile* tile : tiles) plan.push_back({tile, nullptr});
    TGridTile *inside = nullptr, *outside = nullptr;
    return FindFloorPlanEntryPoint(plan, inside, outside) ? 0 : 3;
}

// The list must not be empty, because its first tile is where the connection check starts.
int TWorldLayout::CheckFloorPlanTile(TGridTile* tile, const std::vector<TGridTile*>& tiles) {
    auto inList = [&](const TGridTile* t) { return std::find(tiles.begin(), tiles.end(), t) != tiles.end(); };
    int column, row;
    tile->GetCoords(column, row);
    // The grid's border is an edge. Tiles of the plan and planned sites are not, and any other
    // tile is one when its pattern set differs from this tile's.
    auto isEdge = [&](int c, int r) {
        TGridTile* n = GetTile(c, r);
        if (!n) return true;
        if (inList(n)) return false;
        return !(n->mFlags & TileFlagPlannedSite) && n->GetPatternSet() != tile->GetPatternSet();
    };
    // Edges on two opposite sides make the plan one tile wide here. Edges on two sides that meet,
    // as at a room's corner, are fine.
    if ((isEdge(column - 1, row) && isEdge(column + 1, row)) || (isEdge(column, row - 1) && isEdge(column, row + 1)))
        return 1;
    for (TGridTile* t : tiles) t->mFlags |= kFloorPlanMember;
    // The result stays 2, not connected, unless the search below reaches the tile.
    int result = 2;
    if (tiles.front() == tile) {
        result = 0;
    } else {
        std::vector<TGridTile*> stack{tiles.front()};
        tiles.front()->mFlags |= kFloorPlanVisited;
        while (!stack.empty() && result != 0) {
            TGridTile* t = stack.back();
            stack.pop_back();
            if (t == tile) result = 0;
            int c, r;
            t->GetCoords(c, r);
            const int offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            // Only orthogonal steps count, so two parts that touch at a corner are not connected.
            for (const auto& o : offsets) {
                TGridTile* n = GetTile(c + o[0], r + o[1]);
                if (!n || !(n->mFlags & kFloorPlanMember) || (n->mFlags & kFloorPlanVisited)) continue;
                // Marking a tile as it is pushed, not when it is popped, keeps it from going on
                // the stack twice.
                n->mFlags |= kFloorPlanVisited;
                stack.push_back(n);
            }
        }
    }
    // The search can stop early and marks only tiles of the plan, so clearing both bits on the
    // whole list leaves none behind. A return added above this line would skip that.
    for (TGridTile* t : tiles) t->mFlags &= ~(kFloorPlanMember | kFloorPlanVisited);
    return result;
}

// --- Adjacent tiles ---

TGridTile* TGridTile::FindAdjacentTileTowards(const TVector3& position, int mode) {
    // As in FindNearestFreeTile, a tile that reaches a depot is preferred and the demand is then
    // dropped.
    if (TGridTile* tile = FindAdjacentTileTowardsEx(position, mode, true)) return tile;
    return FindAdjacentTileTowardsEx(position, mode, false);
}

TGridTile* TGridTile::FindAdjacentTileTowardsEx(const TVector3& position, int mode, bool strict) {
    TWorldLayout& grid = GetWorldGrid();
    int column, row;
    GetCoords(column, row);
    float dx = position.x - mCentre.x, dy = position.y - mCentre.y;
    // An offset of exactly 0 counts as negative and picks the lower column or row.
    TGridTile* byColumn = grid.GetTile(column + (dx > 0.0f ? 1 : -1), row);
    TGridTile* byRow = grid.GetTile(column, row + (dy > 0.0f ? 1 : -1));
    // The axis with the larger offset goes first, the row on a tie. For an offset of (3, -1) the
    // first tile is the one in the next column and the second the one in the row below.
    TGridTile* first = std::fabs(dy) >= std::fabs(dx) ? byRow : byColumn;
    TGridTile* second = first == byRow ? byColumn : byRow;
    TGridTile* candidate = first;
    // When the first tile lies under the same occupant as this one, stepping there would not leave
    // it, so the second is taken. A first tile that fails the tests below does not fall back to
    // the second.
    if (mOccupant && first && first->mOccupant == mOccupant) candidate = second;
    if (!candidate) return nullptr;
    if (mode == 0) {
        if (candidate->IsSolid()) return nullptr;
        if (strict && !IsDepotReachable(candidate)) return nullptr;
    } else if (mode == 1) {
        // Mode 1 accepts a solid tile if a build order exists for it, but not one occupied by an
        // object that blocks tiles. Modes other than 0 and 1 return the candidate untested, and
        // strict has no effect on them.
        if (candidate->IsSolid() && !FindBuildOrderForTile(candidate)) return nullptr;
        if (candidate->mOccupant && IsKindOf(candidate->mOccupant, ET_Object) &&
            DescriptionBlocksTiles(candidate->mOccupant))
            return nullptr;
        if (strict && !IsDepotReachable(candidate)) return nullptr;
    }
    return candidate;
}
