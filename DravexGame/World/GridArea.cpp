/*
 * Builds areas out of tiles, links them to each other and answers questions on reach, distance,
 * bounds and free tiles. Adding a tile points it back at the area and may lower the area's place
 * key. Neighbour lists are sorted by that key, so tiles have to be added before the area is
 * linked. The destructor takes the area out of its tiles and its neighbours' lists.
 */
#include "DravexGame/World/GridArea.h"

#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/EntScenery.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
uint64_t g_nextAreaSerial = 0;
}

TGridArea::TGridArea(TEntRoom* room) : mRoom(room), mSerial(g_nextAreaSerial++) { mTiles.reserve(8); }

TGridArea::~TGridArea() {
    // A tile may have been given to another area since; its newer pointer must stay.
    for (TGridTile* tile : mTiles)
        if (tile->mArea == this) tile->SetArea(nullptr);
    mTiles.clear();
    // This visits the areas in its own list, so a link has to be made on both sides to be removed
    // from both.
    for (TGridArea* neighbour : mNeighbours) {
        auto found = std::find(neighbour->mNeighbours.begin(), neighbour->mNeighbours.end(), this);
        if (found != neighbour->mNeighbours.end()) neighbour->mNeighbours.erase(found);
    }
    mNeighbours.clear();
}

void TGridArea::AddTile(TGridTile* tile) {
    tile->SetArea(this);
    mTiles.push_back(tile);
    int column = 0, row = 0;
    tile->GetCoords(column, row);
    // The row takes the high 16 bits: row 3, column 5 gives 3 * 65536 + 5 = 196613, above any tile
    // of row 2.
    mPlaceKey = std::min(mPlaceKey, uint32_t(row) << 16 | uint32_t(column));
}

void TGridArea::AddTiles(const std::vector<TGridTile*>& tiles) {
    for (TGridTile* tile : tiles) AddTile(tile);
}

void TGridArea::AddNeighbour(TGridArea* area) {
    // Nothing here stops a second entry of the same area; IsNeighbour tells beforehand.
    mNeighbours.insert(std::upper_bound(mNeighbours.begin(), mNeighbours.end(), area, TGridAreaOrder()), area);
}

bool TGridArea::IsNeighbour(const TGridArea* area) const {
    return std::find(mNeighbours.begin(), mNeighbours.end(), area) != mNeighbours.end();
}

TGridArea* TGridArea::GetNeighbourForAccessLevel(int index, int level) const {
    TGridArea* neighbour = mNeighbours[size_t(index)];
    if (mAccessLevel > level || neighbour->mAccessLevel > level) return nullptr;
    return neighbour;
}

bool TGridArea::IsReachable(const TGridArea* other, int level) const {
    if (other == this) return true;
    // Levels above 2 use the set of level 2 and negative ones that of level 0. Without a set, the
    // area reaches just itself.
    const TAccessSet* set = mAccessSets[std::clamp(level, 0, 2)];
    return set && set->mAreas.count(const_cast<TGridArea*>(other)) != 0;
}

float TGridArea::GetDistance(const TGridArea* other) const {
    float dx = mCentre.x - other->mCentre.x;
    float dy = mCentre.y - other->mCentre.y;
    return std::sqrt(dx * dx + dy * dy);
}

float TGridArea::GetEstimate(const TGridArea* other) const {
    // The sum of both axis offsets is never below GetDistance: offsets 3 and 4 give 7 against 5.
    return std::fabs(mCentre.x - other->mCentre.x) + std::fabs(mCentre.y - other->mCentre.y);
}

void GetTileCentreBounds(const std::vector<TGridTile*>& tiles, TVector3& min, TVector3& max) {
    min = TVector3(FLT_MAX, FLT_MAX, FLT_MAX);
    max = TVector3(0.0f, 0.0f, 0.0f);
    for (const TGridTile* tile : tiles) {
        min.x = std::min(min.x, tile->mCentre.x);
        min.y = std::min(min.y, tile->mCentre.y);
        max.x = std::max(max.x, tile->mCentre.x);
        max.y = std::max(max.y, tile->mCentre.y);
    }
}

void TGridArea::GetBounds(TVector3& min, TVector3& max) const { GetTileCentreBounds(mTiles, min, max); }

void TGridArea::CollectBorderTiles(std::vector<TGridTile*>& out) const {
    for (TGridTile* tile : mTiles)
        for (int direction = 0; direction < 8; direction += 2) {
            TGridTile* neighbour = tile->mNeighbours[direction];
            // A tile that borders two tiles of this area is added twice.
            if (neighbour && neighbour->mArea != this) out.push_back(neighbour);
        }
}

namespace {

bool IsFreeTile(const TGridTile* tile, int minFreeQuads) {
    if (tile->IsSolid() || tile->IsBlocked()) return false;
    if (tile->CountFreeQuads() < minFreeQuads) return false;
    if (tile->mFlags & (TileFlagFinishedDoor | TileFlagUnderConstruction)) return false;
    return !IsObjectInBlueprintState(tile->mBuildingBlock);
}

} // namespace

bool TGridArea::HasFreeTile(int minFreeQuads) const {
    return std::any_of(mTiles.begin(), mTiles.end(), [&](const TGridTile* t) { return IsFreeTile(t, minFreeQuads); });
}

TGridTile* TGridArea::PickFreeTile(int minFreeQuads) const {
    // One candidate list shared by every area: the game thread picks one
    // tile at a time.
    static std::vector<TGridTile*> candidates;
    candidates.clear();
    for (TGridTile* tile : mTiles)
        if (IsFreeTile(tile, minFreeQuads)) candidates.push_back(tile);
    if (candidates.empty()) return nullptr;
    // The random number is drawn after the empty check, so an area without candidates leaves the
    // game's random sequence as it was.
    return candidates[size_t(PickGameRandomIndex(static_cast<int>(candidates.size())))];
}

TGridTile* FindTileNearest(const std::vector<TGridTile*>& tiles, float x, float y) {
    TGridTile* best = nullptr;
    float bestDistance = 0.0f;
    for (TGridTile* tile : tiles) {
        if (tile->IsSolid() || tile->IsBlockedByObject()) continue;
        float dx = tile->mCentre.x - x, dy = tile->mCentre.y - y;
        float distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = tile;
            bestDistance = distance;
        }
    }
    return best;
}
