#include "Middleware/TarnInput/Mouse.h"

namespace {
bool ValidButton(int button) { return button >= 0 && button < TMouse::NumButtons; }
} // namespace

bool TMouse::ButtonPressed(int button) const { return ValidButton(button) && mPressed[button]; }
bool TMouse::ButtonDown(int button) const { return ValidButton(button) && mHeld[button]; }
bool TMouse::ButtonReleased(int button) const { return ValidButton(button) && mReleased[button]; }

void TMouse::Poll() {
    for (int i = 0; i < NumButtons; ++i) {
        mPressed[i] = mScriptedPressed[i];
        mReleased[i] = mScriptedReleased[i];
        mHeld[i] = mScriptedHeld[i];
        mScriptedPressed[i] = mScriptedReleased[i] = false;
    }
    mDeltaX = mPendingX;
    mDeltaY = mPendingY;
    mDeltaWheel = mPendingWheel;
    mPendingX = mPendingY = mPendingWheel = 0;
}

void TMouse::ScriptButton(int button, bool down) {
    if (!ValidButton(button) || mScriptedHeld[button] == down) return;
    mScriptedHeld[button] = down;
    (down ? mScriptedPressed : mScriptedReleased)[button] = true;
}

void TMouse::ScriptMove(int32_t dx, int32_t dy, int32_t dWheel) {
    mPendingX += dx;
    mPendingY += dy;
    mPendingWheel += dWheel;
}
