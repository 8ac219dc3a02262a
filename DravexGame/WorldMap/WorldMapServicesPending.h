#pragma once
// The least of the world map's later parts that regions and attrition call
// until those parts are built: the region activity indicator, the region
// view, and the table's figures and attrition losses. Each call is counted
// so tests can see it.

#include <cstdint>
#include <vector>

class TEntity;
class TEntWorldRegion;

struct TWorldMapServicesCalls {
    std::vector<TEntWorldRegion*> mIndicatorRegions;
    std::vector<TEntWorldRegion*> mRefreshedRegions;
    std::vector<uint32_t> mDeathFigures;
};

// Shows the region's plotting or stealing indicator.
void ShowRegionActivityIndicator(TEntWorldRegion* region);

// The region of the world map's region view while that view is the top UI
// state, else null.
TEntWorldRegion* GetRegionViewRegion();
void SetRegionViewRegion(TEntWorldRegion* region);

// --- The table scene ---
// Rebuilds the region's minion figures on the table.
void RefreshRegion(TEntWorldRegion* region);
// A dying figure of the minion description on the region.
void SpawnDeathFigure(TEntWorldRegion* region, uint32_t descriptionID);

// Test seams: the calls made so far, and forgetting them.
const TWorldMapServicesCalls& GetWorldMapServicesCalls();
void ResetWorldMapServicesPending();
