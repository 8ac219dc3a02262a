#pragma once
// The world map's parts of the in-game interface: the 3D table scene and the
// five dialogs ("m_pWorldMapTerritoryDialog" ... "m_pWorldMapMinionDialog"),
// made hidden with the in-game dialogs and deleted with them. The table is
// populated with the world's regions when it is made.
#include <vector>

class TGameGuiController;
class TWorldMapActDialog;
class TWorldMapAttritionDialog;
class TWorldMapMinionDialog;
class TWorldMapRegionDialog;
class TWorldMapTableScene;
class TWorldMapTerritoryDialog;

class TWorldMapQuickInfoDialog;

struct TWorldMapParts {
    TWorldMapTableScene* mTable = nullptr;
    TWorldMapTerritoryDialog* mTerritory = nullptr;
    TWorldMapRegionDialog* mRegion = nullptr;
    TWorldMapActDialog* mAct = nullptr;
    TWorldMapAttritionDialog* mAttrition = nullptr;
    TWorldMapMinionDialog* mMinion = nullptr;
    // One per region, in region order.
    std::vector<TWorldMapQuickInfoDialog*> mQuickInfos;
};

// The parts while the in-game interface has them (all null otherwise).
const TWorldMapParts& GetWorldMapParts();
void CreateWorldMapParts(TGameGuiController* controller);
void DestroyWorldMapParts(TGameGuiController* controller);
// Adds each region of the world to the table, rebuilds its figures and
// gives it a quick-info dialog; once per table.
void PopulateWorldMapTable();
