#pragma once
// TStatusWindow: a small pop-up window centred on the desktop whose caption
// tells what the program is busy with. It has no message loop of its own; it
// is painted by whatever loop the thread runs.
#include "Platform/Win32/windows.h"

class TStatusWindow {
public:
    static bool IsOpen;
    static bool IsRegistered;

    // Replaces any open status window by one captioned with the formatted
    // text (at most 1023 characters; longer text is cut short).
    static void Open(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void Close();
    static HWND GetWindow() { return s_hWindow; }

    static constexpr const char* kClassName = "MorvikStatusWindow";
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 50;

private:
    static HWND s_hWindow;
};
