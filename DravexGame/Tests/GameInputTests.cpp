// The game's input devices: start and stop, the per-frame poll, the game
// mouse inside its scroll rectangle and the background window.
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/System/GameConfig.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Platform/Win32/windows.h"
#include "TarnGUI/Framework/GuiControllerArray.h"

#include <gtest/gtest.h>

namespace {

class GameInputTest : public testing::Test {
protected:
    GameInputTest() : mWasActive(TScreen::IsActive()) { TScreen::SetActive(true); }
    ~GameInputTest() override {
        StopGameInput();
        TInput::ms_FailInitialise = false;
        TScreen::SetActive(mWasActive);
    }
    TInput& Devices() { return *GetGameInput()->mInput; }

    bool mWasActive;
};

TEST_F(GameInputTest, AFailedInitialisationStopsTheStart) {
    TInput::ms_FailInitialise = true;
    EXPECT_EQ(StartGameInput(nullptr).GetCode(), 0x10000);
    EXPECT_EQ(GetGameInput(), nullptr);
    EXPECT_FALSE(AnyGameInputPressed());
    TInput::ms_FailInitialise = false;
    EXPECT_EQ(StartGameInput(nullptr).GetCode(), 0);
    ASSERT_NE(GetGameInput(), nullptr);
    EXPECT_NE(GetGameInput()->mKeyboardBuffer, nullptr);
}

TEST_F(GameInputTest, TheGameMouseReachesBeyondTheScreenByTheScrollRegions) {
    ASSERT_EQ(StartGameInput(nullptr).GetCode(), 0);
    EXPECT_EQ(GetMousePosition(), TVector2(0.5f, 0.5f));
    // 0.001 a mickey: far enough left and up, then right and down.
    Devices().GetMouse()->ScriptMove(-5000, -5000, 0);
    PollGameInput();
    EXPECT_FLOAT_EQ(GetMousePosition().x, -0.1f);
    EXPECT_FLOAT_EQ(GetMousePosition().y, -0.1f);
    Devices().GetMouse()->ScriptMove(100, 5000, 0);
    PollGameInput();
    EXPECT_FLOAT_EQ(GetMousePosition().x, 0.0f);
    EXPECT_FLOAT_EQ(GetMousePosition().y, 1.1f);
    SetGameMousePosition(TVector2(0.25f, 0.75f));
    EXPECT_EQ(GetFollowPosition()->GetPosition(), TVector2(0.25f, 0.75f));
}

TEST_F(GameInputTest, NothingStaysDownWhileTheWindowIsInTheBackground) {
    ASSERT_EQ(StartGameInput(nullptr).GetCode(), 0);
    Devices().GetKeyboard()->KeyDown(KEY_SPACE);
    Devices().GetMouse()->ScriptButton(0, true);
    PollGameInput();
    EXPECT_TRUE(AnyGameInputPressed());
    EXPECT_TRUE(Devices().GetMouse()->ButtonDown(0));

    TScreen::SetActive(false);
    PollGameInput();
    EXPECT_FALSE(Devices().GetKeyboard()->IsKeyDown(KEY_SPACE));
    EXPECT_FALSE(Devices().GetMouse()->ButtonDown(0));
    EXPECT_FALSE(AnyGameInputPressed());

    TScreen::SetActive(true);
}

// The controller made after the devices started reads them: once play has
// started (the main menu it opens on put away), a scripted click in the
// world reaches the top state.
TEST_F(GameInputTest, TheGameControllerReadsTheGameDevices) {
    ASSERT_EQ(StartGameInput(nullptr).GetCode(), 0);
    const TVector2 screen = TScreen::m_vScreenSize;
    TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
    CreateGameGuiControllers();
    TGuiControllerArray* array = GetGuiControllerArray();
    ASSERT_NE(array, nullptr);
    TWorldGuiController* controller = GetGameGuiController();
    StartSelectionForPlay();
    controller->SetFrontEndMode(false);
    Devices().GetMouse()->ScriptButton(0, true);
    PollGameInput();
    array->ProcessGui();
    EXPECT_TRUE(controller->GetTracker(0).IsPressed());
    Devices().GetMouse()->ScriptButton(0, false);
    PollGameInput();
    array->ProcessGui();
    EXPECT_FALSE(controller->GetTracker(0).IsPressed());
    EXPECT_TRUE(controller->GetTracker(0).IsDoubleClickPending()) << "the release was a click";
    DestroyGameGuiControllers();
    TScreen::m_vScreenSize = screen;
}

// Num Lock is switched on at start and on focus only on XP and never while
// quitting; the state found at start is given back when the devices stop.
TEST_F(GameInputTest, NumLockIsKeptOnOnlyOnXPAndGivenBackAtTheEnd) {
    struct Case {
        DWORD major, minor;
        bool quitting;
        bool managed;
    } cases[] = {{5, 1, false, true}, {5, 1, true, false}, {5, 0, false, false}, {6, 0, false, false}};
    for (const Case& c : cases) {
        OSVERSIONINFOA version = {sizeof(OSVERSIONINFOA), c.major, c.minor, 2600, VER_PLATFORM_WIN32_NT, ""};
        Win32SetVersionOverride(&version);
        auto* config = new TGameConfig(TString("absent.cfg"), TString(""));
        config->QuitRequested = c.quitting;
        SetGameConfig(config);
        Win32SetKeyToggled(VK_NUMLOCK, false);
        Win32TakeKeyEvents();

        ASSERT_EQ(StartGameInput(nullptr).GetCode(), 0);
        EXPECT_EQ((GetKeyState(VK_NUMLOCK) & 1) != 0, c.managed) << c.major << "." << c.minor;
        std::vector<Win32KeyEvent> events = Win32TakeKeyEvents();
        if (c.managed) {
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0].virtualKey, VK_NUMLOCK);
            EXPECT_EQ(events[0].scanCode, 69);
            EXPECT_EQ(events[0].flags, 0u);
            EXPECT_EQ(events[1].flags, DWORD(KEYEVENTF_KEYUP));
            // The player switches it off; the focus switches it on again.
            Win32SetKeyToggled(VK_NUMLOCK, false);
            RestoreNumLock();
            EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 1);
            RestoreNumLock();
            EXPECT_EQ(Win32TakeKeyEvents().size(), 2u) << "a lock already on is left alone";
        } else {
            EXPECT_TRUE(events.empty());
        }
        StopGameInput();
        EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 0) << "the player's own state is given back";
        ReleaseGameConfig();
    }
    Win32SetVersionOverride(nullptr);
}

} // namespace
