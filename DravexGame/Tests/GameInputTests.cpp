// The game's input devices: start and stop, the per-frame poll, the game
// mouse inside its scroll rectangle and the background window.
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GameInput.h"
#include "Middleware/TarnGraphics/Screen.h"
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

    // Ignored frames count as background frames.
    TScreen::SetActive(true);
    IgnoreGameInputFrames(1);
    Devices().GetMouse()->ScriptButton(1, true);
    PollGameInput();
    EXPECT_FALSE(Devices().GetMouse()->ButtonDown(1));
    Devices().GetMouse()->ScriptButton(1, true);
    PollGameInput();
    EXPECT_TRUE(Devices().GetMouse()->ButtonDown(1));
}

// The controller made after the devices started reads them: a scripted
// click in the world reaches the top state.
TEST_F(GameInputTest, TheGameControllerReadsTheGameDevices) {
    ASSERT_EQ(StartGameInput(nullptr).GetCode(), 0);
    const TVector2 screen = TScreen::m_vScreenSize;
    TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
    CreateGameGuiControllers();
    TGuiControllerArray* array = GetGuiControllerArray();
    ASSERT_NE(array, nullptr);
    TWorldGuiController* controller = GetGameGuiController();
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

} // namespace
