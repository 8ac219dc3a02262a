/*
 * Shows a pop-up window with the formatted message as its title. Static members hold the window
 * handle and two flags, through which Open replaces an earlier window and registers the window
 * class just the first time.
 */
#include "TarnBase/General/StatusWindow.h"

#include "Platform/Win32/windows.h"

#include <cstdarg>
#include <cstdio>

bool TStatusWindow::IsOpen = false;
bool TStatusWindow::IsRegistered = false;
HWND TStatusWindow::s_hWindow = nullptr;

namespace {

void RegisterStatusClass() {
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    windowClass.lpszClassName = TStatusWindow::kClassName;
    RegisterClassA(&windowClass);
}

} // namespace

void TStatusWindow::Open(const char* format, ...) {
    if (IsOpen) Close();
    if (!IsRegistered) {
        RegisterStatusClass();
        IsRegistered = true;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    IsOpen = true;

    // On a 1920 by 1080 screen this gives x = (1920 - 300) / 2 = 810 and y = (1080 - 50) / 2 =
    // 515.
    int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
    s_hWindow = CreateWindowExA(0, kClassName, text, WS_POPUPWINDOW | WS_VISIBLE | WS_DLGFRAME, x, y, kWidth, kHeight,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

void TStatusWindow::Close() {
    // A second Close in a row does nothing.
    if (!IsOpen) return;
    DestroyWindow(s_hWindow);
    s_hWindow = nullptr;
    IsOpen = false;
}
