// Retiling: after tiles change, the pattern-made pieces around the change
// are torn down and rebuilt by the pattern sets, then the walking links, the
// rooms and the objects standing there are brought up to date. Also the
// held-entity list: objects whose removal waits while the player places.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <set>

namespace {

// Whether an active construction site lists the entity among those it will
// clear.
bool IsListedBySite(const TEntity* entity) {
    for (TEntBuildOrder* site : TEntBuildOrder::GetSites())
        if (site->IsActive() && site->IsInvalidatedEntity(entity)) return true;
    return false;
}

// Set on every tile a piece covers, so that a piece spanning several tiles is handled once per
// pass.
constexpr uint32_t kRetileBlockMark = 0x4;
constexpr uint32_t kRetileOccupantMark = 0x8;
constexpr uint32_t kRetileMarks = 0xF;

// All four bounds are inclusive, so x1 < x0 or y1 < y0 is an empty rectangle and ForEach visits
// nothing.
struct TRect {
    int x0, x1, y0, y1;
    TRect Grown(int by) const { return {x0 - by, x1 + by, y0 - by, y1 + by}; }
    TRect Clamped(const TWorldLayout& grid) const {
        return {std::max(x0, 0), std::min(x1, grid.GetWidth() - 1), std::max(y0, 0),
                std::min(y1, grid.GetHeight() - 1)};
    }
    template <class TVisit>
    void ForEach(TWorldLayout& grid, TVisit visit) const {
        for (int row = y0; row <= y1; ++row)
            for (int column = x0; column <= x1; ++column)
                if (TGridTile* tile = grid.GetTile(column, row)) visit(tile);
    }
};

void MarkCovered(TEntity* entity, TGridTile* fallback, uint32_t mark) {
    std::vector<TGridTile*>& covered = CoveredTiles(entity);
    if (covered.empty()) fallback->mFlags |= mark;
    for (TGridTile* tile : covered) tile->mFlags |= mark;
}

// The state in which a description is walked on.
bool IsTileUnwalkable(const TGridTile* tile) {
    if (!tile->IsWalkable()) return true;
    if ((tile->mFlags & TileFlagFinishedObject) && tile->mOccupant && DescriptionBlocksTiles(tile->mOccupant))
        return true;
    return (tile->mFlags & TileFlagPlannedSite) != 0;
}

void Unlink(TGridTile* tile, int direction) {
    if (TGridTile* neighbour = tile->mNeighbours[direction])
        if (neighbour->mNeighbours[OppositeDirection(direction)] == tile)
            neighbour->mNeighbours[OppositeDirection(direction)] = nullptr;
    tile->mNeighbours[direction] = nullptr;
}

} // namespace

void TGridTile::DestroyUnfittingScenery() {
    // Runs from the end because Destroy may take pieces off mScenery. It may take more than one,
    // so the index is pulled back to the last element left, and an emptied list ends the loop.
    for (int i = static_cast<int>(mScenery.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(mScenery.size())) i = static_cast<int>(mScenery.size()) - 1;
        if (i < 0) break;
        TEntity* piece = mScenery[size_t(i)];
        if (piece != mOccupant && !PatternStillFits(piece)) piece->Destroy();
    }
}

void TGridTile::HandleOccupantOnRetile() {
    if (!mOccupant) return;
    if (IsNotPlayerBuildable(mOccupant) && !DF_LevelDesign) return;
    if (PatternStillFits(mOccupant)) return;
    TWorldLayout& grid = GetWorldGrid();
    // A site that will clear it keeps it until then; so does a level being
    // loaded, whose pieces stand where its file put them.
    if (grid.IsHeld(mOccupant) || IsListedBySite(mOccupant) || IsEntityJustRead(mOccupant)) return;
    // While a holding retile runs, the occupant is kept on the held list for ReleaseHeldEntities
    // to settle instead of being destroyed.
    if (grid.IsRetiling()) {
        grid.Hold(mOccupant);
        return;
    }
    mOccupant->Destroy();
}

