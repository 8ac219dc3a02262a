#pragma once
// TSystem: the program's instance and main window handles, filled once the
// main window exists.
#include "Platform/Win32/windows.h"

class TSystem {
public:
    TSystem() : mInstance(nullptr), mWindow(nullptr) {}
    TSystem(const TSystem&) = default;
    TSystem& operator=(const TSystem&) = default;

    void Initialise(HINSTANCE instance, HWND window) {
        mInstance = instance;
        mWindow = window;
    }
    HINSTANCE GetInstance() const { return mInstance; }
    HWND GetHandle() const { return mWindow; }

private:
    HINSTANCE mInstance;
    HWND mWindow;
};
