#pragma once
// TMouseState: one GUI screen's record of the mouse for the current frame.
// StartFrame reads the mouse once a frame into five bits per button (click,
// down, up, double click, deferred click) and the wheel's notches; the
// controller array then writes the cursor position. Controls leave their
// requests (capture, focus, cursor, modal) in it for the controller.
//
// A first press waits up to the double-click interval for its second. A
// second press in time, near enough to the first, is a double click; a
// first press that waited in vain is reported once as a deferred click.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Time.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TControl;
class TMouse;

class TMouseState : public TBaseAllocator {
public:
    // Bits of one button; button b's bits are these shifted by 5 x b.
    enum : uint32_t {
        BitClick = 0x01,
        BitDown = 0x02,
        BitUp = 0x04,
        BitDblClick = 0x08,
        BitDeferred = 0x10,
        BitsPerButton = 5,
        BitWheelUp = 0x8000,
        BitWheelDown = 0x10000,
    };
    enum { LeftButton = 0, RightButton = 1, MiddleButton = 2, NumButtons = 3 };
    // The second press of a double click lies within this many pixels of
    // the first (compared squared).
    static constexpr float DoubleClickDistanceSq = 16.0f;

    TMouseState();
    TMouseState(const TMouseState&) = default;
    TMouseState& operator=(const TMouseState&) = default;

    // Reads the frame's buttons and wheel; now is the global timer's time.
    // A null mouse is a mouse that did nothing.
    void StartFrame(const TMouse* mouse);
    void EndFrame() { mPrevButtonFlags = mButtonFlags; }

    bool ButtonClick(int button) const { return Test(button, BitClick); }
    bool ButtonDown(int button) const { return Test(button, BitDown); }
    bool ButtonUp(int button) const { return Test(button, BitUp); }
    bool ButtonDblClick(int button) const { return Test(button, BitDblClick); }
    bool ButtonDeferred(int button) const { return Test(button, BitDeferred); }

    bool LeftButtonClick() const { return ButtonClick(LeftButton); }
    bool LeftButtonDown() const { return ButtonDown(LeftButton); }
    bool LeftButtonUp() const { return ButtonUp(LeftButton); }
    bool LeftButtonDblClick() const { return ButtonDblClick(LeftButton); }
    bool LeftButtonDeferred() const { return ButtonDeferred(LeftButton); }
    bool RightButtonClick() const { return ButtonClick(RightButton); }
    bool RightButtonDown() const { return ButtonDown(RightButton); }
    bool RightButtonUp() const { return ButtonUp(RightButton); }
    bool RightButtonDblClick() const { return ButtonDblClick(RightButton); }
    bool RightButtonDeferred() const { return ButtonDeferred(RightButton); }
    bool MiddleButtonClick() const { return ButtonClick(MiddleButton); }
    bool MiddleButtonDown() const { return ButtonDown(MiddleButton); }
    bool MiddleButtonUp() const { return ButtonUp(MiddleButton); }
    bool MiddleButtonDblClick() const { return ButtonDblClick(MiddleButton); }
    bool MiddleButtonDeferred() const { return ButtonDeferred(MiddleButton); }

    bool WheelMovedUp() const { return (mFlags & BitWheelUp) != 0; }
    bool WheelMovedDown() const { return (mFlags & BitWheelDown) != 0; }
    bool WheelMoved() const { return mWheelUnits != 0; }
    int32_t GetWheelUnits() const { return mWheelUnits; }
    bool GetDoneWheel() const { return mDoneWheel; }
    void SetDoneWheel(bool done) { mDoneWheel = done; }

    void SetDoubleClickInterval(const TTime& interval) { mDoubleClickInterval = interval; }
    const TTime& GetDoubleClickInterval() const { return mDoubleClickInterval; }

    TControl* GetModal() const { return mModal; }
    bool GetClaimModal() const { return mClaimModal; }
    bool GetRelinquishModal() const { return mRelinquishModal; }
    // Leaves a modal claim (or release) for the controller's mouse pass.
    void ClaimModalFocus(bool claim, TControl* control);

    // The cursor in the virtual 1024 x 768 GUI space.
    TVector2 GetGuiPos() const;

    // The frame's bits. A control may clear bits for the rest of the frame.
    uint32_t GetFlags() const { return mFlags; }
    void SetFlags(uint32_t flags) { mFlags = flags; }
    uint32_t GetButtonFlags() const { return mButtonFlags; }
    uint32_t GetPrevButtonFlags() const { return mPrevButtonFlags; }

    // The cursor in screen pixels; the controller array writes it each
    // frame after StartFrame.
    const TVector2& GetPosition() const { return mPosition; }
    void SetPosition(const TVector2& position) { mPosition = position; }
    const TVector2& GetPrevPosition() const { return mPrevPosition; }

private:
    uint32_t mFlags = 0;
    uint32_t mButtonFlags = 0;
    uint32_t mPrevButtonFlags = 0;
    TVector2 mPosition{0.0f, 0.0f};
    TVector2 mPrevPosition{0.0f, 0.0f};
    TTime mPressTime[NumButtons] = {TTime::Zero, TTime::Zero, TTime::Zero};

public:
    // Written by controls directly.
    TControl* mVirtualMouseControl = nullptr; // has captured mVirtualMouseButton
    TControl* mKeyFocusRequest = nullptr;
    TControl* mScrollFocusRequest = nullptr;
    bool mHoldCursor = false;
    bool mHideCursor = false;
    int32_t mVirtualMouseButton = 0;

private:
    TControl* mModal = nullptr;
    bool mClaimModal = false;
    bool mRelinquishModal = false;
    TVector2 mPressPosition[NumButtons] = {TVector2(0, 0), TVector2(0, 0), TVector2(0, 0)};
    bool mDoneWheel = false;
    int32_t mWheelUnits = 0;
    TTime mDoubleClickInterval;

    bool Test(int button, uint32_t bit) const {
        return button >= 0 && button < NumButtons && (mFlags & (bit << (BitsPerButton * button))) != 0;
    }
    uint32_t ReadButton(const TMouse* mouse, int button, const TTime& now);
    void ReadWheel(const TMouse* mouse);
};
