#include "DravexGame/GUI/DebugCommands.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/ConsoleVar.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/General/ConfigInfo.h"
#include "TarnBase/General/Thread.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

TCVar<bool> DF_RoomNum("DF_RoomNum", "Enables display of the rooms that tiles are in.", false);
TCVar<bool> DF_ShowReserved("DF_ShowReserved", "Enables highlighting of reserved tiles.", false);
TCVar<bool> DF_ShowExpressLane("DF_ShowExpressLane", "Enables display of express lanes.", false);
TCVar<bool> DF_ShowBlockedTiles("DF_ShowBlockedTiles", "Enables highlighting of impassable tiles.", false);

namespace {

int g_ScreenshotCounter = 0;
constexpr uint32_t kExpressLaneFlag = 0x400000;
constexpr int kDebugIndicatorSet = 15;
constexpr int kBlockedIndicatorSet = 2;

void Goto(const TConsoleText& arguments) {
    const char* text = arguments;
    float x = 0.0f, y = 0.0f;
    if (!text || std::sscanf(text, "%f %f", &x, &y) != 2) {
        ConsolePrint("Error parsing coords!");
        return;
    }
    GetGameCamera().FocusOnPoint(TVector3(x, y, 0.0f));
}

void QueryID(const TConsoleText& arguments) {
    TConsoleText id = arguments;
    id.TrimLeft(" \t\r\n");
    if (id.IsEmpty()) {
        ConsolePrint("Must specify a Entity ID to query");
        return;
    }
    TEntity* entity = FindEntity(id.GetUnsignedInteger());
    if (!entity) {
        ConsolePrint("Entity does not exist in game");
        return;
    }
    GetGameCamera().FocusOnPoint(entity->GetPosition());
    if (entity->IsKindOf(ET_Object) || entity->IsKindOf(ET_Item))
        if (TSelectionManager* selection = GetSelectionManager()) selection->Select(entity, false);
    char line[256];
    std::snprintf(line, sizeof line, "%s is at %.0f %.0f", static_cast<const char*>(entity->GetTextDescription()),
                  entity->GetPosition().x, entity->GetPosition().y);
    ConsolePrint(line);
}

void Rotate(const TConsoleText& arguments) {
    TWorldGuiController* controller = GetGameGuiController();
    TEntity* entity = controller ? controller->GetEntityUnderCursor() : nullptr;
    if (!entity) return;
    if (entity->IsKindOf(ET_Scenery)) {
        ConsolePrint("It's not safe to rotate scenery entities just like that.");
        return;
    }
    const char* text = arguments;
    const int degrees = text ? std::atoi(text) : 0;
    const float radians = float(degrees) * 3.1415927f * 0.0055555557f;
    entity->SetPosOrient(entity->GetPosition(),
                         entity->GetOrientation() * TQuaternion(TVector3(0.0f, 0.0f, 1.0f), radians));
    entity->UpdateTransform();
}

TGameCommand GotoCommand("Goto", "Recentres the camera at a point. Syntax: Goto <x> <y>", Goto);
TGameCommand QueryIDCommand("QueryID", "Centres camera focus on the specified entity. Syntax: QueryID <id>", QueryID);
TGameCommand RotateCommand("Rotate", "Rotates the entity under the mouse. Syntax: Rotate <degrees>", Rotate);

// The computer's name as one file-name component: whatever follows the last
// separator, with no "." or ".." left to climb out of the folder.
std::string FileComponent(const char* name) {
    std::string text(name ? name : "");
    const size_t slash = text.find_last_of("/\\:");
    if (slash != std::string::npos) text = text.substr(slash + 1);
    if (text == "." || text == "..") text.clear();
    return text;
}

} // namespace

void DrawTileDebugOverlays(TWorldGuiController& controller) {
    if (!HasWorldGrid()) return;
    TWorldLayout& grid = GetWorldGrid();
    const int width = grid.GetWidth();
    TSelectionManager* selection = GetSelectionManager();
    for (int index = 0; index < grid.GetNumTiles(); ++index) {
        TGridTile* tile = grid.GetTileByIndex(index);
        const TVector3 raised(tile->mCentre.x, tile->mCentre.y, 0.2f);
        if (DF_RoomNum && tile->GetRoom()) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", int(tile->GetRoom()->GetEntityID()));
            controller.DrawWorldText(raised, text, nullptr);
        }
        if (!selection) continue;
        TTileIndicatorSet& marks = selection->GetIndicatorSet(kDebugIndicatorSet);
        if (DF_ShowReserved && grid.IsTimeSlotReserved(tile->mCentre, 5.0f))
            marks.AddTile(index % width, index / width);
        if (DF_ShowExpressLane && (tile->mFlags & kExpressLaneFlag)) marks.AddTile(index % width, index / width);
    }
}

void DrawBlockedTilesOverlay() {
    TSelectionManager* selection = GetSelectionManager();
    if (!DF_ShowBlockedTiles || !selection || !HasWorldGrid()) return;
    TTileIndicatorSet& marks = selection->GetIndicatorSet(kBlockedIndicatorSet);
    marks.Clear();
    TWorldLayout& grid = GetWorldGrid();
    for (int index = 0; index < grid.GetNumTiles(); ++index)
        if (grid.GetTileByIndex(index)->mFlags & TileFlagSolid)
            marks.AddTile(index % grid.GetWidth(), index / grid.GetWidth());
}

TString NextScreenshotName(const TString& folder, const TString& computer) {
    const std::string stem = FileComponent(computer);
    for (;;) {
        char number[16];
        std::snprintf(number, sizeof number, "%03d.bmp", g_ScreenshotCounter++);
        const std::string name = stem + number;
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::path(static_cast<const char*>(folder)) / name, error))
            return TString(name.c_str());
    }
}

void ResetScreenshotCounter() { g_ScreenshotCounter = 0; }

void SaveScreenShot() {
    std::string folder = TConfigInfo::Config ? static_cast<const char*>(TConfigInfo::Config->m_ResourcePath) : "";
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    folder += "../DynamicResources/";
    TString computer;
    GetLocalComputerName(computer);
    const TString name = NextScreenshotName(TString(folder.c_str()), computer);
    TScreen::SaveScreen(folder.c_str(), name);
}
