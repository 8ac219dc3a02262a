/*
 * Records the arguments of the world map's indicator and figure calls in lists instead of showing
 * anything. The region view's pointer is kept apart from those lists, and the reset empties both.
 */
#include "DravexGame/WorldMap/WorldMapServicesPending.h"

namespace {

struct TTableState {
    TEntWorldRegion* mRegionView = nullptr;
};

// A function-local static is built at first use, so it is ready even for a call made during static
// initialisation.
TWorldMapServicesCalls& Calls() {
    static TWorldMapServicesCalls calls;
    return calls;
}

TTableState& Table() {
    static TTableState table;
    return table;
}

} // namespace

void ShowRegionActivityIndicator(TEntWorldRegion* region) { Calls().mIndicatorRegions.push_back(region); }

TEntWorldRegion* GetRegionViewRegion() { return Table().mRegionView; }

void SetRegionViewRegion(TEntWorldRegion* region) { Table().mRegionView = region; }

void RefreshRegion(TEntWorldRegion* region) { Calls().mRefreshedRegions.push_back(region); }

void SpawnDeathFigure(TEntWorldRegion*, uint32_t descriptionID) { Calls().mDeathFigures.push_back(descriptionID); }

const TWorldMapServicesCalls& GetWorldMapServicesCalls() { return Calls(); }

void ResetWorldMapServicesPending() {
    Calls() = TWorldMapServicesCalls();
    Table() = TTableState();
}
