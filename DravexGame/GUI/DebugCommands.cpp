/*
 * Adds console commands that move the camera and look up or turn entities, switches that draw tile
 * data over the world, and the saving of numbered screenshots. The overlays are drawn by two entry
 * points, which read the switches on each call and then write text at tiles, draw lines or add
 * tiles to one of the selection manager's indicator sets. Screenshot names come from a counter
 * shared by all calls, which moves on past names already taken in the folder.
 */
#include "DravexGame/GUI/DebugCommands.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/ConnectedTiles.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/ConsoleVar.h"
#include "Middleware/TarnGraphics/HWLine.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/General/ConfigInfo.h"
#include "TarnBase/General/Thread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

TCVar<bool> DF_RoomNum("DF_RoomNum", "Enables display of the rooms that tiles are in.", false);
TCVar<bool> DF_ShowXY("DF_ShowXY", "Enables display of tiles' coordinates.", false);
TCVar<bool> DF_ShowQuads("DF_ShowQuads", "Enables display of quad reservations.", false);
TCVar<bool> DF_ShowReserved("DF_ShowReserved", "Enables highlighting of reserved tiles.", false);
TCVar<bool> DF_ShowExpressLane("DF_ShowExpressLane", "Enables display of express lanes.", false);
TCVar<bool> DF_ShowTileNeighbours("DF_ShowTileNeighbours", "Enables display of links from the tile under the cursor.",
                                  false);
TCVar<bool> DF_ShowConnect("DF_ShowConnect",
                           "Enables highlighting of all tiles reachable from the tile under the cursor. ", false);
TCVar<bool> DF_ShowBlockedTiles("DF_ShowBlockedTiles", "Enables highlighting of impassable tiles.", false);

namespace {

// Next number to try. It grows with every name tested, so within a run the search does not start
// again from zero unless ResetScreenshotCounter is called.
int g_ScreenshotCounter = 0;
constexpr uint32_t kExpressLaneFlag = 0x400000;
// The reserved, express lane and connected overlays all add to this one set, so with several of
// them on their marks cannot be told apart by set. Blocked tiles have a set of their own.
constexpr int kDebugIndicatorSet = 15;
constexpr int kBlockedIndicatorSet = 2;

// Takes world units, not tile indices: tiles are 2.0 wide, so "Goto 12 40" looks at the tile in
// column 6, row 20. Both numbers must parse; "Goto 12" converts only one and prints the error,
// leaving the camera where it was.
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
    // Trimmed first, so that an argument of blanks alone counts as no ID.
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
    // The camera moves to any entity found, but only objects and items also become selected.
    if (entity->IsKindOf(ET_Object) || entity->IsKindOf(ET_Item))
        if (TSelectionManager* selection = GetSelectionManager()) selection->Select(entity, false);
    char line[256];
    std::snprintf(line, sizeof line, "%s is at %.0f %.0f", static_cast<const char*>(entity->GetTextDescription()),
                  entity->GetPosition().x, entity->GetPosition().y);
    ConsolePrint(line);
}

// Turns the entity about the vertical axis relative to its present orientation, so two calls of
// "Rotate 90" add up to a half turn. Scenery is refused.
void Rotate(const TConsoleText& arguments) {
    TWorldGuiController* controller = GetGameGuiController();
    TEntity* entity = controller ? controller->GetEntityUnderCursor() : nullptr;
    if (!entity) return;
    if (entity->IsKindOf(ET_Scenery)) {
        ConsolePrint("It's not safe to rotate scenery entities just like that.");
        return;
    }
    const char* text = arguments;
    // Text that does not start with a number gives 0, which leaves the orientation as it was.
    const int degrees = text ? std::atoi(text) : 0;
    // Degrees to radians, the last factor being 1/180: 90 gives about 1.5708.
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
    // A name that is empty here, also because it ended in a separator, leaves just the number as
    // the file name, such as "000.bmp".
    if (text == "." || text == "..") text.clear();
    return text;
}

} // namespace

namespace {

void DrawTileText(TWorldGuiController& controller, const TGridTile& tile, const char* text) {
    controller.DrawWorldText(TVector3(tile.mCentre.x, tile.mCentre.y, 0.2f), text, nullptr);
}

// The tiles' coordinates around the point under the camera's eye: the
// higher the eye, the more squares.
void DrawTileCoordinates(TWorldGuiController& controller, TWorldLayout& grid) {
    const TVector3& eye = GetGameCamera().GetFrom();
    const int cx = int(0.5f * eye.x), cy = int(0.5f * eye.y);
    // Squares shown on each side of the centre: an eye at height 20 gives 2 * 10 + 1 = 21, a block
    // 43 squares wide before it is cut to the grid's edges.
    const int half = 2 * int(0.5f * eye.z) + 1;
    const int firstColumn = std::max(cx - half, 0), lastColumn = std::min(cx + half, grid.GetWidth() - 1);
    const int firstRow = std::max(cy - half, 0), lastRow = std::min(cy + half, grid.GetHeight() - 1);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const TGridTile* tile = grid.GetTile(column, row);
            if (!tile || tile->IsSolid()) continue;
            char text[32];
            // The label is the tile's world position, twice its index, so column 7, row 3 reads
            // "14 6" and can be typed into Goto as it stands.
            std::snprintf(text, sizeof text, "%d %d", 2 * column, 2 * row);
            DrawTileText(controller, *tile, text);
        }
}

void DrawReservedQuads(TWorldGuiController& controller, TWorldLayout& grid) {
    for (int index = 0; index < grid.GetNumTiles(); ++index) {
        const TGridTile* tile = grid.GetTileByIndex(index);
        if (tile->IsSolid()) continue;
        for (int quad = 0; quad < 4; ++quad)
            if (tile->IsQuadReserved(quad)) controller.DrawWorldText(tile->GetQuadCentre(quad), "R", nullptr);
    }
}

