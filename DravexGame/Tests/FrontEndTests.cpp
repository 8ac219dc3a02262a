// The front end: the main menu, new game, campaign and avatar screens and
// their UI states, starting a level from them, attract mode, and the load
// and save screen.
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadSaveDialog.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndDialogs.h"
#include "DravexGame/GUI/CutSceneUIState.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/BinkDecoder.h"
#include "Platform/Win32/windows.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "DravexGame/System/GameConsole.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <gtest/gtest.h>

namespace {

// These tests walk through the main menu, new game, campaign and avatar screens as a player would,
// clicking controls by name and checking the UI state on top and the start request left in the
// configuration. A choice is gathered along the way: the level and the difficulty are stored
// first, and starting from an avatar page then marks the request as pending. The flags for a level
// in play and for attract mode are shared by the process, so the fixture resets them. Time is
// frozen, which lets the attract mode test decide how long the menu has been idle.
class FrontEndTest : public testing::Test {
protected:
    FrontEndTest() {
        Win32FreezePerformanceCounter();
        GetRealTimeTimer().ResetFrame();
        GetRealTimeTimer().Update();
        TGameConfig* config = new TGameConfig(TString("absent.cfg"), TString(""));
        config->CampaignLevel = "Campaign.lay";
        config->SandboxLevel = "Island";
        config->PendingDifficulty = TGameConfig::kNoPendingDifficulty;
        SetGameConfig(config);
        SetGameGuiController(&mController);
        mController.Initialize(nullptr, nullptr, nullptr);
        mController.Open();
        ResetAttractMode();
    }
    // The level-in-play flag is cleared first, as a test may have set it. The controller closes
    // before the configuration is released.
    ~FrontEndTest() override {
        SetLevelInPlay(false);
        mController.Close();
        SetGameGuiController(nullptr);
        ReleaseGameConfig();
        Win32ThawPerformanceCounter();
    }
    TUIState* Top() const { return mController.GetUIState(-1); }
    // Stands for Escape: it goes through the controller, so it reaches an open message box before
    // the screen behind it.
    void Back() {
        TGuiUserMessage back(&mController, UserBack, nullptr);
        mController.ProcessImmediateMessage(&back);
    }
    TGameConfig& Config() { return *GetGameConfig(); }

