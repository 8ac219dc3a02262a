#pragma once
// Headless stand-in for the input library's device set: the keyboard and
// the mouse of the main window, polled once a frame. Tests script the
// devices through GetKeyboard / GetMouse, and can make Initialise fail.
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"

class TInput {
public:
    explicit TInput(void* window) : mWindow(window) {}
    TInput(const TInput&) = delete;
    TInput& operator=(const TInput&) = delete;

    // False when the devices cannot be taken (scripted).
    bool Initialise() { return !ms_FailInitialise; }
    void Poll();
    // Nothing stays down: every key and button is released.
    void ResetStatus();

    TKeyboard* GetKeyboard() { return &mKeyboard; }
    TMouse* GetMouse() { return &mMouse; }
    void* GetWindow() const { return mWindow; }

    // Test seam: the next initialisations fail while set.
    static bool ms_FailInitialise;

private:
    void* mWindow;
    TKeyboard mKeyboard;
    TMouse mMouse;
};
