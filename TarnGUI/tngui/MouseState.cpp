/*
 * Condenses raw mouse readings into one set of bits per frame and tells single from double clicks
 * by timing. StartFrame() rebuilds the bits, and EndFrame() then saves buttons and position as the
 * values to compare with in the next frame.
 */
#include "TarnGUI/tngui/MouseState.h"

#include "Middleware/TarnInput/Mouse.h"

namespace tngui::old {

namespace {

// GUI button 2 answers to mouse buttons 2 and 3.
bool Pressed(const TMouse* mouse, int button) {
    return mouse->ButtonPressed(button) || (button == 2 && mouse->ButtonPressed(3));
}
bool Held(const TMouse* mouse, int button) {
    return mouse->ButtonDown(button) || (button == 2 && mouse->ButtonDown(3));
}
bool Released(const TMouse* mouse, int button) {
    return mouse->ButtonReleased(button) || (button == 2 && mouse->ButtonReleased(3));
}

} // namespace

void TMouseState::StartFrame(const TMouse* mouse) {
    TTime now = GetGlobalTime().GetTime();
    mState = 0;
    mClaimModal = mRelinquishModal = mDoneWheel = false;
    for (int b = 0; b < NumButtons; ++b) {
        TTime& last = mLastClick[b];
        if (Pressed(mouse, b)) {
            mState |= ButtonBit(b, BitClick);
            // With the default 0.4 s, a press 0.3 s after the first gets BitDblClick besides
            // BitClick. The time is then zeroed, so a third press starts a new pair.
            if (last <= TTime::Zero || now - last >= mDoubleClickInterval) {
                last = now;
            } else {
                mState |= ButtonBit(b, BitDblClick);
                last = TTime::Zero;
            }
        } else if (last > TTime::Zero && now - last >= mDoubleClickInterval) {
            // No second press came in time, so the click is now known to be single.
            mState |= ButtonBit(b, BitDeferred);
            last = TTime::Zero;
        }
        if (Held(mouse, b)) mState |= ButtonBit(b, BitDown);
        if (Released(mouse, b)) mState |= ButtonBit(b, BitUp);
    }
    // Taken before the wheel bits go in, so it holds buttons only.
    mButtonsNow = mState;
    int32_t wheel = mouse->GetDeltaWheel();
    if (wheel != 0) {
        mState |= wheel > 0 ? WheelUp : WheelDown;
        int32_t notch = mouse->GetWheelNotch();
        // Whole notches only: a delta of 60 with a notch of 120 gives 0 units, though the
        // direction bit is set.
        mWheelUnits = notch != 0 ? wheel / notch : 0;
    } else {
        mWheelUnits = 0;
    }
}

void TMouseState::EndFrame() {
    mButtonsBefore = mButtonsNow;
    mPreviousPosition = mPosition;
}

void TMouseState::ClaimModalFocus(bool claim, TControl* control) {
    if (claim)
        mClaimModal = true;
    else
        mRelinquishModal = true;
    mModal = control;
}

} // namespace tngui::old
