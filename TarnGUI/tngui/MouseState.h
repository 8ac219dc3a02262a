#pragma once
// tngui::old::TMouseState: the mouse record of one tngui controller for the
// frame: five bits per GUI button (clicked, down, released, double click,
// deferred single click), the wheel, the pointer, its ray, and the drag,
// pointer and modal requests controls leave for the controller.
#include <cstdint>

#include "TarnBase/General/Time.h"
#include "TarnBase/Maths/Vector.h"

class TMouse;

namespace tngui {

class TControl;

namespace old {

class TMouseState {
public:
    static constexpr int NumButtons = 3;
    static constexpr uint32_t BitClick = 0x01, BitDown = 0x02, BitUp = 0x04, BitDblClick = 0x08, BitDeferred = 0x10;
    static constexpr uint32_t WheelUp = 0x8000, WheelDown = 0x10000;
    // Clicked, down, released and double click of all three buttons.
    static constexpr uint32_t sc_iButtonClickMask = 0x3DEF;

    // The bit of a kind for a button: kind << (5 * button).
    static uint32_t ButtonBit(int button, uint32_t kind) { return kind << (5 * button); }

    TMouseState() = default;

    void StartFrame(const TMouse* mouse);
    void EndFrame();

    bool CheckButtonState(uint32_t mask) const { return (mState & mask) != 0; }
    uint32_t GetState() const { return mState; }
    uint32_t GetButtonsNow() const { return mButtonsNow; }
    uint32_t GetButtonsBefore() const { return mButtonsBefore; }

    bool WheelMoved() const { return mWheelUnits != 0; }
    int GetWheelUnits() const { return mWheelUnits; }
    bool GetDoneWheel() const { return mDoneWheel; }
    void SetDoneWheel(bool done) { mDoneWheel = done; }
    void SetDoubleClickInterval(TTime interval) { mDoubleClickInterval = interval; }

    void ClaimModalFocus(bool claim, TControl* control);
    TControl* GetModal() const { return mModal; }
    bool GetClaimModal() const { return mClaimModal; }
    bool GetRelinquishModal() const { return mRelinquishModal; }

    const TVector2& GetPosition() const { return mPosition; }
    void SetPosition(const TVector2& position) { mPosition = position; }
    const TVector2& GetPreviousPosition() const { return mPreviousPosition; }
    void SetPreviousPosition(const TVector2& position) { mPreviousPosition = position; }

    // Written directly by controls and the controller array.
    TVector3 mRayOrigin{0.0f, 0.0f, 0.0f};
    TVector3 mRayDirection{0.0f, 0.0f, 0.0f};
    TControl* mDragControl = nullptr;
    bool mHoldPointer = false;
    bool mHidePointer = false;
    int mDragButton = 0;

private:
    uint32_t mState = 0;
    uint32_t mButtonsNow = 0;
    uint32_t mButtonsBefore = 0;
    TVector2 mPosition{0.0f, 0.0f};
    TVector2 mPreviousPosition{0.0f, 0.0f};
    TTime mLastClick[NumButtons] = {TTime::Zero, TTime::Zero, TTime::Zero};
    TControl* mModal = nullptr;
    bool mClaimModal = false;
    bool mRelinquishModal = false;
    bool mDoneWheel = false;
    int mWheelUnits = 0;
    TTime mDoubleClickInterval = TTime::MakeMicroSecondsFromInt64(400000);
};

} // namespace old
} // namespace tngui
