#include "DravexGame/WorldMap/WorldMapServicesPending.h"

#include "DravexGame/WorldMap/WorldRegion.h"

namespace {

// Far beyond the twenty regions' places on the table.
constexpr float kPlaneSpawnDistance = 1000.0f;

struct TTableState {
    TEntWorldRegion* mRegionView = nullptr;
    uint32_t mDisplayFlags = 0;
    bool mBlocksEventRecords = false;
};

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

TVector3 GetPlaneSpawnWest() { return TVector3(-kPlaneSpawnDistance, 0.0f, 0.0f); }

TVector3 GetPlaneSpawnEast() { return TVector3(kPlaneSpawnDistance, 0.0f, 0.0f); }

TVector3 GetPlanePosition(const TEntWorldRegion* region) {
    return region ? region->GetPosition() : TVector3(0.0f, 0.0f, 0.0f);
}

bool GetTableDisplayFlag(int32_t flag) { return flag >= 0 && flag < 32 && (Table().mDisplayFlags >> flag) & 1u; }

void SetTableDisplayFlag(int32_t flag, bool on) {
    if (flag < 0 || flag >= 32) return;
    if (on)
        Table().mDisplayFlags |= 1u << flag;
    else
        Table().mDisplayFlags &= ~(1u << flag);
}

bool TableBlocksEventRecords() { return Table().mBlocksEventRecords; }

void SetTableBlocksEventRecords(bool on) { Table().mBlocksEventRecords = on; }

void RefreshRegion(TEntWorldRegion* region) { Calls().mRefreshedRegions.push_back(region); }

void ResetRegionLight(TEntWorldRegion* region) { Calls().mLightResetRegions.push_back(region); }

void SpawnDeathFigure(TEntWorldRegion*, uint32_t descriptionID) { Calls().mDeathFigures.push_back(descriptionID); }

void AddWorldAttritionLosses(int32_t losses) { Calls().mAttritionLosses += losses; }

const TWorldMapServicesCalls& GetWorldMapServicesCalls() { return Calls(); }

void ResetWorldMapServicesPending() {
    Calls() = TWorldMapServicesCalls();
    Table() = TTableState();
}
