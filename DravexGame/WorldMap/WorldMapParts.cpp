/*
 * Builds and tears down the world map's share of the in-game interface, held in the one global
 * g_Parts. Creation makes the table scene first, then the alert indicator and the hidden dialogs,
 * and ends by populating the table. Populating needs the domination manager and the table; if
 * either is absent it returns without a change and can be called again later. Destruction takes
 * the dialogs off the controller before deleting them, while the table is only marked as finished.
 */
#include "DravexGame/WorldMap/WorldMapParts.h"

#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/WorldMapDialogs.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldMapAlertIndicator.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldMapRegionView.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "Platform/Tracewell/Tracewell.h"

namespace {

constexpr uint32_t kFirstTableEntity = 50300;
constexpr uint32_t kLastTableEntity = 51000;

TWorldMapParts g_Parts;
TWorldMapAlertIndicator* g_Alert = nullptr;

// The dialog is hidden as soon as it is initialised, so creating the interface does not show it.
template <class T>
void MakeDialog(T*& dialog, TGameGuiController* controller, const char* controlName) {
    dialog = new T;
    dialog->Initialize(controller, controller, TString(controlName), true);
    dialog->SetHidden(true);
    TracewellDebugPrintf("Game GUI: made %s\n", controlName);
}

template <class T>
void DeleteDialog(T*& dialog, TGameGuiController* controller) {
    // A dialog that was not made is skipped, and the pointer is reset at the end, so a second call
    // does nothing.
    if (!dialog) return;
    TracewellDebugPrintf("Game GUI: deleted %s\n", static_cast<const char*>(dialog->GetControlName()));
    dialog->Delete();
    controller->RemoveControl(dialog);
    delete dialog;
    dialog = nullptr;
}

// One entity of every description from 50300 to 51000 (the acts of infamy
// and what else the table shows) exists once the table is built; a level
// that has one already (a save) keeps it.
void CreateTableEntities() {
    TPlayer* player = GetGameSession() ? GetGameSession()->GetLocalPlayer() : nullptr;
    if (!player) return;
    for (uint32_t id = kFirstTableEntity; id <= kLastTableEntity; ++id) {
        // IDs in the range without a description are passed over, and so are those the player
        // already counts, which keeps a second run from making doubles.
        if (!FindEntityDescription(id) || player->GetTypeCounts().GetCountByDescriptionID(id) != 0) continue;
        TEntity* entity = CreateEntity(id, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
        if (!entity) continue;
        entity->AddToGame(player);
        TracewellDebugPrintf("World map: made entity %u of description %u\n", entity->GetEntityID(), id);
    }
}

} // namespace

const TWorldMapParts& GetWorldMapParts() { return g_Parts; }

void PopulateWorldMapTable() {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    // The quick-info list also marks a populated table: once it holds a dialog, further calls stop
    // here.
    if (!manager || !g_Parts.mTable || !g_Parts.mQuickInfos.empty()) return;
    for (uint32_t index = 0; index < uint32_t(TWorldMapTableScene::kRegions); ++index) {
        TEntWorldRegion* region = manager->GetRegionByIndex(index);
        if (!region) continue;
        region->AddToWorld();
        RefreshRegion(region);
        // Without a controller the region still joins the world and gets its figures, only its
        // dialog is left out.
        if (!GetGameGuiController()) continue;
        auto* quickInfo = new TWorldMapQuickInfoDialog;
        quickInfo->Initialize(GetGameGuiController(), GetGameGuiController(), TString("QuickInfoDialog"), true);
        quickInfo->SetRegion(region);
        quickInfo->SetHidden(true);
        g_Parts.mQuickInfos.push_back(quickInfo);
        // The table gets the same pointer so that it can show and hide the dialog;
        // DestroyWorldMapParts deletes it through g_Parts.
        g_Parts.mTable->AddQuickInfo(quickInfo);
    }
    CreateTableEntities();
    manager->SetHeatDirty();
}

void CreateWorldMapParts(TGameGuiController* controller) {
    // The territory dialog stands for the whole set: while it exists the parts are made, and
    // another call changes nothing.
    if (!controller || g_Parts.mTerritory) return;
    // The table is made only when there is a task manager, since it runs as a game task. It must
    // exist before PopulateWorldMapTable below, which returns without it.
    if (GetGameTaskManager()) {
        g_Parts.mTable = new TWorldMapTableScene;
        g_Parts.mTable->SetActive(false);
        TracewellDebugPrintf("Game GUI: made the world-map table\n");
    }
    if (MainInterfaceBarDialog* bar = controller->GetMainInterfaceBar()) {
        g_Alert = new TWorldMapAlertIndicator;
        g_Alert->Bind(bar, controller);
    }
    MakeDialog(g_Parts.mTerritory, controller, "m_pWorldMapTerritoryDialog");
    MakeDialog(g_Parts.mRegion, controller, "m_pWorldMapRegionDialog");
    MakeDialog(g_Parts.mAct, controller, "m_pWorldMapActDialog");
    MakeDialog(g_Parts.mAttrition, controller, "m_pWorldMapAttritionDialog");
    MakeDialog(g_Parts.mMinion, controller, "m_pWorldMapMinionDialog");
    PopulateWorldMapTable();
}

void DestroyWorldMapParts(TGameGuiController* controller) {
    if (!controller) return;
    if (g_Alert) {
        delete g_Alert;
        g_Alert = nullptr;
    }
    // The pointers in the list are stale after this loop until the clear that follows it.
    for (TWorldMapQuickInfoDialog*& quickInfo : g_Parts.mQuickInfos) {
        quickInfo->Delete();
        controller->RemoveControl(quickInfo);
        delete quickInfo;
    }
    g_Parts.mQuickInfos.clear();
    DeleteDialog(g_Parts.mMinion, controller);
    DeleteDialog(g_Parts.mAttrition, controller);
    DeleteDialog(g_Parts.mAct, controller);
    DeleteDialog(g_Parts.mRegion, controller);
    DeleteDialog(g_Parts.mTerritory, controller);
    // The table is a game task: its manager deletes it at its next pass. The
    // manager may have ended it already when the game went before the
    // controller closed; a table gone is no longer the scene of the game.
    if (g_Parts.mTable && GetWorldMapTableScene() == g_Parts.mTable) g_Parts.mTable->SetFinished();
    // The pointer is dropped in either case, so that the next CreateWorldMapParts starts from an
    // empty set.
    g_Parts.mTable = nullptr;
}
