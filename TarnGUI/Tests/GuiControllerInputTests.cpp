// The controller's input passes, driven frame by frame through the scripted
// mouse, keyboard and gamepads on a stopped global clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnInput/TarnInput.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/WindowSystem.h"
#include "TarnGUI/Controls/Console.h"
#include "TarnGUI/Controls/Static.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/KeyboardShortcuts.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"
#include "TarnGUI/Framework/ShortcutTarget.h"

namespace {

typedef TControl::TText TText;
typedef std::vector<std::string> TLog;

// A control that answers the hit test over its own rectangle and writes
// what happens to it into a shared log as "<name>:<event>".
class TInputProbe : public TControl {
public:
    TControl* GetPointOver(TVector2& point) override {
        if (TControl* child = TControl::GetPointOver(point)) return child;
        return IsVisible() && GetTangible() && mWorldClipRegion.IntersectI(point) ? this : nullptr;
    }
    bool MouseButton(TVector2& point) override {
        TMouseState* state = GetMouseState();
        if (mCaptureOnClick && state->LeftButtonClick()) {
            state->mVirtualMouseControl = this;
            state->mVirtualMouseButton = 0;
        }
        if (mRequestFocusOnClick && state->LeftButtonClick()) {
            state->mKeyFocusRequest = this;
            state->mScrollFocusRequest = this;
        }
        if (mClaimModalOnClick && state->LeftButtonClick()) state->ClaimModalFocus(mClaimModal, this);
        if (mTakeWheel) state->SetDoneWheel(true);
        return TControl::MouseButton(point);
    }
    void VirtualMouseDown(int button) override { Log("down" + std::to_string(button)); }
    void VirtualMouseUp(int button) override { Log("up" + std::to_string(button)); }
    bool EventHandler(TGuiMessage* message) override {
        switch (message->GetMessageID()) {
        case TGuiMouseEnterMessage::Type: Log("enter"); return false;
        case TGuiMouseLeaveMessage::Type: Log("leave"); return false;
        case TGuiMouseClickMessage::Type: Log("click"); return false;
        case TGuiWheelScrollMessage::Type: {
            auto* wheel = static_cast<TGuiWheelScrollMessage*>(message);
            Log("wheel" + std::to_string(wheel->GetUnits()) + (wheel->GetMovedUp() ? "up" : "down"));
            return false;
        }
        case TGuiKeyMessage::Type: {
            int key = static_cast<TGuiKeyMessage*>(message)->GetKeyPressed();
            Log("key" + std::to_string(key));
            return key != mConsumeKey;
        }
        case TGuiTextKeyMessage::Type: {
            auto* text = static_cast<TGuiTextKeyMessage*>(message);
            Log(std::string(text->IsVKey() ? "vkey" : "char") + std::to_string(text->GetKeyPressed()));
            return false;
        }
        case TGuiGamepadMessage::Type:
            Log("pad" + std::to_string(static_cast<TGuiGamepadMessage*>(message)->GetButtonPressed()));
            return false;
        case TGuiLoseKeyFocusMessage::Type: Log("losekey"); break;
        case TGuiGainKeyFocusMessage::Type: Log("gainkey"); break;
        case TGuiLoseScrollFocusMessage::Type:
            Log("losescroll");
            return HandleLoseScrollFocus(static_cast<TGuiLoseScrollFocusMessage*>(message));
        case TGuiGainScrollFocusMessage::Type:
            Log("gainscroll");
            GetParentGC()->SetScrollFocus(this);
            return false;
        default: break;
        }
        return TControl::EventHandler(message);
    }

    void Log(const std::string& event) { mLog->push_back(GetControlName().GetData() + (":" + event)); }

    TLog* mLog = nullptr;
    bool mCaptureOnClick = false;
    bool mRequestFocusOnClick = false;
    bool mClaimModalOnClick = false;
    bool mClaimModal = true;
    bool mTakeWheel = false;
    int mConsumeKey = -1;
};

// A controller that counts its tooltips, sees the messages sent to itself
// and can be handed a shortcut table directly.
class TInputController : public TGuiController {
public:
    void ShowToolTip() override { ++mToolTips; }
    bool IsToolTipShowing() const override { return false; }
    bool EventHandler(TGuiMessage* message) override {
        if (message->GetMessageID() == TGuiWheelScrollMessage::Type)
            mLog->push_back("gc:wheel" + std::to_string(static_cast<TGuiWheelScrollMessage*>(message)->GetUnits()));
        return true;
    }
    void UseTable(TKeyboardShortcuts* table) {
        SetupShortcutBanks(1);
        mShortcutBanks[0] = table;
    }

