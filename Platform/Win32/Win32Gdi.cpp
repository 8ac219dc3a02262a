/*
 * Records drawing calls per window instead of putting pixels on a screen. A device context is the
 * window handle under another type, so getting and releasing one keeps no state. The drawing calls
 * look up the window's canvas under one shared lock, creating it on first use, and add to its list
 * with the mode in force. Win32DrawingOf reads that list back and Win32ClearDrawing drops it.
 */
#include "Platform/Win32/Win32Gdi.h"

#include <map>
#include <mutex>

namespace {
struct Canvas {
    int mode = 13; // R2_COPYPEN
    POINT at{};
    std::vector<Win32DrawCall> calls;
};

struct Canvases {
    std::mutex lock;
    std::map<HWND, Canvas> windows;
};

// The object is never deleted, so it can still be used while other static objects are destroyed at
// exit.
Canvases& TheCanvases() {
    static Canvases* canvases = new Canvases;
    return *canvases;
}

// A window's device context is the window itself.
HWND WindowOf(HDC dc) { return reinterpret_cast<HWND>(dc); }
} // namespace

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    HDC dc = reinterpret_cast<HDC>(window);
    if (paint) {
        *paint = PAINTSTRUCT{};
        paint->hdc = dc;
        GetClientRect(window, &paint->rcPaint);
    }
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

HDC GetDC(HWND window) { return reinterpret_cast<HDC>(window); }

int ReleaseDC(HWND, HDC) { return 1; }

int SetROP2(HDC dc, int mode) {
    Canvases& c = TheCanvases();
    std::lock_guard<std::mutex> guard(c.lock);
    Canvas& canvas = c.windows[WindowOf(dc)];
    const int previous = canvas.mode;
    canvas.mode = mode;
    return previous;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
    Canvases& c = TheCanvases();
    std::lock_guard<std::mutex> guard(c.lock);
    Canvas& canvas = c.windows[WindowOf(dc)];
    if (previous) *previous = canvas.at;
    canvas.at = POINT{x, y};
    return TRUE;
}

// Each line starts where the last one ended: after a move to (1,2), lines to (5,2) and (5,9) are
// recorded as 1,2,5,2 and 5,2,5,9.
BOOL LineTo(HDC dc, int x, int y) {
    Canvases& c = TheCanvases();
    std::lock_guard<std::mutex> guard(c.lock);
    Canvas& canvas = c.windows[WindowOf(dc)];
    canvas.calls.push_back(Win32DrawCall{"line", canvas.mode, int(canvas.at.x), int(canvas.at.y), x, y});
    canvas.at = POINT{x, y};
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    Canvases& c = TheCanvases();
    std::lock_guard<std::mutex> guard(c.lock);
    Canvas& canvas = c.windows[WindowOf(dc)];
    canvas.calls.push_back(Win32DrawCall{"rectangle", canvas.mode, left, top, right, bottom});
    return TRUE;
}

std::vector<Win32DrawCall> Win32DrawingOf(HWND window) {
    Canvases& c = TheCanvases();
    std::lock_guard<std::mutex> guard(c.lock);
    // A lookup with find, unlike the index operator, adds no canvas for a window that drew
    // nothing.
    auto found = c.windows.find(window);
    return found == c.windows.end() ? std::vector<Win32DrawCall>() : found->second.calls;
}

// Also forgets the drawing mode and position, so the next call starts again from mode 13 and
// (0,0).
void Win32ClearDrawing(HWND window) {
    Canvases& c = TheCanvases();
    std::lock_guard<std::mutex> guard(c.lock);
    c.windows.erase(window);
}
