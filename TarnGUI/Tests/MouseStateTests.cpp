#include <gtest/gtest.h>

#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/MouseState.h"

namespace {

constexpr uint32_t Click = TMouseState::BitClick, Down = TMouseState::BitDown, Up = TMouseState::BitUp,
                   Dbl = TMouseState::BitDblClick, Deferred = TMouseState::BitDeferred;

// Runs frames the way the controller array does, on a stopped global clock
// set to each frame's time.
class MouseFrames : public testing::Test {
protected:
    void SetUp() override { GetGlobalTime().Pause(); }
    void TearDown() override { GetGlobalTime().Unpause(); }

    // One frame at the given time (ms after a start well away from zero)
    // with the cursor at pos; returns the frame's flags.
    uint32_t Frame(int ms, TVector2 pos = TVector2(100, 100)) {
        GetGlobalTime().SetTime(TTime::MakeMilliSecondsFromInt(10000 + ms));
        mouse.Poll();
        state.StartFrame(&mouse);
        state.SetPosition(pos);
        uint32_t flags = state.GetFlags();
        state.EndFrame();
        return flags;
    }
    // A press and release within one frame.
    uint32_t ClickAt(int ms, TVector2 pos = TVector2(100, 100), int button = 0) {
        mouse.ScriptButton(button, true);
        mouse.ScriptButton(button, false);
        return Frame(ms, pos);
    }

    TMouse mouse;
    TMouseState state;
};

TEST_F(MouseFrames, TwoNearPressesInTimeAreADoubleClickWithNoDeferredClickAfter) {
    Frame(0);
    // The press rules use where the cursor was at the end of the last frame:
    // the first press at (100, 100), the second at (104, 100), 4 pixels on.
    EXPECT_EQ(ClickAt(100, TVector2(104, 100)), Click | Up);
    EXPECT_EQ(ClickAt(400), Click | Up | Dbl);
    for (int ms = 500; ms <= 1500; ms += 100) EXPECT_EQ(Frame(ms), 0u) << ms;
}

TEST_F(MouseFrames, PressesTooFarApartAreSingleClicksAndTheSecondStartsNothing) {
    Frame(0);
    EXPECT_EQ(ClickAt(100, TVector2(105, 100)), Click | Up); // first press at (100, 100)
    EXPECT_EQ(ClickAt(400), Click | Up);                     // 5 pixels from it
    // The third press is a first press again: no double click with the
    // second, and its deferred click comes 0.4 s after it, not after the first.
    EXPECT_EQ(ClickAt(450), Click | Up);
    EXPECT_EQ(Frame(600), 0u);
    EXPECT_EQ(Frame(850), Deferred);
}

TEST_F(MouseFrames, ASinglePressIsReportedDeferredOnceAfterTheInterval) {
    Frame(0);
    EXPECT_EQ(ClickAt(100), Click | Up);
    EXPECT_EQ(Frame(499), 0u);
    EXPECT_EQ(Frame(500), Deferred);
    EXPECT_TRUE(state.LeftButtonDeferred());
    EXPECT_EQ(Frame(600), 0u);
}

TEST_F(MouseFrames, APressExactlyOneIntervalLaterIsANewFirstPress) {
    Frame(0);
    ClickAt(100);
    EXPECT_EQ(ClickAt(500), Click | Up);
    EXPECT_EQ(ClickAt(550), Click | Up | Dbl); // the 500 ms press was waiting
}

TEST_F(MouseFrames, TheDoubleClickIntervalCanBeChanged) {
    state.SetDoubleClickInterval(TTime::MakeMilliSecondsFromInt(200));
    Frame(0);
    ClickAt(100);
    EXPECT_EQ(ClickAt(300), Click | Up);
    EXPECT_EQ(ClickAt(450), Click | Up | Dbl);
}

TEST_F(MouseFrames, EachButtonHasItsOwnBitsAndWaitingPress) {
    Frame(-1000);
    for (int b = 0; b < TMouseState::NumButtons; ++b) {
        SCOPED_TRACE(b);
        const int shift = 5 * b;
        const int t = 2000 * b;
        mouse.ScriptButton(b, true);
        EXPECT_EQ(Frame(t), (Click | Down) << shift);
        EXPECT_TRUE(state.ButtonClick(b));
        EXPECT_TRUE(state.ButtonDown(b));
        EXPECT_EQ(state.GetPrevButtonFlags(), (Click | Down) << shift);
        EXPECT_EQ(Frame(t + 100), Down << shift);
        mouse.ScriptButton(b, false);
        EXPECT_EQ(Frame(t + 200), Up << shift);
        EXPECT_TRUE(state.ButtonUp(b));
        EXPECT_EQ(ClickAt(t + 300, TVector2(100, 100), b), (Click | Up | Dbl) << shift);
        EXPECT_TRUE(state.ButtonDblClick(b));
    }
    // The named accessors read the same bits.
    mouse.ScriptButton(1, true);
    Frame(9000);
    EXPECT_TRUE(state.RightButtonClick());
    EXPECT_TRUE(state.RightButtonDown());
    EXPECT_FALSE(state.LeftButtonClick());
    EXPECT_FALSE(state.MiddleButtonDown());
    EXPECT_FALSE(state.ButtonDown(3));
    EXPECT_FALSE(state.ButtonDown(-1));
}

TEST_F(MouseFrames, WheelDeltaBecomesSignedNotches) {
    struct Case {
        int32_t delta, notch, units;
        uint32_t bits;
    } cases[] = {
        {-240, 120, -2, TMouseState::BitWheelDown},
        {120, 120, 1, TMouseState::BitWheelUp},
        {60, 120, 0, TMouseState::BitWheelUp}, // part of a notch: moved, no whole step
        {0, 120, 0, 0},
        {-50, 0, -1, TMouseState::BitWheelDown}, // a mouse without a notch size
    };
    mouse.ScriptButton(0, true); // held: the wheel bits sit beside the buttons'
    Frame(0);
    EXPECT_EQ(Frame(500), Down | Deferred);
    int t = 500;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.delta);
        mouse.ScriptWheelNotch(k.notch);
        mouse.ScriptMove(0, 0, k.delta);
        EXPECT_EQ(Frame(t += 1000), k.bits | Down);
        EXPECT_EQ(state.GetButtonFlags(), Down);
        EXPECT_EQ(state.GetWheelUnits(), k.units);
        EXPECT_EQ(state.WheelMoved(), k.units != 0);
        EXPECT_EQ(state.WheelMovedUp(), k.bits == TMouseState::BitWheelUp);
        EXPECT_EQ(state.WheelMovedDown(), k.bits == TMouseState::BitWheelDown);
    }
}