    int mToolTips = 0;
    TLog* mLog = nullptr;
};

class GuiInput : public testing::Test {
protected:
    void SetUp() override {
        mSavedScreen = TScreen::m_vScreenSize;
        TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
        GetGlobalTime().Pause();
        GetWindowSystem().FlushKeyMessages();
        TGamepadManager::Get().RemoveAll();
        mGC.mLog = &mLog;
        mGC.Initialize(nullptr, &mMouse, &mBuffer);
        mGC.Update();
        Attach(mA, mGC, "A", 100, 100);
        Attach(mB, mGC, "B", 300, 100);
        Attach(mM, mGC, "M", 500, 400);
        mGC.UpdateControlTrans(true);
    }
    void TearDown() override {
        GetGlobalTime().Unpause();
        GetWindowSystem().FlushKeyMessages();
        TGamepadManager::Get().RemoveAll();
        TScreen::m_vScreenSize = mSavedScreen;
    }
    // A 100 x 100 probe at (x, y).
    void Attach(TInputProbe& c, TGuiElement& parent, const char* name, float x, float y) {
        c.mLog = &mLog;
        c.Initialize(&parent, &mGC, TText(name), true);
        c.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(100, 100));
        c.SetControlTrans(TVector2(x, y), false);
    }
    void SetTime(int ms) { GetGlobalTime().SetTime(TTime::MakeMilliSecondsFromInt(10000 + ms)); }
    // One mouse frame as the controller array runs it; returns what the
    // pass answered and leaves the log holding only this frame's events.
    bool Frame(float x, float y, int ms = 0) {
        mLog.clear();
        SetTime(ms);
        mMouse.Poll();
        TMouseState& state = mGC.GetMouseState();
        state.StartFrame(&mMouse);
        state.SetPosition(TVector2(x, y));
        bool taken = mGC.PreProcessGuiMouse();
        mGC.PostProcessGuiMouse();
        state.EndFrame();
        return taken;
    }
    bool ClickFrame(float x, float y) {
        mMouse.ScriptButton(0, true);
        mMouse.ScriptButton(0, false);
        return Frame(x, y);
    }
    void Keys() {
        mLog.clear();
        EXPECT_EQ(mGC.ProcessGuiKeyboard(), 0u);
    }

    TVector2 mSavedScreen;
    TLog mLog;
    TMouse mMouse;
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer{&mKeyboard};
    TInputController mGC;
    TInputProbe mA, mB, mM;
};

// --- Mouse ---

TEST_F(GuiInput, MovingBetweenControlsSendsLeaveBeforeEnterAndEmptySpaceOnlyLeave) {
    EXPECT_TRUE(Frame(150, 150));
    EXPECT_EQ(mLog, TLog({"A:enter"}));
    EXPECT_EQ(mGC.GetLastGuiControlUnderMouse(), &mA);
    Frame(160, 150);
    EXPECT_EQ(mLog, TLog({})); // still over A: nothing new
    Frame(350, 150);
    EXPECT_EQ(mLog, TLog({"A:leave", "B:enter"}));
    EXPECT_FALSE(Frame(800, 50));
    EXPECT_EQ(mLog, TLog({"B:leave"}));
    EXPECT_EQ(mGC.GetLastGuiControlUnderMouse(), nullptr);
}

TEST_F(GuiInput, ClicksGoToTheControlHitOrElseToTheButtonFocus) {
    mGC.ClaimMouseButtonFocus(0, &mB);
    ClickFrame(150, 150);
    EXPECT_EQ(mLog, TLog({"A:click", "A:enter"}));
    // Over nothing: the left button's focus takes it wherever the cursor is.
    EXPECT_TRUE(ClickFrame(800, 50));
    EXPECT_EQ(mLog, TLog({"A:leave", "B:click"}));
    // A right click over nothing finds no right-button focus.
    mMouse.ScriptButton(1, true);
    mMouse.ScriptButton(1, false);
    EXPECT_FALSE(Frame(800, 50));
    EXPECT_EQ(mLog, TLog({}));
}

TEST_F(GuiInput, WithAModalControlOnlyItCanBeHit) {
    mGC.ClaimModalFocus(&mM);
    mGC.ClaimMouseButtonFocus(0, &mB);
    // Over A, outside the modal control: A sees nothing; the focus clicks.
    ClickFrame(150, 150);
    EXPECT_EQ(mLog, TLog({"B:click"}));
    EXPECT_EQ(mGC.GetLastGuiControlUnderMouse(), nullptr);
    ClickFrame(550, 450);
    EXPECT_EQ(mLog, TLog({"M:click", "M:enter"}));
}

