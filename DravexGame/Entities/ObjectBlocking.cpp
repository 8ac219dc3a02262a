// Whether a cluster of touching blocking objects cuts the base's paths, and
// the express lane an object keeps clear in front of its hotspots.
#include "DravexGame/Entities/EntObject.h"

#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/PathSearch.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>

namespace {

// The highest access level: the widest search for a route around.
constexpr int kHighestAccessLevel = 2;
// A detour of this many area steps or more counts as a cut path.
constexpr size_t kBlockingDetourSteps = 4;

template <class T>
void AddOnce(std::vector<T*>& list, T* entry) {
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

TGridTile* TileAt(int column, int row) { return GetWorldGrid().GetTile(column, row); }

bool IsOpen(const TGridTile* tile) { return tile && !tile->IsSolid(); }

// The active, in-service object occupying the tile, or null.
TEntObject* InServiceOccupant(const TGridTile* tile) {
    if (!tile || !(tile->mFlags & (TileFlagObject | TileFlagFinishedObject))) return nullptr;
    auto* object = dynamic_cast<TEntObject*>(tile->mOccupant);
    return object && object->IsActive() && object->GetStatus() == 0 ? object : nullptr;
}

// Calls visit(tile) for the ring of tiles around the object's tile bounds:
// the rows above and below over its columns, the columns left and right
// over its rows, and the four corners (with cornerRule, a corner only when
// one of the two ring tiles beside it is open).
template <class F>
void ForEachRingTile(const TEntObject* object, bool cornerRule, F visit) {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    if (!object->GetTileBounds(x0, x1, y0, y1)) return;
    for (int column = x0; column <= x1; ++column) {
        visit(TileAt(column, y0 - 1));
        visit(TileAt(column, y1 + 1));
    }
    for (int row = y0; row <= y1; ++row) {
        visit(TileAt(x0 - 1, row));
        visit(TileAt(x1 + 1, row));
    }
    const int corners[4][4] = {
        {x0 - 1, y0 - 1, x0, y0}, {x1 + 1, y0 - 1, x1, y0}, {x0 - 1, y1 + 1, x0, y1}, {x1 + 1, y1 + 1, x1, y1}};
    for (const auto& corner : corners) {
        int column = corner[0], row = corner[1];
        // The ring tiles beside the corner: along its row and along its column.
        bool open = IsOpen(TileAt(corner[2], row)) || IsOpen(TileAt(column, corner[3]));
        if (!cornerRule || open) visit(TileAt(column, row));
    }
}

} // namespace

void TEntObject::VisitClusterTile(TGridTile* tile, std::vector<TEntObject*>& cluster, std::vector<TGridArea*>& areas) {
    if (!tile) return;
    if (tile->mArea) AddOnce(areas, tile->mArea);
    if (TEntObject* object = InServiceOccupant(tile)) AddOnce(cluster, object);
}

void TEntObject::FloodObjectCluster(std::vector<TEntObject*>& cluster, std::vector<TGridArea*>& areas) {
    cluster.assign(1, this);
    // Members found join the end of the list and are flooded in turn.
    for (size_t i = 0; i < cluster.size(); ++i)
        ForEachRingTile(cluster[i], true, [&](TGridTile* tile) { VisitClusterTile(tile, cluster, areas); });
}

bool TEntObject::ComputeBlocking(std::vector<TEntObject*>& cluster) {
    cluster.assign(1, this);
    if (!IsActive() || IsBlueprint() || IsGameTearingDown()) return false;
    std::vector<TGridArea*> areas;
    FloodObjectCluster(cluster, areas);
    TWorldLayout& grid = GetWorldGrid();
    for (size_t i = 1; i < areas.size(); ++i) {
        if (areas[0]->IsNeighbour(areas[i])) continue;
        std::vector<TTimedArea*> steps;
        int cost = grid.FindAreaRoute(areas[0], areas[i], steps, false, false, false, kHighestAccessLevel);
        size_t length = steps.size();
        for (TTimedArea* step : steps) delete step;
        if (cost < 0 || length >= kBlockingDetourSteps) return true;
    }
    return false;
}

void TEntObject::UpdateBlockingPaths() {
    const TEntObjectDescription* d = GetObjectDescription();
    if (!d || !d->mBlocksTiles) return;
    std::vector<TEntObject*> cluster;
    bool blocking = ComputeBlocking(cluster);
    for (TEntObject* member : cluster) member->mBlockingPaths = blocking;
}

void TEntObject::CollectAdjacentObjects(std::vector<TEntObject*>& objects) const {
    ForEachRingTile(this, false, [&](TGridTile* tile) {
        if (TEntObject* object = InServiceOccupant(tile); object && object != this) AddOnce(objects, object);
    });
}

void TEntObject::ClearExpressLane() {
    for (TGridTile* tile : mExpressLane) tile->ClearBlocked();
    mExpressLane.clear();
}

void TEntObject::UpdateExpressLane() {
    const TEntObjectDescription* d = GetObjectDescription();
    if (!d || !d->mHasExpressLane) return;
    ClearExpressLane();
    TGridTile* under = WorldToTile(GetPosition());
    TEntRoom* room = under ? under->mRoom : nullptr;
    if (IsBlueprint() || !room || GetDescription()->GetHotspots().empty()) return;
    TWorldLayout& grid = GetWorldGrid();
    for (THotspot* hotspot : GetDescription()->GetHotspots()) {
        TVector3 position = EntityLocalToWorld(*hotspot, *this);
        TGridTile* start = WorldToTile(position);
        if (start && start->IsSolid()) start = grid.FindNearestFreeTile(position, position, 2);
        if (!start) continue;
        std::vector<TGridArea*> areas;
        room->FindReachableNeighbourAreas(start->mCentre, areas, kHighestAccessLevel);
        AddOnce(mExpressLane, start);
        for (TGridArea* area : areas) {
            TGridTile* goal = WorldToTile(area->GetCentre());
            if (!goal) continue;
            std::vector<TTimedTile*> steps;
            grid.FindTilePath(start, goal, steps, false, false, false, kHighestAccessLevel);
            for (TTimedTile* step : steps) {
                AddOnce(mExpressLane, step->mTile);
                delete step;
            }
        }
    }
    for (TGridTile* tile : mExpressLane) tile->SetBlocked();
}
