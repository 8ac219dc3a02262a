#pragma once
// Painting with a device context: headless, every call is recorded per
// window, so tests can see what a window drew.
#include <string>
#include <vector>

#include "Platform/Win32/Win32Types.h"
#include "Platform/Win32/Win32Window.h"

struct HDC__;
typedef HDC__* HDC;

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT;

#define R2_BLACK 1
#define R2_WHITE 16

HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// Returns the previous drawing mode.
int SetROP2(HDC dc, int mode);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);

// Test seams.
struct Win32DrawCall {
    std::string op; // "line" or "rectangle"
    int mode = 0;   // the drawing mode in force
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
std::vector<Win32DrawCall> Win32DrawingOf(HWND window);
void Win32ClearDrawing(HWND window);
