#pragma once
// The screen: the back buffer's size and whether the device may be used.
#include "Platform/Win32/windows.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <string>

class TCamera;

class TScreen {
public:
    // Back-buffer size in pixels; device positions are fractions of it.
    static TVector2 m_vScreenSize;

    // The screen pixel (y downward) of a world point seen through the
    // camera's view-projection; false, the pixel untouched, for a point
    // behind the camera or outside the view (ScreenProjection.cpp).
    static bool TransformFastV3ToScreenV2(const TCamera& camera, const TVector3& world, TVector2& screen);

    // Draws go to the part of the screen (left, top, width, height as
    // fractions of it) until reset to the whole screen; both recorded.
    static void SetViewport(float left, float top, float width, float height);
    static void ResetViewport();

    // The display's gamma offset (0 normal), recorded.
    static void SetGamma(int gamma);
    static int GetGamma() { return ms_Gamma; }
    // Writes a screenshot named name in the folder (headless a small black
    // bitmap); recorded. False when the file cannot be written.
    static bool SaveScreen(const char* folder, const char* name);
    // The folder and name of the last screenshot asked for, joined.
    static const std::string& GetLastScreenshot() { return ms_LastScreenshot; }

    // Set while device calls may be made (the device is not lost).
    static bool D3DCallValid;

    static bool IsActive() { return ms_bActive; }
    // Test seam: the application window gaining or losing the foreground.
    static void SetActive(bool active) { ms_bActive = active; }

    // The 3D device on the window. Headless there is no device to make: the
    // screen counts as ready from Open3D until Close3D. Open3D records what
    // it was asked for and always succeeds.
    static bool Open3D(HWND window, int splitScreenMode, bool fullscreen);
    static void Close3D();
    static bool IsReady() { return ms_bReady; }
    static HWND GetWindow() { return ms_hWindow; }
    static bool IsFullscreen() { return ms_bFullscreen; }

    // Frames are drawn while the window is in the background as well.
    static void SetAllowInactiveDraw(bool allow) { ms_bAllowInactiveDraw = allow; }
    static bool GetAllowInactiveDraw() { return ms_bAllowInactiveDraw; }

    // --- Frames (ScreenFrame.cpp) ---
    // Starts a frame, clearing to the colour (0xAARRGGBB); false when no
    // frame can start (not open, or a lost device simulated by a test).
    static bool StartFrame(bool clearTarget, bool clearDepth, uint32_t clearColour);
    // Ends the frame begun by StartFrame and counts it.
    static void EndFrame(bool present, bool flip);
    // Frames ended since the program started; grows by one a frame.
    static uint32_t GetFrameCounter() { return ms_FrameCounter; }
    static uint32_t FrameNumber() { return ms_FrameCounter; }
    static bool IsInFrame() { return ms_bInFrame; }
    static uint32_t GetLastClearColour() { return ms_LastClearColour; }
    // Test seam: StartFrame fails while set, as it does on a lost device.
    static void SetDeviceLost(bool lost) { ms_bDeviceLost = lost; }

private:
    static int ms_Gamma;
    static std::string ms_LastScreenshot;
    static uint32_t ms_FrameCounter;
    static bool ms_bInFrame;
    static bool ms_bDeviceLost;
    static uint32_t ms_LastClearColour;
    static bool ms_bActive;
    static bool ms_bReady;
    static bool ms_bFullscreen;
    static bool ms_bAllowInactiveDraw;
    static HWND ms_hWindow;
};
