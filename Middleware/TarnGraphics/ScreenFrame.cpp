/*
 * Runs the screen's frame cycle and records gamma, viewport and screenshot requests in the
 * graphics log. EndFrame does nothing unless StartFrame has opened a frame; the in-frame flag they
 * share keeps the two paired. The per-frame counters are cleared at the start, not the end, so a
 * finished frame's totals can be read until the next one begins.
 */
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/RenderStats.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/TextureManager.h"
#include "Middleware/TarnGraphics/VertexBuffer.h"

#include <cstdint>
#include <cstdio>

int TScreen::ms_Gamma = 0;
std::string TScreen::ms_LastScreenshot;
uint32_t TScreen::ms_FrameCounter = 0;
bool TScreen::ms_bInFrame = false;
bool TScreen::ms_bDeviceLost = false;
uint32_t TScreen::ms_LastClearColour = 0;

bool TScreen::StartFrame(bool clearTarget, bool clearDepth, uint32_t clearColour) {
    // A refused start leaves the counters, the clear colour and the log untouched; a second start
    // inside an open frame is refused too.
    if (!ms_bReady || ms_bDeviceLost || ms_bInFrame) return false;
    ms_bInFrame = true;
    ms_LastClearColour = clearColour;
    // The per-frame counters start again with every frame.
    TSimpleVertexBuffer::ms_iDrawCallCount = 0;
    TFlexibleVertexBuffer::ms_iDrawCallCount = 0;
    TTexManager::ms_iEvictionsThisFrame = 0;
    TTexManager::ms_iUploadsThisFrame = 0;
    TGraphicsLog::Get().Record("TScreen::StartFrame", {clearTarget ? 1.0f : 0.0f, clearDepth ? 1.0f : 0.0f},
                               clearColour);
    return true;
}

void TScreen::EndFrame(bool present, bool flip) {
    if (!ms_bInFrame) return;
    ms_bInFrame = false;
    ++ms_FrameCounter;
    TGraphicsLog::Get().Record("TScreen::EndFrame", {present ? 1.0f : 0.0f, flip ? 1.0f : 0.0f});
}

void TScreen::SetGamma(int gamma) {
    ms_Gamma = gamma;
    TGraphicsLog::Get().Record("TScreen::SetGamma", {float(gamma)});
}

// Headless there is no picture: a black 2 x 2 bitmap stands for it.
bool TScreen::SaveScreen(const char* folder, const char* name) {
    // Joined without a separator, so the folder must bring its own slash: "shots/" and "a.bmp"
    // give "shots/a.bmp". Null counts as empty.
    ms_LastScreenshot = std::string(folder ? folder : "") + (name ? name : "");
    TGraphicsLog::Get().Record("TScreen::SaveScreen");
    // File header (size 70, pixels at 54), then the info header (2 x 2, one
    // plane, 24 bits, 16 bytes of pixels); the pixels are zero.
    static const uint8_t kBitmap[70] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0,  0,
                                        2,   0,   0,  0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 16, 0};
    std::FILE* file = std::fopen(ms_LastScreenshot.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(kBitmap, 1, sizeof kBitmap, file) == sizeof kBitmap;
    // The close comes first in the test so that it also happens after a short write; a close that
    // fails gives false as well.
    return std::fclose(file) == 0 && written;
}

void TScreen::SetViewport(float left, float top, float width, float height) {
    TGraphicsLog::Get().Record("TScreen::SetViewport", {left, top, width, height});
}

void TScreen::ResetViewport() { TGraphicsLog::Get().Record("TScreen::ResetViewport"); }
