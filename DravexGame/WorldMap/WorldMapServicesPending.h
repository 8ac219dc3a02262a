#pragma once
// The least of the world map's later parts that regions, helicopters and
// attrition call until those parts are built: the region activity indicator,
// and the table scene's plane positions, display flags, figures and lights.
// The planes fly between the dummies of the table model
// ("WorldMap_Table_A.gr2"): "Pos_Dummy_Plane_" and the region's ObjName, and
// the two plane spawns; without the model a region's plane position is the
// region's own position and the spawns lie far out west and east. Each call
// is counted so tests can see it.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TEntity;
class TEntWorldRegion;

struct TWorldMapServicesCalls {
    std::vector<TEntWorldRegion*> mIndicatorRegions;
    std::vector<TEntWorldRegion*> mRefreshedRegions;
    std::vector<TEntWorldRegion*> mLightResetRegions;
    std::vector<uint32_t> mDeathFigures;
    int32_t mAttritionLosses = 0;
};

// Shows the region's plotting or stealing indicator.
void ShowRegionActivityIndicator(TEntWorldRegion* region);

// The region of the world map's region view while that view is the top UI
// state, else null.
TEntWorldRegion* GetRegionViewRegion();
void SetRegionViewRegion(TEntWorldRegion* region);

// --- The table scene ---
TVector3 GetPlaneSpawnWest();
TVector3 GetPlaneSpawnEast();
// Where a helicopter flies to visit the region.
TVector3 GetPlanePosition(const TEntWorldRegion* region);
// Display flags of the table: 0 attrition pieces, 3 region models.
bool GetTableDisplayFlag(int32_t flag);
void SetTableDisplayFlag(int32_t flag, bool on);
// While set, attrition makes no new world event records.
bool TableBlocksEventRecords();
void SetTableBlocksEventRecords(bool on);
// Rebuilds the region's minion figures on the table.
void RefreshRegion(TEntWorldRegion* region);
void ResetRegionLight(TEntWorldRegion* region);
// A dying figure of the minion description on the region.
void SpawnDeathFigure(TEntWorldRegion* region, uint32_t descriptionID);
// The world-map alert's count of minions lost to attrition.
void AddWorldAttritionLosses(int32_t losses);

// Test seams: the calls made so far, and forgetting them.
const TWorldMapServicesCalls& GetWorldMapServicesCalls();
void ResetWorldMapServicesPending();
