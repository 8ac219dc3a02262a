/*
 * Keeps two copies of the pad state: the Script calls write one, and Poll copies it to the one the
 * queries read, so answers stay the same between polls. A press lasts for one poll, while held
 * buttons and stick deflections carry on until scripted again.
 */
#include "Middleware/TarnInput/Gamepad.h"

bool TGamepad::ButtonPressed(TPadButton button) const { return Valid(button) && mPressed[button]; }
bool TGamepad::ButtonDown(TPadButton button) const { return Valid(button) && mHeld[button]; }

TVector2 TGamepad::StickDirection(TPadStick stick) const {
    if (stick < 0 || stick >= NumSticks) return TVector2(0, 0);
    return mStick[stick];
}

void TGamepad::Poll() {
    for (int i = 0; i < NumButtons; ++i) {
        mPressed[i] = mScriptedPressed[i];
        mHeld[i] = mScriptedHeld[i];
        mScriptedPressed[i] = false;
    }
    for (int i = 0; i < NumSticks; ++i) mStick[i] = mScriptedStick[i];
}

void TGamepad::ScriptButton(TPadButton button, bool down) {
    if (!Valid(button)) return;
    // Latched on the change from up to down, so scripting down twice gives one press, and a down
    // and up between polls still reports it.
    if (down && !mScriptedHeld[button]) mScriptedPressed[button] = true;
    mScriptedHeld[button] = down;
}

void TGamepad::ScriptStick(TPadStick stick, const TVector2& deflection) {
    if (stick >= 0 && stick < NumSticks) mScriptedStick[stick] = deflection;
}

TGamepadManager& TGamepadManager::Get() {
    static TGamepadManager manager;
    return manager;
}

TGamepad* TGamepadManager::GetGamepad(int index) {
    if (index < 0 || index >= GetNumGamepads()) return nullptr;
    return mPads[static_cast<size_t>(index)].get();
}

void TGamepadManager::Poll() {
    for (auto& pad : mPads) pad->Poll();
}

TGamepad& TGamepadManager::AddGamepad() {
    mPads.push_back(std::make_unique<TGamepad>());
    return *mPads.back();
}
