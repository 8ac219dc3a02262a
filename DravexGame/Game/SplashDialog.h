#pragma once
// The splash dialog shown while the game prepares: the executable's dialog
// template 156, one static bitmap control (1028) showing bitmap 158, sized
// to the control and centred on the desktop (on its left half when the
// desktop is two 4:3 screens side by side), titled with the build.
#include "Platform/Win32/windows.h"

namespace DravexStartup {

constexpr int kSplashDialogResource = 156;
constexpr int kSplashBitmapControl = 1028;
constexpr int kSplashBitmapResource = 158;

// Where the dialog goes: its top-left corner for a dialog of the given size
// on a desktop of the given size.
void PlaceSplashDialog(int desktopWidth, int desktopHeight, int dialogWidth, int dialogHeight, int& x, int& y);

// Creates and shows the dialog; null when it cannot be made.
HWND ShowSplashDialog(HINSTANCE instance);

// "Dravex (<build date>) (<build number>)".
const char* GetSplashTitle();

} // namespace DravexStartup
