#pragma once
// Headless stand-in for the input library's device set: the keyboard and
// the mouse of the main window, polled once a frame. Tests script the
// devices through GetKeyboard / GetMouse, and can make Initialise fail.
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"

#include <cstdint>
#include <string>
#include <vector>

class TInput {
public:
    explicit TInput(void* window) : mWindow(window) {}
    ~TInput();
    TInput(const TInput&) = delete;
    TInput& operator=(const TInput&) = delete;

    // False when the devices cannot be taken (scripted).
    bool Initialise() { return !ms_FailInitialise; }
    // Counts the frame, plays the scripted input of that frame, then polls
    // the devices.
    void Poll();
    // Nothing stays down: every key and button is released.
    void ResetStatus();

    TKeyboard* GetKeyboard() { return &mKeyboard; }
    TMouse* GetMouse() { return &mMouse; }
    void* GetWindow() const { return mWindow; }

    // Test seam: the next initialisations fail while set.
    static bool ms_FailInitialise;

    // --- Scripted input: what a player's hands would do, frame by frame ---
    // One line of a scripted-input text, "<frame> <action> <arguments>",
    // frames counted from 1 by Poll and never going back:
    //   move <dx> <dy>           mouse movement in mouse counts
    //   wheel <notches>          wheel turned (negative: towards the player)
    //   button <0-3> down|up
    //   key <key name> down|up   the name as GetKeyName writes it
    //   type <text>              a line typed into the console
    //   click <control name>     the named control of the screen in front
    //   point <entity ID>        the mouse onto where the entity (or the
    //   point <x> <y> <z>        world point) shows through the game camera
    //   hover <control name>     the mouse onto the middle of the named
    //                            control of the screen in front
    //   frametime <milliseconds> from this frame on the performance counter
    //                            no longer runs by itself: each frame moves
    //                            it on by this much (0: real time again), so
    //                            a script plays the same game time on a fast
    //                            or a crowded machine
    // Blank lines and lines starting with "#" say nothing. False, with the
    // reason, for a line that is none of these (it is left out).
    bool AddScriptLine(const std::string& line, std::string& error);
    // Drops the actions not played yet: a run that drives the game itself
    // (the island generator's, the frame bench's) plays none of the sample
    // script the configuration names.
    void ClearScript();
    int GetFrame() const { return mFrame; }
    // The console lines typed since the last call.
    std::vector<std::string> TakeTypedLines();
    // The names of the screen controls clicked since the last call.
    std::vector<std::string> TakeClickedControls();
    // What the mouse was sent to since the last call: an entity ID, or a
    // world point when Entity is 0. The game finds it on the screen.
    struct TPointAt {
        uint32_t Entity;
        float X, Y, Z;
    };
    std::vector<TPointAt> TakePointTargets();
    // The names of the screen controls hovered since the last call.
    std::vector<std::string> TakeHoveredControls();

private:
    struct TScripted {
        int Frame;
        int Kind; // 0 move, 1 wheel, 2 button, 3 key, 4 type, 5 click, 6 point, 7 hover, 8 frametime
        int A, B;
        std::string Text;
        TPointAt Point;
    };
    void Play(const TScripted& action);
    void SetFrameTime(float milliseconds);

    std::vector<TScripted> mScript;
    size_t mScriptAt = 0;
    int mFrame = 0;
    int64_t mFrameTicks = 0; // the counter's step a frame; 0 while it runs by itself
    std::vector<std::string> mTypedLines;
    std::vector<std::string> mClickedControls;
    std::vector<TPointAt> mPointTargets;
    std::vector<std::string> mHoveredControls;

    void* mWindow;
    TKeyboard mKeyboard;
    TMouse mMouse;
};