// Red lines from the tile under the cursor to each tile it links to.
void DrawTileNeighbours(TWorldGuiController& controller) {
    const TVector3* point = controller.UpdateCursorPick();
    const TGridTile* tile = point ? PickedTile(*point) : nullptr;
    if (!tile) return;
    auto raised = [](const TVector3& p) { return TVector3(p.x, p.y, p.z + 1.0f); };
    for (int direction = 0; direction < 9; ++direction)
        if (const TGridTile* neighbour = tile->GetNeighbour(direction))
            THWLine::DrawWorldSpaceLine(raised(tile->mCentre), raised(neighbour->mCentre), TPackColour(255, 0, 0, 255));
}

// The tiles reachable from the one under the cursor at the debug access
// level go into the debug indicator set.
void MarkConnectedTiles(TWorldGuiController& controller) {
    TSelectionManager* selection = GetSelectionManager();
    // The pick is skipped when there is no selection manager, since there would be no set to put
    // the tiles in.
    const TVector3* point = selection ? controller.UpdateCursorPick() : nullptr;
    const TGridTile* tile = point ? PickedTile(*point) : nullptr;
    if (!tile) return;
    std::vector<TGridTile*> reachable;
    CollectConnectedTiles(tile, GetActiveAccessLevel(), reachable);
    TTileIndicatorSet& marks = selection->GetIndicatorSet(kDebugIndicatorSet);
    for (const TGridTile* each : reachable) {
        int column = 0, row = 0;
        each->GetCoords(column, row);
        marks.AddTile(column, row);
    }
}

} // namespace

// Needs a world grid. The text and line overlays draw at once through the controller or THWLine,
// while the others only add tiles to the debug indicator set.
void DrawTileDebugOverlays(TWorldGuiController& controller) {
    if (!HasWorldGrid()) return;
    TWorldLayout& grid = GetWorldGrid();
    const int width = grid.GetWidth();
    if (DF_RoomNum)
        for (int index = 0; index < grid.GetNumTiles(); ++index) {
            TGridTile* tile = grid.GetTileByIndex(index);
            if (!tile->GetRoom()) continue;
            char text[16];
            std::snprintf(text, sizeof text, "%d", int(tile->GetRoom()->GetEntityID()));
            DrawTileText(controller, *tile, text);
        }
    if (DF_ShowXY) DrawTileCoordinates(controller, grid);
    if (DF_ShowQuads) DrawReservedQuads(controller, grid);
    // Both switches share one walk over the grid; a tile that meets both conditions is passed to
    // AddTile twice.
    if (TSelectionManager* selection = GetSelectionManager(); selection && (DF_ShowReserved || DF_ShowExpressLane)) {
        TTileIndicatorSet& marks = selection->GetIndicatorSet(kDebugIndicatorSet);
        for (int index = 0; index < grid.GetNumTiles(); ++index) {
            TGridTile* tile = grid.GetTileByIndex(index);
            // Tiles are numbered row by row: on a grid 80 wide, index 165 is column 5, row 2.
            if (DF_ShowReserved && grid.IsTimeSlotReserved(tile->mCentre, 5.0f))
                marks.AddTile(index % width, index / width);
            if (DF_ShowExpressLane && (tile->mFlags & kExpressLaneFlag)) marks.AddTile(index % width, index / width);
        }
    }
    if (DF_ShowTileNeighbours) DrawTileNeighbours(controller);
    if (DF_ShowConnect) MarkConnectedTiles(controller);
}

void DrawBlockedTilesOverlay() {
    TSelectionManager* selection = GetSelectionManager();
    if (!DF_ShowBlockedTiles || !selection || !HasWorldGrid()) return;
    TTileIndicatorSet& marks = selection->GetIndicatorSet(kBlockedIndicatorSet);
    // Emptied before each refill, so a tile that is no longer solid loses its mark.
    marks.Clear();
    TWorldLayout& grid = GetWorldGrid();
    for (int index = 0; index < grid.GetNumTiles(); ++index)
        if (grid.GetTileByIndex(index)->mFlags & TileFlagSolid)
            marks.AddTile(index % grid.GetWidth(), index / grid.GetWidth());
}

// Returns a bare file name, not a path. With the counter at 7 and a computer called "PC", it tries
// "PC007.bmp", then "PC008.bmp" if that exists; from 1000 on the number simply takes four digits.
TString NextScreenshotName(const TString& folder, const TString& computer) {
    const std::string stem = FileComponent(computer);
    for (;;) {
        char number[16];
        std::snprintf(number, sizeof number, "%03d.bmp", g_ScreenshotCounter++);
        const std::string name = stem + number;
        std::error_code error;
        // If the check itself fails, exists returns false and fills in the error instead of
        // throwing, so the current name is returned and the loop ends.
        if (!std::filesystem::exists(std::filesystem::path(static_cast<const char*>(folder)) / name, error))
            return TString(name.c_str());
    }
}

// Numbering starts again at 000, but files already in the folder are still passed over.
void ResetScreenshotCounter() { g_ScreenshotCounter = 0; }

void SaveScreenShot() {
    std::string folder = TConfigInfo::Config ? static_cast<const char*>(TConfigInfo::Config->m_ResourcePath) : "";
    // An empty resource path gets no separator, so the folder stays relative to the working
    // directory instead of starting at the root.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    folder += "../DynamicResources/";
    TString computer;
    GetLocalComputerName(computer);
    const TString name = NextScreenshotName(TString(folder.c_str()), computer);
    TScreen::SaveScreen(folder.c_str(), name);
}