void TGridTile::SetBuildingBlockFromPattern(TPatternSet* set) {
    if (!set) return;
    // MergeWithNeighbours joins only tiles of the room's own set, so the tile leaves a room of
    // another set before its block changes.
    if (mRoom && GetRoomPatternSet(mRoom) != set) RemoveTileFromRoom(mRoom, this);
    mCentre.z = 0.0f;
    TEntSceneryDescription* description = set->GetDefaultFloor();
    // Without a default floor the first 1 x 1 pattern supplies the description; larger patterns
    // are passed over, and if none is found no block is created.
    if (!description)
        for (TTilePattern* pattern : set->GetPatterns())
            if (pattern->GetWidth() == 1 && pattern->GetHeight() == 1) {
                description = FindSceneryDescription(pattern->GetResultForTile(0, 0));
                break;
            }
    if (!description) return;
    mDescription = description;
    CreateBuildingBlock(TQuaternion(1.0f, 0.0f, 0.0f, 0.0f));
}

bool TWorldLayout::IsHeld(const TEntity* entity) const {
    return std::find(mHeldEntities.begin(), mHeldEntities.end(), entity) != mHeldEntities.end();
}

// Each entry on the list owns one reference, and the IsHeld test keeps an entity from being listed
// twice.
void TWorldLayout::Hold(TEntity* entity) {
    if (!entity || IsHeld(entity)) return;
    entity->AddRef();
    mHeldEntities.push_back(entity);
}

// Gives other the same fate as entity: it is held if entity is held, and each active site that
// will clear entity is made to clear other too.
void TWorldLayout::HoldWith(TEntity* entity, TEntity* other) {
    if (IsHeld(entity)) Hold(other);
    for (TEntBuildOrder* site : TEntBuildOrder::GetSites())
        if (site->IsActive() && site->IsInvalidatedEntity(entity) && !site->IsInvalidatedEntity(other))
            site->AddInvalidatedEntity(other);
}

void TWorldLayout::ReleaseHeldEntities(TEntity* site) {
    while (!mHeldEntities.empty()) {
        TEntity* held = mHeldEntities.back();
        mHeldEntities.pop_back();
        auto* buildOrder = dynamic_cast<TEntBuildOrder*>(site);
        // Without a construction site the entries are just released. With one, an entity that is
        // still active and no longer fits is passed to the site for clearing.
        if (buildOrder && held->IsActive() && !PatternStillFits(held) && !buildOrder->IsInvalidatedEntity(held))
            buildOrder->AddInvalidatedEntity(held);
        held->Release();
    }
}

void TWorldLayout::FreeRoomData() {
    for (auto it = mHeldEntities.rbegin(); it != mHeldEntities.rend(); ++it) (*it)->Release();
    mHeldEntities.clear();
    delete mAccessSets;
    mAccessSets = nullptr;
}

void TWorldLayout::CheckGridValidity() {
    if (!DF_CheckValidGrid || mLoading) return;
    // A walk of the rooms that tests nothing: kept so the switch costs what
    // it always cost.
    for (TEntRoom* room : GetAllRooms()) (void)room;
}

