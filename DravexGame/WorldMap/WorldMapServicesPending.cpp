#include "DravexGame/WorldMap/WorldMapServicesPending.h"

#include "DravexGame/WorldMap/WorldRegion.h"
#include "Middleware/TarnGraphics/ElementClump.h"

#include <string>

namespace {

// Far beyond the twenty regions' places on the table: where the planes come
// from without a table model.
constexpr float kPlaneSpawnDistance = 1000.0f;

// The table model, whose dummies place the planes.
constexpr const char* kTableModel = "WorldMap_Table_A.gr2";

// The position of the table model's dummy of that name; false without the
// model or the dummy. Read afresh each time: planes ask once a leg.
bool FindTableDummy(const std::string& name, TVector3& position) {
    TElementClump table;
    if (!table.AddGeometry(kTableModel, 0)) return false;
    int32_t index = table.GetDummyIndex(name.c_str());
    if (index < 0) return false;
    table.GetDummyPos(index, position);
    return true;
}

TVector3 TableDummyOr(const std::string& name, const TVector3& fallback) {
    TVector3 position = fallback;
    FindTableDummy(name, position);
    return position;
}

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

TVector3 GetPlaneSpawnWest() {
    return TableDummyOr("Pos_Dummy_PlaneSpawn_West", TVector3(-kPlaneSpawnDistance, 0.0f, 0.0f));
}

TVector3 GetPlaneSpawnEast() {
    return TableDummyOr("Pos_Dummy_PlaneSpawn_East", TVector3(kPlaneSpawnDistance, 0.0f, 0.0f));
}

TVector3 GetPlanePosition(const TEntWorldRegion* region) {
    if (!region) return TVector3(0.0f, 0.0f, 0.0f);
    const TEntityDescription* description = region->GetDescription();
    if (!description) return region->GetPosition();
    const char* name = description->GetObjectName().GetData();
    return TableDummyOr(std::string("Pos_Dummy_Plane_") + (name ? name : ""), region->GetPosition());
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
