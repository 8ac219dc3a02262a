#pragma once
// The Direct3D application shell: the installed DirectX version, the display
// adapter's modes and the current mode. Headless, the one adapter offers a
// fixed list of 32-bit modes (800x600, 1152x864, 1280x720, 1280x1024,
// 1920x1440) and a mode change is only recorded.
#include <cstdint>
#include <string>
#include <vector>

struct TDisplayMode {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bits = 32;
    bool operator==(const TDisplayMode& other) const { return Width == other.Width && Height == other.Height; }
};

class CD3DApplication {
public:
    CD3DApplication();

    // The display adapters' names; headless there is one.
    std::vector<std::string> GetAvailableAdapters() const { return {"Headless display adapter"}; }
    const std::vector<TDisplayMode>& GetAvailableModes() const { return mModes; }
    int GetCurrentAdapter() const { return 0; }
    const TDisplayMode& GetCurrentMode() const { return mCurrent; }
    bool IsFullscreen() const { return mFullscreen; }
    // Whether presenting waits for the vertical retrace.
    bool IsVSync() const { return mVSync; }
    // Makes the mode current, with the vertical sync; false (nothing changes)
    // for a mode the adapter does not offer.
    bool SetMode(int32_t width, int32_t height, bool fullscreen, bool vsync);
    int GetModeChanges() const { return mModeChanges; }

private:
    std::vector<TDisplayMode> mModes;
    TDisplayMode mCurrent;
    bool mFullscreen = false;
    bool mVSync = false;
    int mModeChanges = 0;
};

// Null before TScreen::Open3D and after TScreen::Close3D.
CD3DApplication* DXShell_GetD3DApp();
// Made by TScreen::Open3D, dropped by TScreen::Close3D.
void DXShell_CreateD3DApp();
void DXShell_DestroyD3DApp();

// The application object's flag that the game sets once its first frames
// have run (display-mode changes wait for it).
void DXShell_SetAppFlag(bool set);
bool DXShell_GetAppFlag();

// The installed version as 0xMMmmr (0x90003 for 9.0c), its text written into
// a buffer of size characters ("9.0c"); 0 when none is installed, negative
// when unknown. Tests can set what is installed.
int32_t GetDXVersion(char* text, int size);
void SetInstalledDXVersion(int32_t version, const char* text);
