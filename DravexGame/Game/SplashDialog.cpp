/*
 * Builds a dialog template in code, creates the dialog from it, then sizes it to its bitmap
 * control and centres it on the desktop. The template has to be registered before the dialog is
 * created, and the control has to exist before the final size can be worked out.
 */
#include "DravexGame/Game/SplashDialog.h"

#include "DravexGame/System/GameConfig.h"
#include "Platform/Win32/windows.h"

#include <cmath>
#include <cstdio>

namespace DravexStartup {

namespace {

constexpr float kDoubleScreenAspect = 2.6666667f;
constexpr float kAspectTolerance = 0.1f;

// The executable's template: a pop-up modal frame holding the bitmap.
void RegisterSplashTemplate(HINSTANCE instance) {
    // Keeps the template from being set a second time when the dialog is shown again.
    static bool registered = false;
    if (registered) return;
    registered = true;
    Win32DialogTemplate splash;
    splash.rect = {0, 0, 267, 156};
    Win32DialogItemTemplate bitmap;
    bitmap.className = "STATIC";
    bitmap.id = kSplashBitmapControl;
    bitmap.rect = {0, 0, 400, 254};
    splash.items.push_back(bitmap);
    Win32SetDialogResource(instance, kSplashDialogResource, splash);
}

} // namespace

void PlaceSplashDialog(int desktopWidth, int desktopHeight, int dialogWidth, int dialogHeight, int& x, int& y) {
    float aspect = desktopHeight > 0 ? float(desktopWidth) / float(desktopHeight) : 0.0f;
    // Two 4:3 screens side by side count as one: 2560 by 960 has an aspect of 2.667, so the width
    // becomes 1280 and a dialog 400 wide goes to x = 440, centred on the left screen. A height of
    // zero gives aspect 0 and no halving.
    if (std::fabs(aspect - kDoubleScreenAspect) <= kAspectTolerance) desktopWidth /= 2;
    x = (desktopWidth - dialogWidth) / 2;
    y = (desktopHeight - dialogHeight) / 2;
}

const char* GetSplashTitle() {
    // One static buffer serves every call, so the returned pointer stays valid and must not be
    // freed.
    static char title[128];
    std::snprintf(title, sizeof title, "Dravex (%s) (%s)", kDefaultBuildDate, GetBuildNumber());
    return title;
}

HWND ShowSplashDialog(HINSTANCE instance) {
    RegisterSplashTemplate(instance);
    HWND dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(kSplashDialogResource), GetDesktopWindow(), nullptr, 0);
    if (!dialog) return nullptr;
    RECT window{}, client{}, desktop{}, control{};
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    GetWindowRect(GetDesktopWindow(), &desktop);
    if (HWND bitmap = GetDlgItem(dialog, kSplashBitmapControl)) GetWindowRect(bitmap, &control);
    // Window size minus client size is the frame, which is added to the control's size. With a
    // control 600 wide, a window of 410 and a client area of 400, the result is 610.
    int width = (control.right - control.left) + (window.right - window.left) - (client.right - client.left);
    int height = (control.bottom - control.top) + (window.bottom - window.top) - (client.bottom - client.top);
    int x = 0, y = 0;
    PlaceSplashDialog(desktop.right - desktop.left, desktop.bottom - desktop.top, width, height, x, y);
    SetWindowTextA(dialog, GetSplashTitle());
    SetWindowPos(dialog, nullptr, x, y, width, height, SWP_SHOWWINDOW);
    UpdateWindow(dialog);
    return dialog;
}

} // namespace DravexStartup
