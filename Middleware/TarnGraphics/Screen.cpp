/*
 * Defines the screen's shared state and the opening and closing that keep the ready flag, the
 * window and the D3D application in step.
 */
#include "Middleware/TarnGraphics/Screen.h"

#include "Middleware/TarnGraphics/D3DApplication.h"

TVector2 TScreen::m_vScreenSize{1024.0f, 768.0f};
bool TScreen::D3DCallValid = true;
bool TScreen::ms_bActive = true;
bool TScreen::ms_bReady = false;
bool TScreen::ms_bFullscreen = false;
bool TScreen::ms_bAllowInactiveDraw = false;
HWND TScreen::ms_hWindow = nullptr;

bool TScreen::Open3D(HWND window, int, bool fullscreen) {
    ms_hWindow = window;
    ms_bFullscreen = fullscreen;
    ms_bReady = true;
    DXShell_CreateD3DApp();
    return true;
}

// The fullscreen flag keeps the value of the last Open3D.
void TScreen::Close3D() {
    ms_bReady = false;
    ms_hWindow = nullptr;
    DXShell_DestroyD3DApp();
}