TEST_F(GuiInput, ACapturedButtonGetsDownEachHeldFrameAndOneUp) {
    mA.mCaptureOnClick = true;
    mMouse.ScriptButton(0, true);
    EXPECT_TRUE(Frame(150, 150));
    EXPECT_EQ(mLog, TLog({"A:click", "A:enter", "A:down0"}));
    // Held and dragged over B and over empty space: only A hears of it.
    EXPECT_TRUE(Frame(350, 150));
    EXPECT_EQ(mLog, TLog({"A:down0"}));
    EXPECT_TRUE(Frame(800, 50));
    EXPECT_EQ(mLog, TLog({"A:down0"}));
    mMouse.ScriptButton(0, false);
    EXPECT_TRUE(Frame(800, 50));
    EXPECT_EQ(mLog, TLog({"A:up0"}));
    EXPECT_EQ(mGC.GetMouseState().mVirtualMouseControl, nullptr);
    // Free again: the next frame is an ordinary hit test.
    EXPECT_FALSE(Frame(800, 60));
    EXPECT_EQ(mLog, TLog({"A:leave"}));
}

TEST_F(GuiInput, TheWheelGoesToTheScrollFocusOrTheControllerUnlessTaken) {
    mMouse.ScriptMove(0, 0, 240);
    Frame(800, 50);
    EXPECT_EQ(mLog, TLog({"gc:wheel2"}));

    mGC.SetScrollFocus(&mB);
    mMouse.ScriptMove(0, 0, -120);
    Frame(800, 50);
    EXPECT_EQ(mLog, TLog({"B:wheel-1down"}));

    // A control under the cursor that handles the wheel itself.
    mA.mTakeWheel = true;
    mMouse.ScriptMove(0, 0, 120);
    Frame(150, 150);
    EXPECT_EQ(mLog, TLog({"A:enter"}));
}

TEST_F(GuiInput, OneTooltipPerRestAfterTheDelay) {
    mGC.SetToolTipsEnabled(true);
    Frame(800, 50, 0); // the pointer arrives: activity
    Frame(800, 50, 500);
    Frame(800, 50, 1000);
    EXPECT_EQ(mGC.mToolTips, 0); // not yet later than the delay
    Frame(800, 50, 1001);
    EXPECT_EQ(mGC.mToolTips, 1);
    Frame(800, 50, 5000);
    EXPECT_EQ(mGC.mToolTips, 1);
    // Moving starts a new rest.
    Frame(810, 50, 6000);
    Frame(810, 50, 7001);
    EXPECT_EQ(mGC.mToolTips, 2);

    mGC.SetToolTipsEnabled(false);
    Frame(820, 50, 8000);
    Frame(820, 50, 9500);
    EXPECT_EQ(mGC.mToolTips, 2);
}

TEST_F(GuiInput, FocusAndModalRequestsAreCarriedOutAfterTheFrame) {
    mGC.SetKeyboardFocus(&mB);
    mA.mRequestFocusOnClick = true;
    ClickFrame(150, 150);
    EXPECT_EQ(mLog, TLog({"A:click", "A:enter", "B:losekey", "A:gainkey", "A:gainscroll"}));
    EXPECT_EQ(mGC.GetKeyboardFocus(), &mA);
    EXPECT_EQ(mGC.GetScrollFocus(), &mA);
    ClickFrame(150, 150); // asking again for what it has changes nothing
    EXPECT_EQ(mLog, TLog({"A:click"}));

    mA.mClaimModalOnClick = true;
    ClickFrame(150, 150);
    EXPECT_EQ(mGC.GetModalFocus(), &mA);
    mA.mClaimModal = false;
    ClickFrame(150, 150);
    EXPECT_EQ(mGC.GetModalFocus(), nullptr);
}

// --- Keyboard ---

// A target of two functions, one that fires on release too.
class TShortcutCounter : public TShortcutTarget {
public:
    explicit TShortcutCounter(const std::string& type) {
        mNumShortcuts = 2;
        mShortcuts = new TShortcutSpecifier[2];
        mShortcuts[0].Initialize(type.c_str(), "Plain", false);
        mShortcuts[1].Initialize(type.c_str(), "Both", true);
        GetShortcutFunctions().Register(this);
    }
    void OnShortcut(uint8_t index) override { mFired.push_back(index); }
    std::vector<int> mFired;
};

