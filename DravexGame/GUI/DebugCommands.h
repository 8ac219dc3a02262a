#pragma once
// The world controller's console commands ("Goto", "QueryID", "Rotate"),
// the tile debug overlays its update draws (each switched by its "DF_"
// console variable) and the screenshot of the "SaveScreenShot" shortcut.
#include "TarnBase/General/Strings/StringInt.h"

class TWorldGuiController;

// The rooms' IDs on their tiles, the tiles' coordinates near the camera,
// reserved quads, reserved tiles and express lanes (tile indicator set 15),
// the links of the tile under the cursor; the world controller's update, in
// this order.
void DrawTileDebugOverlays(TWorldGuiController& controller);
// Impassable tiles in tile indicator set 2; the game controller's update,
// after the world's overlays.
void DrawBlockedTilesOverlay();

// Saves the screen under the next free screenshot name in the dynamic
// resources' folder.
void SaveScreenShot();
// The next name for a screenshot in the folder: the computer's name, kept to
// one file-name component, then a three-digit counter of the run ("%03d.bmp")
// that moves on with every try; names that exist in the folder are skipped.
TString NextScreenshotName(const TString& folder, const TString& computer);
void ResetScreenshotCounter();
