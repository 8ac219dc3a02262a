#pragma once
// Headless stand-in for the input library's gamepads. Tests add pads and
// script their buttons and sticks; Poll turns that into the frame's state.
#include "TarnBase/Maths/Vector.h"

#include <memory>
#include <vector>

class TGamepad {
public:
    // Buttons 0 to 3 are the four directions: 0 toward +y, 1 toward -y,
    // 2 toward -x, 3 toward +x.
    enum TPadButton { PAD_UP = 0, PAD_DOWN = 1, PAD_LEFT = 2, PAD_RIGHT = 3, NumButtons = 16 };
    enum TPadStick { STICK_LEFT = 0, STICK_RIGHT = 1, NumSticks = 2 };

    bool ButtonPressed(TPadButton button) const; // went down this frame
    bool ButtonDown(TPadButton button) const;    // held
    TVector2 StickDirection(TPadStick stick) const;

    void Poll();

    // Test seams, taking effect at the next poll.
    void ScriptButton(TPadButton button, bool down);
    void ScriptStick(TPadStick stick, const TVector2& deflection);

private:
    static bool Valid(TPadButton button) { return button >= 0 && button < NumButtons; }

    bool mHeld[NumButtons] = {};
    bool mPressed[NumButtons] = {};
    bool mScriptedHeld[NumButtons] = {};
    bool mScriptedPressed[NumButtons] = {};
    TVector2 mStick[NumSticks] = {TVector2(0, 0), TVector2(0, 0)};
    TVector2 mScriptedStick[NumSticks] = {TVector2(0, 0), TVector2(0, 0)};
};

class TGamepadManager {
public:
    static TGamepadManager& Get();

    int GetNumGamepads() const { return static_cast<int>(mPads.size()); }
    // Null for an index out of range.
    TGamepad* GetGamepad(int index);
    // Polls every pad.
    void Poll();

    // Test seams: plug a pad in, or unplug them all.
    TGamepad& AddGamepad();
    void RemoveAll() { mPads.clear(); }

private:
    std::vector<std::unique_ptr<TGamepad>> mPads;
};