class GuiKeys : public GuiInput {
protected:
    void SetUp() override {
        GuiInput::SetUp();
        // Type names of each test's own: the registry lives for the process.
        std::string type = std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "Keys";
        mTarget = std::make_unique<TShortcutCounter>(type);
        const uint32_t typeID = TResource::StrToID(type.c_str());
        mTable.SetShortcut(KeyA, MOD_NONE, typeID, TResource::StrToID("Plain"));
        mTable.SetShortcut(KeyB, MOD_CTRL, typeID, TResource::StrToID("Both"));
        mGC.UseTable(&mTable);
    }
    static constexpr TKey KeyA = 30, KeyB = 48;
    std::unique_ptr<TShortcutCounter> mTarget;
    TKeyboardShortcuts mTable;
};

TEST_F(GuiKeys, TheKeyFocusGetsKeysFirstAndOnlyUnconsumedOnesReachTheTable) {
    mGC.SetKeyboardFocus(&mA);
    mA.mConsumeKey = KeyA;
    mKeyboard.KeyDown(KeyA);
    mKeyboard.KeyUp(KeyA);
    Keys();
    EXPECT_EQ(mLog, TLog({"A:key30"}));
    EXPECT_EQ(mTarget->mFired, std::vector<int>());

    mA.mConsumeKey = -1;
    mKeyboard.KeyDown(KeyA);
    mKeyboard.KeyUp(KeyA);
    mKeyboard.KeyDown(KEY_LCONTROL);
    mKeyboard.KeyDown(KeyB);
    mKeyboard.KeyUp(KeyB);
    Keys();
    // The table reads the modifiers held when the frame's keys are fetched.
    EXPECT_EQ(mLog, TLog({"A:key30", "A:key29", "A:key48"}));
    // Plain A was not bound under Ctrl; Ctrl+B fired on its press only:
    // releases never reach the table while a control has the key focus.
    EXPECT_EQ(mTarget->mFired, std::vector<int>({1}));
}

TEST_F(GuiKeys, WithoutAKeyFocusTheTableSeesPressesAndReleases) {
    mKeyboard.KeyDown(KeyA);
    mKeyboard.KeyUp(KeyA);
    Keys();
    EXPECT_EQ(mTarget->mFired, std::vector<int>({0}));
    mKeyboard.KeyDown(KEY_LCONTROL);
    mKeyboard.KeyDown(KeyB);
    mKeyboard.KeyUp(KeyB);
    Keys();
    EXPECT_EQ(mTarget->mFired, std::vector<int>({0, 1, 1}));

    // No table loaded in the current slot: nothing fires and nothing breaks.
    mGC.SetupShortcutBanks(1);
    mKeyboard.KeyDown(KeyB);
    Keys();
    mGC.SetKeyboardFocus(&mA);
    mKeyboard.KeyDown(KeyB);
    Keys();
    EXPECT_EQ(mTarget->mFired, std::vector<int>({0, 1, 1}));
}

TEST_F(GuiKeys, TypedKeysGoToTheKeyFocusAndAreDroppedWithoutOne) {
    TWindowSystem& windows = GetWindowSystem();
    windows.HandleWindowsMessage(nullptr, WM_CHAR, 'x', 0);
    Keys();
    mGC.SetKeyboardFocus(&mA);
    Keys();
    EXPECT_EQ(mLog, TLog({})); // the 'x' typed with no focus is gone

    windows.HandleWindowsMessage(nullptr, WM_KEYDOWN, 0x25, 0);
    windows.HandleWindowsMessage(nullptr, WM_CHAR, 'y', 0);
    Keys();
    EXPECT_EQ(mLog, TLog({"A:vkey37", "A:char121"}));
    TWindowSystem::TKeyMessage left;
    EXPECT_FALSE(windows.DequeueKeyMessage(left));
}