// Works in a fixed order: tear down what no longer fits, let the chosen pattern sets build, look
// at the occupants again, relink the tiles, then refresh the rooms. Bounds are inclusive; hold
// makes unfitting occupants wait on the held list instead of being destroyed.
void TWorldLayout::RetileArea(int x0, int x1, int y0, int y1, bool hold) {
    if (IsGameTearingDown() || !mTiles) return;
    PumpLoadingScreen();
    // Restored at the end, so a retile nested in a holding one also holds, even when called with
    // hold false, and does not switch holding off for the outer one.
    bool wasRetiling = mRetiling;
    if (hold) mRetiling = true;
    CheckGridValidity();

    const TRect change{x0, x1, y0, y1};
    change.Grown(1).Clamped(*this).ForEach(*this, [](TGridTile* tile) {
        if (!(tile->mFlags & kRetileBlockMark) && tile->mBuildingBlock) {
            TEntity* block = tile->mBuildingBlock;
            MarkCovered(block, tile, kRetileBlockMark);
            // Only pieces placed by a pattern are torn down here; a block that is also the
            // occupant is left to HandleOccupantOnRetile below.
            if (block != tile->mOccupant && GetPatternPlacement(block) && !PatternStillFits(block)) block->Destroy();
        }
        tile->DestroyUnfittingScenery();
        if (tile->mOccupant && !(tile->mFlags & kRetileOccupantMark)) {
            MarkCovered(tile->mOccupant, tile, kRetileOccupantMark);
            tile->HandleOccupantOnRetile();
        }
    });

    std::vector<TPatternSet*> chosen;
    int largest = 0;
    for (TPatternSet* set : mPatternSets) {
        bool takes = set->IsTileSetIndifferent();
        if (!takes) {
            // A set takes part if a tile within reach of its largest pattern carries its own id or
            // a friend's: with a largest size of 3, a change at column 10 looks at columns 7 to
            // 13.
            change.Grown(set->GetLargestPatternSize()).Clamped(*this).ForEach(*this, [&](TGridTile* tile) {
                uint32_t id = tile->GetTileSetID();
                if (id == set->GetOwnID() || set->IsFriend(id)) takes = true;
            });
        }
        if (!takes) continue;
        chosen.push_back(set);
        largest = std::max(largest, set->GetLargestPatternSize());
    }
    // With a largest size of 3, b is 1: patterns are applied one tile round the change and cleanup
    // reaches two. With size 1, b is 0 and cleanup still takes one tile.
    const int b = largest / 2;
    const TRect applied = change.Grown(b);
    for (TPatternSet* set : chosen) set->ApplyInRect(applied.x0, applied.x1, applied.y0, applied.y1);

    // Links and rooms are rebuilt at least over the ring round the change,
    // so that no diagonal link next to a changed tile is left stale.
    const TRect cleanup = change.Grown(std::max(2 * b, 1)).Clamped(*this);
    // Occupants marked in the first pass must be looked at again, since the sets may have changed
    // what they fit.
    cleanup.ForEach(*this, [](TGridTile* tile) { tile->mFlags &= ~kRetileOccupantMark; });
    PumpLoadingScreen();
    cleanup.ForEach(*this, [](TGridTile* tile) {
        if (!tile->mOccupant || (tile->mFlags & kRetileOccupantMark)) return;
        MarkCovered(tile->mOccupant, tile, kRetileOccupantMark);
        tile->HandleOccupantOnRetile();
    });
    cleanup.ForEach(*this, [](TGridTile* tile) { tile->mFlags &= ~kRetileMarks; });

    PumpLoadingScreen();
    // Links come before rooms, because the room refresh builds its areas from the links.
    UpdateNeighbourLinks(cleanup.x0, cleanup.x1, cleanup.y0, cleanup.y1);
    RefreshRoomsInArea(cleanup.x0, cleanup.x1, cleanup.y0, cleanup.y1);
    TEntObject::NotifyGridChanged();

    PumpLoadingScreen();
    mRetiling = wasRetiling;
    CheckGridValidity();
}

