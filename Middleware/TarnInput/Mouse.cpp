/*
 * Turns what was scripted on a mouse between two polls into the state of one frame, and derives a
 * cursor position and a direction from it. ScriptButton and ScriptMove collect into the scripted
 * and pending members, and Poll moves those into the members that the getters read. The two Update
 * methods read the deltas, so they belong after Poll in each frame.
 */
#include "Middleware/TarnInput/Mouse.h"

#include <cmath>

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
        // Only the edges are used up. mScriptedHeld stays, so a button held over several polls is
        // pressed once but down each time.
        mScriptedPressed[i] = mScriptedReleased[i] = false;
    }
    mDeltaX = mPendingX;
    mDeltaY = mPendingY;
    mDeltaWheel = mPendingWheel;
    mPendingX = mPendingY = mPendingWheel = 0;
}

void TMouse::ScriptButton(int button, bool down) {
    // Repeating the current state makes no second edge.
    if (!ValidButton(button) || mScriptedHeld[button] == down) return;
    mScriptedHeld[button] = down;
    (down ? mScriptedPressed : mScriptedReleased)[button] = true;
}

void TMouse::ScriptMove(int32_t dx, int32_t dy, int32_t dWheel) {
    mPendingX += dx;
    mPendingY += dy;
    mPendingWheel += dWheel;
}

bool TMouse::AnyPressed() const {
    for (int i = 0; i < NumButtons; ++i)
        if (mPressed[i]) return true;
    return false;
}

void TMouse::ResetStatus() {
    for (int i = 0; i < NumButtons; ++i) {
        mHeld[i] = mPressed[i] = mReleased[i] = false;
        mScriptedHeld[i] = mScriptedPressed[i] = mScriptedReleased[i] = false;
    }
    mDeltaX = mDeltaY = mDeltaWheel = 0;
}

namespace {
float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }
} // namespace

void TMouseFollowPosition::SetVirtualRectangle(const TVector2& min, const TVector2& max) {
    mMin = min;
    mMax = max;
    // A cursor outside the new rectangle moves to its edge at once, without waiting for Update.
    Set(TVector2(Clamp(Get().x, mMin.x, mMax.x), Clamp(Get().y, mMin.y, mMax.y)));
}

void TMouseFollowPosition::Update() {
    if (!mMouse) return;
    const TVector2 moved(Get().x + float(mMouse->GetDeltaX()) * mSensitivity,
                         Get().y + float(mMouse->GetDeltaY()) * mSensitivity);
    Set(TVector2(Clamp(moved.x, mMin.x, mMax.x), Clamp(moved.y, mMin.y, mMax.y)));
}

void TMouseDirection::Update() {
    mDirection = TVector2(0.0f, 0.0f);
    if (!mMouse) return;
    const float x = float(mMouse->GetDeltaX()) * mSensitivity, y = float(mMouse->GetDeltaY()) * mSensitivity;
    // The threshold applies after scaling, and to each axis by itself.
    if (std::fabs(x) >= mThreshold) mDirection.x = x;
    if (std::fabs(y) >= mThreshold) mDirection.y = y;
}