// A console built without any settings (as a program builds its own) takes
// typed text in its field and runs the line on Return, all through the key
// pass; its field and message list have the configured default font.
TEST_F(GuiInput, AConsoleBuiltWithoutSettingsRunsALineTypedThroughTheKeyPass) {
    TFont* font = new TFont;
    font->SetMetrics(10, 12, 0);
    for (char16_t c = u'a'; c <= u'z'; ++c) font->SetLetter(c, 10, TRectangle(0, 1, 0, 1));
    font->SetLetter(u' ', 5, TRectangle::Null);
    TFont::RegisterFont(GetDefaultFontName().GetData(), font);
    {
        TConsole console;
        console.Initialize(&mGC, &mGC, "Console", true);
        console.SetSize(TVector2(400, 200));
        console.Show(true);
        ASSERT_EQ(mGC.GetKeyboardFocus(), &console.GetInputField());
        EXPECT_TRUE(console.GetInputField().IsSingleLine());
        EXPECT_EQ(console.GetInputField().GetFont(), font);
        EXPECT_EQ(console.GetMessageList().GetFont(), font);

        TWindowSystem& windows = GetWindowSystem();
        for (char c : std::string("say hi")) windows.HandleWindowsMessage(nullptr, WM_CHAR, c, 0);
        Keys();
        EXPECT_EQ(console.GetInputField().GetTextBufferLength(), 6);
        mKeyboard.KeyDown(TConsole::KeyReturn);
        mKeyboard.KeyUp(TConsole::KeyReturn);
        Keys();
        EXPECT_EQ(console.GetInputField().GetTextBufferLength(), 0);
        ASSERT_EQ(console.GetHistory().size(), 1u);
        EXPECT_STREQ(console.GetHistory().front().GetData(), "say hi");
        ASSERT_EQ(console.GetMessageList().GetNumRows(), 1); // the line echoed
        auto* row = static_cast<TStatic*>(console.GetMessageList().GetRow(0));
        EXPECT_EQ(row->GetFont(), font);
        console.Show(false);
    }
    font->ReleaseRef();
}

// --- Gamepads ---

class GuiPads : public GuiInput {
protected:
    void SetUp() override {
        GuiInput::SetUp();
        mPad = &TGamepadManager::Get().AddGamepad();
        mGC.SetGamepadFocus(&mA);
    }
    void PadFrame(int ms) {
        mLog.clear();
        SetTime(ms);
        TGamepadManager::Get().Poll();
        mGC.ProcessGuiGamepad();
    }
    TGamepad* mPad = nullptr;
};

TEST_F(GuiPads, AHeldDirectionButtonRepeatsOnlyAfterMoreThanTheInterval) {
    mPad->ScriptButton(TGamepad::PAD_UP, true);
    const std::pair<int, TLog> frames[] = {
        {0, {"A:pad0"}}, {200, {}}, {250, {}}, {251, {"A:pad0"}}, {400, {}}, {501, {}}, {502, {"A:pad0"}},
    };
    for (const auto& [ms, expected] : frames) {
        PadFrame(ms);
        EXPECT_EQ(mLog, expected) << ms;
    }
    // Other buttons are sent on their press and do not restart the wait.
    mPad->ScriptButton(static_cast<TGamepad::TPadButton>(5), true);
    PadFrame(700);
    EXPECT_EQ(mLog, TLog({"A:pad5"}));
    PadFrame(753);
    EXPECT_EQ(mLog, TLog({"A:pad0"}));
}

TEST_F(GuiPads, SticksGiveTheDirectionOfTheirAngleNotTheirReach) {
    struct TCase {
        TVector2 left, right;
        const char* expected;
    };
    const TCase cases[] = {
        {{0.0f, 0.0f}, {0.0f, 0.0f}, nullptr},    // at rest
        {{0.05f, 0.01f}, {0.0f, 0.0f}, "A:pad3"}, // barely pushed, but along +x
        {{-1.0f, 0.5f}, {0.0f, 0.0f}, "A:pad2"},
        {{0.1f, 0.6f}, {0.0f, 0.0f}, "A:pad0"},
        {{0.0f, -0.3f}, {0.0f, 0.0f}, "A:pad1"},
        {{0.5f, 0.5f}, {0.0f, 0.0f}, nullptr},   // diagonal: no axis within reach
        {{0.5f, 0.5f}, {0.0f, -1.0f}, "A:pad1"}, // the second stick speaks
        {{1.0f, 0.0f}, {0.0f, -1.0f}, "A:pad3"}, // the first stick wins
    };
    int ms = 0;
    for (const TCase& c : cases) {
        mPad->ScriptStick(TGamepad::STICK_LEFT, c.left);
        mPad->ScriptStick(TGamepad::STICK_RIGHT, c.right);
        PadFrame(ms += 1000);
        EXPECT_EQ(mLog, c.expected ? TLog({c.expected}) : TLog({})) << c.left.x << "," << c.left.y;
    }
}

TEST_F(GuiPads, NothingIsSentWithoutAGamepadFocus) {
    mGC.SetGamepadFocus(nullptr);
    mPad->ScriptButton(TGamepad::PAD_LEFT, true);
    PadFrame(0);
    PadFrame(1000);
    EXPECT_EQ(mLog, TLog({}));
}

} // namespace