void TWorldLayout::UpdateNeighbourLinks(int x0, int x1, int y0, int y1) {
    if (IsGameTearingDown() || !mTiles) return;
    const TRect rect = TRect{x0, x1, y0, y1}.Clamped(*this);
    for (int row = rect.y0; row <= rect.y1; ++row) {
        for (int column = rect.x0; column <= rect.x1; ++column) {
            TGridTile* tile = GetTile(column, row);
            if (IsTileUnwalkable(tile)) {
                tile->mFlags |= TileFlagSolid;
                // All eight links go, on both sides, so that no neighbour can still lead onto the
                // closed tile.
                for (int d = 0; d < kNumDirections; ++d) {
                    tile->mNeighbours[d] = nullptr;
                    if (TGridTile* n = GetTile(column + kDirectionDX[d], row + kDirectionDY[d]))
                        if (n->mNeighbours[OppositeDirection(d)] == tile)
                            n->mNeighbours[OppositeDirection(d)] = nullptr;
                }
                continue;
            }
            tile->mFlags &= ~uint32_t(TileFlagSolid);
            // Even directions are the orthogonal ones; the diagonals depend on them and are done
            // once every row is finished.
            for (int d = 0; d < kNumDirections; d += 2) {
                TGridTile* n = GetTile(column + kDirectionDX[d], row + kDirectionDY[d]);
                if (n && !IsTileUnwalkable(n)) {
                    tile->mNeighbours[d] = n;
                    n->mNeighbours[OppositeDirection(d)] = tile;
                } else {
                    if (n && n->mNeighbours[OppositeDirection(d)] == tile)
                        n->mNeighbours[OppositeDirection(d)] = nullptr;
                    tile->mNeighbours[d] = nullptr;
                }
            }
        }
        PumpLoadingScreen();
    }
    UpdateDiagonalLinks(rect.x0, rect.x1, rect.y0, rect.y1, nullptr, true);
    // Every diagonal link with a tile in the rectangle now follows the
    // tiles' rooms. Room changes marked inside it have nothing left to
    // relink: the next relink would walk them again and find no change (a
    // level's load marks its whole grid, which its first room refresh would
    // walk once more).
    if (mRelinkX0 <= mRelinkX1) {
        // A changed tile affects the squares round it, one tile further out, so marks are dropped
        // only if the box grown by one lies inside the area just relinked.
        const TRect marked = TRect{mRelinkX0, mRelinkX1, mRelinkY0, mRelinkY1}.Grown(1).Clamped(*this);
        if (marked.x0 >= rect.x0 && marked.x1 <= rect.x1 && marked.y0 >= rect.y0 && marked.y1 <= rect.y1)
            ClearRelinkMarks();
    }
}

// The bounds must already lie in the grid, as the tile at each position is used without a null
// test. When changedRooms is given, it receives the ids of the rooms on both ends of each link
// that changes.
void TWorldLayout::UpdateDiagonalLinks(int x0, int x1, int y0, int y1, std::set<uint32_t>* changedRooms, bool pump) {
    const TRect rect{x0, x1, y0, y1};
    for (int row = rect.y0; row <= rect.y1; ++row) {
        for (int column = rect.x0; column <= rect.x1; ++column) {
            TGridTile* tile = GetTile(column, row);
            for (int d = 1; d < kNumDirections; d += 2) {
                TGridTile* diagonal = GetTile(column + kDirectionDX[d], row + kDirectionDY[d]);
                if (!diagonal) {
                    tile->mNeighbours[d] = nullptr;
                    continue;
                }
                // The two orthogonal components of d: d - 1 and d + 1.
                int first = d - 1, second = (d + 1) & 7;
                // For d = 7 the components are 6 and 0, the mask wrapping 8 to 0.
                TGridTile* a = tile->mNeighbours[first];
                TGridTile* c = tile->mNeighbours[second];
                // A diagonal step needs all four sides of its square linked, and the opposite
                // corners must match in room. The two pairs may belong to different rooms.
                bool linked = a && c && a->mNeighbours[second] && c->mNeighbours[first] &&
                              tile->mRoom == diagonal->mRoom && a->mRoom == c->mRoom && !diagonal->IsSolid();
                // Compared before the link is written below, or no change would be seen.
                if (changedRooms && (tile->mNeighbours[d] == diagonal) != linked) {
                    if (tile->mRoom) changedRooms->insert(tile->mRoom->GetEntityID());
                    if (diagonal->mRoom) changedRooms->insert(diagonal->mRoom->GetEntityID());
                }
                if (linked) {
                    tile->mNeighbours[d] = diagonal;
                    diagonal->mNeighbours[OppositeDirection(d)] = tile;
                } else {
                    // Points at the diagonal first so that Unlink also clears the link back from
                    // it, even if this side was already null.
                    tile->mNeighbours[d] = diagonal;
                    Unlink(tile, d);
                }
            }
        }
        if (pump) PumpLoadingScreen();
    }
}