    TGameGuiController mController;
};

TEST_F(FrontEndTest, OpeningShowsTheMainMenuAloneWithModalFocus) {
    TFrontEndDialogs& dialogs = GetFrontEndDialogs();
    ASSERT_NE(dialogs.MainMenu, nullptr);
    EXPECT_EQ(Top(), &GetMainMenuUIState());
    EXPECT_EQ(mController.GetTopUIStateIndex(), 0);
    EXPECT_FALSE(dialogs.MainMenu->IsHidden());
    EXPECT_EQ(mController.GetModalFocus(), dialogs.MainMenu);
    EXPECT_TRUE(dialogs.MainMenu->Return.IsHidden()); // no level in play
    EXPECT_TRUE(dialogs.NewGame->IsHidden());
    EXPECT_EQ(dialogs.Avatar[0]->GetDescription().MovieFilename, TString("plain_fire00.bik"));
    // Page 0 has no avatar chosen yet and so nothing to start; the pages from 1 on belong to one
    // avatar each.
    EXPECT_TRUE(dialogs.Avatar[0]->m_StartGame.IsHidden());
    EXPECT_FALSE(dialogs.Avatar[2]->m_StartGame.IsHidden());
    EXPECT_EQ(dialogs.Avatar[2]->GetDescription().MovieFilename, TString("avatar1_red0.bik"));
}

TEST_F(FrontEndTest, SandboxThroughTheAvatarScreensStartsTheSandboxLevel) {
    TFrontEndDialogs& dialogs = GetFrontEndDialogs();
    ASSERT_TRUE(ClickFrontEndControl("NewGame"));
    EXPECT_EQ(Top(), &GetNewGameUIState());
    EXPECT_EQ(Config().StartLevel, TString("Campaign.lay"));
    // The menu may fade out over some frames, so either state counts as gone.
    EXPECT_TRUE(dialogs.MainMenu->IsHidden() || dialogs.MainMenu->IsFadingOut());
    ASSERT_TRUE(ClickFrontEndControl("m_Sandbox"));
    EXPECT_EQ(Config().StartLevel, TString("Island"));
    EXPECT_EQ(Top(), &GetAvatarUIState(0));

    // Another avatar on an avatar page pushes a further page; Escape
    // returns to the page without a choice, whose back leaves it too.
    ASSERT_TRUE(ClickFrontEndControl("m_Avatar[1]"));
    // Button m_Avatar[i] leads to page i + 1: button 1 opens page 2, and button 0 opens page 1.
    EXPECT_EQ(Top(), &GetAvatarUIState(2));
    ASSERT_TRUE(ClickFrontEndControl("m_Avatar[0]"));
    EXPECT_EQ(Top(), &GetAvatarUIState(1));
    Back();
    // Back from page 1 does not stop at page 2, although that was the page before it.
    EXPECT_EQ(Top(), &GetAvatarUIState(0));
    ASSERT_TRUE(ClickFrontEndControl("m_Avatar[0]"));
    ASSERT_TRUE(ClickFrontEndControl("m_Back"));
    EXPECT_EQ(Top(), &GetNewGameUIState());
    ASSERT_TRUE(ClickFrontEndControl("m_Sandbox"));
    ASSERT_TRUE(ClickFrontEndControl("m_Avatar[2]"));
    EXPECT_FALSE(Config().StatePending);
    ASSERT_TRUE(ClickFrontEndControl("m_StartGame"));
    // The choice is the page's number, so m_Avatar[2] gives 3.
    EXPECT_EQ(Config().AvatarChoice, 3);
    EXPECT_EQ(Top(), &GetMainMenuUIState());
    EXPECT_EQ(Config().RequestedState, 1);
    EXPECT_TRUE(Config().StatePending);
    EXPECT_EQ(Config().StartLevel, TString("Island"));
    EXPECT_EQ(mController.GetModalFocus(), dialogs.MainMenu);
}

TEST_F(FrontEndTest, CampaignDifficultyAndItsBackReset) {
    ASSERT_TRUE(ClickFrontEndControl("NewGame"));
    ASSERT_TRUE(ClickFrontEndControl("m_Campaign"));
    EXPECT_EQ(Top(), &GetCampaignUIState());
    ASSERT_TRUE(ClickFrontEndControl("m_Hard"));
    // The difficulty waits here while the avatar is chosen; the campaign screen's own Back takes
    // it away again.
    EXPECT_EQ(Config().PendingDifficulty, 2);
    EXPECT_EQ(Top(), &GetAvatarUIState(0));
    Back();
    EXPECT_EQ(Top(), &GetCampaignUIState());
    ASSERT_TRUE(ClickFrontEndControl("m_Back"));
    EXPECT_EQ(Config().PendingDifficulty, TGameConfig::kNoPendingDifficulty);
    EXPECT_EQ(Top(), &GetNewGameUIState());
}

TEST_F(FrontEndTest, DuringPlayTheMenuAsksBeforeANewGameAndBackReturnsToIt) {
    ASSERT_TRUE(ClickFrontEndControl("Tutorial"));
    EXPECT_EQ(Config().StartLevel, TString("Tutorial.lay")); // at once without a level
    EXPECT_EQ(GetGenericYesNoBoxCount(), 0);
    // Cleared by hand, as no game task takes the request up, so that the later check can see a new
    // one.
    Config().StatePending = false;

    SetLevelInPlay(true);
    // The menu shows its Return button during an update, so one is needed after the flag changes.
    mController.Update();
    EXPECT_FALSE(GetFrontEndDialogs().MainMenu->Return.IsHidden());
    ASSERT_TRUE(ClickFrontEndControl("Tutorial"));
    ASSERT_TRUE(GetMainMenuUIState().HasOpenBox());
    EXPECT_STREQ(GetMainMenuUIState().GetBoxTextID(), "GUI_OLD_GAME_WILL_BE_LOST");
    Back(); // closes the box only
    EXPECT_EQ(Top(), &GetMainMenuUIState());
    EXPECT_FALSE(GetMainMenuUIState().HasOpenBox());

    // Choosing an avatar while a game runs asks first.
    ASSERT_TRUE(ClickFrontEndControl("NewGame"));
    ASSERT_TRUE(ClickFrontEndControl("m_Sandbox"));
    ASSERT_TRUE(ClickFrontEndControl("m_Avatar[0]"));
    ASSERT_TRUE(ClickFrontEndControl("m_StartGame"));
    EXPECT_FALSE(Config().StatePending);
    auto* avatar = dynamic_cast<TFrontEndUIState*>(Top());
    ASSERT_TRUE(avatar && avatar->HasOpenBox());
    EXPECT_STREQ(avatar->GetBoxTextID(), "GUI_OLD_GAME_WILL_BE_LOST");
    // The click goes to the box's handler, which then carries out the start that was held back.
    TGuiButtonClickMessage yes(&avatar->GetBox()->GetYesButton());
    avatar->GetBox()->EventHandler(&yes);
    EXPECT_FALSE(avatar->HasOpenBox());
    EXPECT_TRUE(Config().StatePending);
    EXPECT_EQ(Top(), &GetMainMenuUIState());

    ASSERT_TRUE(ClickFrontEndControl("Return"));
    EXPECT_TRUE(mController.IsDefaultStateOnTop());
    EXPECT_TRUE(GetFrontEndDialogs().MainMenu->IsHidden() || GetFrontEndDialogs().MainMenu->IsFadingOut());
}

TEST_F(FrontEndTest, AttractModeWaitsForIdleTimeAndCanBeSwitchedOff) {
    auto idle = [this](double seconds) {
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetRealTimeTimer().Update();
        // Updates the state on top alone, so a menu covered by the movie gets no updates.
        Top()->Update();
    };
    idle(20.0);
    EXPECT_EQ(GetAttractModeStarts(), 0);
    Back(); // any message is activity
    // 40 s have passed in all but just 20 since Back, so nothing starts; 11 more make 31 and the
    // movie begins.
    idle(20.0);
    EXPECT_EQ(GetAttractModeStarts(), 0);
    idle(11.0);
    EXPECT_EQ(GetAttractModeStarts(), 1);
    // The movie plays in the cut-scene state, which a mouse movement ends;
    // while it is on top the menus do not count as idle.
    ASSERT_EQ(Top(), &GetCutSceneUIState());
    EXPECT_EQ(GetCutSceneUIState().GetCutSceneName(), "AttractMode.md");
    EXPECT_TRUE(GetCutSceneUIState().GetSkipOnMouseMove());
    idle(60.0);
    EXPECT_EQ(GetAttractModeStarts(), 1);
    mController.PopUIState();
    idle(20.0);
    EXPECT_EQ(GetAttractModeStarts(), 1) << "the idle time began again under the movie";

    // Without an argument the command empties the name, and with no movie named even 60 idle
    // seconds start nothing.
    ExecuteConsoleLine("AttractMode_VideoName");
    EXPECT_TRUE(GetAttractVideoName().empty());
    idle(60.0);
    EXPECT_EQ(GetAttractModeStarts(), 1);
    // The name outlives the test, so it is put back for the tests that follow.
    ExecuteConsoleLine("AttractMode_VideoName AttractMode.md");
    EXPECT_EQ(GetAttractVideoName(), "AttractMode.md");
}

TEST_F(FrontEndTest, TheLoadingStateCannotBeBackedOutOf) {
    mController.PushUIState(&GetLoadingUIState(), -1);
    Back();
    EXPECT_EQ(Top(), &GetLoadingUIState());
}

} // namespace