TEST_F(MouseFrames, StartFrameClearsTheRequestsButKeepsCaptureAndCursorWishes) {
    TControl a, b;
    state.mKeyFocusRequest = &a;
    state.mScrollFocusRequest = &a;
    state.mVirtualMouseControl = &b;
    state.mVirtualMouseButton = 1;
    state.mHoldCursor = true;
    state.SetDoneWheel(true);
    state.ClaimModalFocus(true, &b);
    EXPECT_TRUE(state.GetClaimModal());
    EXPECT_FALSE(state.GetRelinquishModal());

    Frame(0);
    EXPECT_EQ(state.mKeyFocusRequest, nullptr);
    EXPECT_EQ(state.mScrollFocusRequest, nullptr);
    EXPECT_FALSE(state.GetDoneWheel());
    EXPECT_FALSE(state.GetClaimModal());
    EXPECT_EQ(state.GetModal(), &b);
    EXPECT_EQ(state.mVirtualMouseControl, &b);
    EXPECT_EQ(state.mVirtualMouseButton, 1);
    EXPECT_TRUE(state.mHoldCursor);

    state.ClaimModalFocus(false, &a);
    EXPECT_FALSE(state.GetClaimModal());
    EXPECT_TRUE(state.GetRelinquishModal());
    EXPECT_EQ(state.GetModal(), &a);
}

TEST_F(MouseFrames, PreviousPositionIsTheLastFramesPosition) {
    Frame(0, TVector2(10, 20));
    Frame(100, TVector2(30, 40));
    EXPECT_EQ(state.GetPrevPosition(), TVector2(10, 20));
    EXPECT_EQ(state.GetPosition(), TVector2(30, 40));
}

TEST_F(MouseFrames, ANullMouseDidNothing) {
    ClickAt(0);
    GetGlobalTime().SetTime(TTime::MakeMilliSecondsFromInt(10100));
    state.StartFrame(nullptr);
    EXPECT_EQ(state.GetFlags(), 0u);
    EXPECT_EQ(state.GetWheelUnits(), 0);
}

TEST(TMouseState, GuiPosIsTheCursorInThe1024By768Space) {
    const TVector2 saved = TScreen::m_vScreenSize;
    TScreen::m_vScreenSize = TVector2(2048, 1536);
    TMouseState state;
    state.SetPosition(TVector2(1024, 384));
    EXPECT_EQ(state.GetGuiPos(), TVector2(512, 192));
    TScreen::m_vScreenSize = saved;
}

} // namespace
