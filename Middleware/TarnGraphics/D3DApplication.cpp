/*
 * Holds the single application object with its current display mode, and separate file-level
 * values for the installed version and the application flag. DXShell_CreateD3DApp has to run
 * before DXShell_GetD3DApp gives anything but null. Destroying the object loses its mode and
 * change count, while the version and flag stay.
 */
#include "Middleware/TarnGraphics/D3DApplication.h"

#include "Middleware/TarnGraphics/GraphicsLog.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {
std::unique_ptr<CD3DApplication> g_D3DApp;
int32_t g_InstalledVersion = 0x90003;
std::string g_InstalledText = "9.0c";
} // namespace

CD3DApplication::CD3DApplication()
    : mModes{{800, 600}, {1152, 864}, {1280, 720}, {1280, 1024}, {1920, 1440}}, mCurrent{800, 600} {}

bool CD3DApplication::SetMode(int32_t width, int32_t height, bool fullscreen, bool vsync) {
    TDisplayMode mode{width, height};
    bool offered = false;
    // Modes compare by width and height alone, so the bit depth plays no part in the match.
    for (const TDisplayMode& available : mModes) offered = offered || available == mode;
    if (!offered) return false;
    mCurrent = mode;
    mFullscreen = fullscreen;
    mVSync = vsync;
    ++mModeChanges;
    TGraphicsLog::Get().Record("CD3DApplication::SetMode", {float(width), float(height), fullscreen ? 1.0f : 0.0f});
    return true;
}

CD3DApplication* DXShell_GetD3DApp() { return g_D3DApp.get(); }
void DXShell_CreateD3DApp() {
    // A second call keeps the existing object, together with its mode and change count.
    if (!g_D3DApp) g_D3DApp = std::make_unique<CD3DApplication>();
}
void DXShell_DestroyD3DApp() { g_D3DApp.reset(); }

namespace {
bool g_AppFlag = false;
}

void DXShell_SetAppFlag(bool set) { g_AppFlag = set; }
bool DXShell_GetAppFlag() { return g_AppFlag; }

int32_t GetDXVersion(char* text, int size) {
    if (text && size > 0) std::snprintf(text, size_t(size), "%s", g_InstalledText.c_str());
    return g_InstalledVersion;
}

void SetInstalledDXVersion(int32_t version, const char* text) {
    g_InstalledVersion = version;
    g_InstalledText = text ? text : "";
}
