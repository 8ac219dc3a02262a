#include "TarnGUI/Framework/MouseState.h"

#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnInput/Mouse.h"

namespace {
constexpr int64_t DefaultDoubleClickMicroSeconds = 400000;
} // namespace

TMouseState::TMouseState() : mDoubleClickInterval(DefaultDoubleClickMicroSeconds) {}

void TMouseState::StartFrame(const TMouse* mouse) {
    // The array writes this frame's position only after this, so the press
    // rules below see where the cursor was at the end of the last frame.
    mPrevPosition = mPosition;
    const TTime now = GetGlobalTime().GetTime();

    mFlags = 0;
    mKeyFocusRequest = nullptr;
    mScrollFocusRequest = nullptr;
    mClaimModal = false;
    mRelinquishModal = false;
    mDoneWheel = false;

    for (int button = 0; button < NumButtons; ++button)
        mFlags |= ReadButton(mouse, button, now) << (BitsPerButton * button);
    mButtonFlags = mFlags;
    ReadWheel(mouse);
}

uint32_t TMouseState::ReadButton(const TMouse* mouse, int button, const TTime& now) {
    if (!mouse) return 0;
    TTime& pressTime = mPressTime[button];
    const bool waiting = pressTime > TTime::Zero;
    const bool expired = waiting && now - pressTime >= mDoubleClickInterval;
    uint32_t bits = 0;
    if (mouse->ButtonPressed(button)) {
        bits = BitClick;
        if (!waiting || expired) {
            pressTime = now;
            mPressPosition[button] = mPrevPosition;
        } else {
            pressTime = TTime::Zero;
            const TVector2 d(mPrevPosition.x - mPressPosition[button].x, mPrevPosition.y - mPressPosition[button].y);
            if (d.x * d.x + d.y * d.y <= DoubleClickDistanceSq) bits |= BitDblClick;
        }
    } else if (expired) {
        pressTime = TTime::Zero;
        bits = BitDeferred;
    }
    if (mouse->ButtonDown(button)) bits |= BitDown;
    if (mouse->ButtonReleased(button)) bits |= BitUp;
    return bits;
}

void TMouseState::ReadWheel(const TMouse* mouse) {
    const int32_t delta = mouse ? mouse->GetDeltaWheel() : 0;
    if (delta == 0) {
        mWheelUnits = 0;
        return;
    }
    mFlags |= delta > 0 ? BitWheelUp : BitWheelDown;
    // A mouse that reports no notch size (or a nonsensical one) moves one
    // notch per frame of movement rather than dividing by zero.
    const int32_t notch = mouse->GetWheelNotch();
    mWheelUnits = notch > 0 ? delta / notch : (delta > 0 ? 1 : -1);
}

void TMouseState::ClaimModalFocus(bool claim, TControl* control) {
    if (claim)
        mClaimModal = true;
    else
        mRelinquishModal = true;
    mModal = control;
}

TVector2 TMouseState::GetGuiPos() const {
    const TVector2& screen = TScreen::m_vScreenSize;
    return TVector2(mPosition.x / screen.x * 1024.0f, mPosition.y / screen.y * 768.0f);
}