void TWorldLayout::NoteRoomChanged(const TGridTile* tile) {
    if (!mTiles || tile < mTiles || tile >= mTiles + GetNumTiles()) return;
    const int index = GetTileIndex(tile);
    const int column = index % mWidth, row = index / mWidth;
    // An empty box has x0 above x1; the first tile sets it and later ones stretch it, so tiles
    // (2,5) and (6,3) give columns 2 to 6 and rows 3 to 5.
    if (mRelinkX0 > mRelinkX1) {
        mRelinkX0 = mRelinkX1 = column;
        mRelinkY0 = mRelinkY1 = row;
        return;
    }
    mRelinkX0 = std::min(mRelinkX0, column);
    mRelinkX1 = std::max(mRelinkX1, column);
    mRelinkY0 = std::min(mRelinkY0, row);
    mRelinkY1 = std::max(mRelinkY1, row);
}

// Emptiness is judged by the columns alone, so the rows can keep old values.
void TWorldLayout::ClearRelinkMarks() {
    mRelinkX0 = 0;
    mRelinkX1 = -1;
}

std::set<uint32_t> TWorldLayout::RelinkChangedRoomBorders() {
    std::set<uint32_t> changed;
    if (mRelinkX0 > mRelinkX1 || !mTiles || IsGameTearingDown()) return changed;
    // A diagonal link depends on the rooms of the four tiles of its square:
    // every square holding a changed tile is looked at again.
    const TRect rect = TRect{mRelinkX0, mRelinkX1, mRelinkY0, mRelinkY1}.Grown(1).Clamped(*this);
    ClearRelinkMarks();
    UpdateDiagonalLinks(rect.x0, rect.x1, rect.y0, rect.y1, &changed, false);
    return changed;
}

void TWorldLayout::RefreshRelinkedRooms(const std::set<uint32_t>& rooms, const TEntRoom* except) {
    bool refreshed = false;
    for (uint32_t id : rooms) {
        auto* room = dynamic_cast<TEntRoom*>(FindEntity(id));
        if (!room || room == except || room->IsDestroyed()) continue;
        room->AddRef();
        room->Refresh(false);
        room->Release();
        refreshed = true;
    }
    if (refreshed) RebuildAccessSets();
}

void TWorldLayout::RefreshRoomsInArea(int x0, int x1, int y0, int y1) {
    if (IsGameTearingDown() || !mTiles) return;
    const TRect rect = TRect{x0, x1, y0, y1}.Clamped(*this);
    std::set<uint32_t> met;
    for (int row = rect.y0; row <= rect.y1; ++row) {
        for (int column = rect.x0; column <= rect.x1; ++column) {
            TEntRoom* room = GetTile(column, row)->mRoom;
            // A room is handled at its first tile in the area. A part split off has a new id, so
            // it is refreshed again when the scan reaches one of its tiles.
            if (!room || !met.insert(room->GetEntityID()).second) continue;
            // Merging may destroy the room, so a reference keeps it readable for the IsDestroyed
            // tests after it.
            room->AddRef();
            room->Refresh(false);
            if (!room->IsDestroyed()) room->MergeWithNeighbours();
            // A level read keeps its rooms as they were saved: a room the
            // game held whole (a door finished on its corridor retiles
            // nothing) is not cut by the load's retile, where the part cut
            // off would lose the room's pending deletion.
            if (!room->IsDestroyed() && !mLoading) room->SplitDisconnected();
            room->Release();
        }
        PumpLoadingScreen();
    }
    RebuildAccessSets();
}
