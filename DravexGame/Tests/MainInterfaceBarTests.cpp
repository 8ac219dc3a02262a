// The head-up display: the power balance, the time dial and the counts the
// controller's refresh step writes into the bar.
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/GUI/Common/RotatedIcon.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "Platform/Win32/windows.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/GUI/Dialogs/LaunchCountdown.h"
#include "DravexGame/GUI/DialogUIState.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/ScreenStates.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/System/StringTable.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "PlayerTestSupport.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TestSupport/DebugCapture.h"

#include <cmath>
#include <numbers>
#include <string>

using namespace enttest;

namespace {

// Tests the head-up display first in pieces, then whole. The early tests call the power, dial and
// objective-feedback functions and widgets directly, with no controller. The later ones use a
// fixture that registers its own controller as the global one: changes made to the player reach
// the bar through the controller's update, and clicks travel back from the bar to the player or to
// the stack of UI states. String table, world grid, feedback state and controller pointer are
// reached through free functions, so tests that set them put them back before they end.
TEST(MainInterfaceBarPower, TheBalanceChoosesColoursAndFlashing) {
    // The rows sit on both sides of the limits: a surplus of 2 (25/23) is steady, a surplus of 1
    // (25/24) flashes, and a shortfall (25/26) turns both sides red. A large surplus (40/10) turns
    // only the supply side green. 0/0 stays steady although its surplus is 0.
    const struct {
        int32_t supply, demand, state;
        const char* in;
        const char* out;
        bool flashing;
    } cases[] = {
        {0, 0, 0, "GUI_InGame_Power_Yellow_", "GUI_InGame_Power_Yellow_", false},
        {25, 23, 0, "GUI_InGame_Power_Yellow_", "GUI_InGame_Power_Yellow_", false},
        {25, 24, 1, "GUI_InGame_Power_Yellow_", "GUI_InGame_Power_Yellow_", true},
        {25, 26, 2, "GUI_InGame_Power_Red_", "GUI_InGame_Power_Red_", true},
        {40, 10, 0, "GUI_InGame_Power_Green_", "GUI_InGame_Power_Yellow_", false},
    };
    for (const auto& c : cases) {
        const TPowerDisplay display = GetPowerDisplay(c.supply, c.demand, c.state);
        // Compares the text of the image prefixes, not their pointers; the supply and demand
        // printed on failure identify the row.
        EXPECT_STREQ(display.mInImages, c.in) << c.supply << "/" << c.demand;
        EXPECT_STREQ(display.mOutImages, c.out) << c.supply << "/" << c.demand;
        EXPECT_EQ(display.mFlashing, c.flashing) << c.supply << "/" << c.demand;
    }
}

TEST(MainInterfaceBarPower, AStableBalancePressesTheButtonsAndShowsSignedValues) {
    MainInterfaceBarDialog bar;
    bar.UpdatePowerDisplay(25, 23, 0);
    EXPECT_FALSE(bar.IsPowerFlashing());
    EXPECT_TRUE(bar.GetPowerIn().IsPressed());
    EXPECT_TRUE(bar.GetPowerOut().IsPressed());
    EXPECT_STREQ(bar.GetPowerIn().GetTitleControl()->GetString().GetData(), "+25");
    EXPECT_STREQ(bar.GetPowerOut().GetTitleControl()->GetString().GetData(), "-23");
    // The same bar is reused, so this also shows that the press left by a demand of 23 is undone.
    // Zero demand takes a plus sign and is padded to two digits.
    bar.UpdatePowerDisplay(0, 0, 0);
    EXPECT_FALSE(bar.GetPowerOut().IsPressed()) << "nothing is drawn";
    EXPECT_STREQ(bar.GetPowerOut().GetTitleControl()->GetString().GetData(), "+00");
    // The state argument is still 0, so the flashing here comes from the surplus of 1 alone.
    bar.UpdatePowerDisplay(25, 24, 0);
    EXPECT_TRUE(bar.IsPowerFlashing());
}

TEST(ObjectiveFeedback, IconsSlideInHoldAndFadeAndLaterCompletionsFollowTheStateRules) {
    TGameTimeStepper time;
    TIcon icons[TObjectiveFeedback::kIcons];
    // The resting places are set before the icons are attached; the y of 20 is the base from which
    // the slide is measured below.
    for (int i = 0; i < TObjectiveFeedback::kIcons; ++i) icons[i].SetControlTrans(TVector2(10.0f * i, 20.0f), true);
    TObjectiveFeedback feedback;
    feedback.AttachIcons(icons);
    feedback.Update();
    EXPECT_EQ(GetObjectiveFeedbackState(), TObjectiveFeedback::Idle);
    EXPECT_TRUE(icons[1].IsHidden());

    // True asks for the sub-objective display, which uses icons 1 and 2 and leaves icon 0 hidden;
    // false asks for the top-level one.
    SetObjectiveFeedbackVisible(true);
    EXPECT_EQ(GetObjectiveFeedbackState(), TObjectiveFeedback::SubObjective);
    feedback.Update();
    EXPECT_FALSE(icons[1].IsHidden());
    EXPECT_FALSE(icons[2].IsHidden());
    EXPECT_TRUE(icons[0].IsHidden());
    EXPECT_FLOAT_EQ(icons[1].GetControlTrans().y, 20.0f + 384.0f) << "starts a full travel below its place";
    // A frame draws with the phase it starts with.
    time.Step(1.0);
    feedback.Update();
    // A step of zero lets the next update draw the phase the last one reached without moving it
    // on. One second in, the angle is pi/4, so y is floor(20 + 384 * 0.7071) = 291.
    time.Step(0.0);
    feedback.Update();
    EXPECT_NEAR(icons[1].GetControlTrans().y, std::floor(20.0f + 384.0f * std::cos(float(std::numbers::pi) / 4.0f)),
                1.0f);
    SetObjectiveFeedbackVisible(true);
    EXPECT_EQ(GetObjectiveFeedbackState(), TObjectiveFeedback::SubObjective) << "ignored while one runs";
    SetObjectiveFeedbackVisible(false);
    EXPECT_EQ(GetObjectiveFeedbackState(), TObjectiveFeedback::Objective) << "a top-level objective takes over";
    // The phase counts down in seconds. It is read before the step so that a restart caused by the
    // takeover would show as a jump.
    const float phase = feedback.GetPhase();
    time.Step(0.5);
    feedback.Update();
    EXPECT_FLOAT_EQ(feedback.GetPhase(), phase - 0.5f) << "the running phase is kept";
    // With the 1.0 and 0.5 seconds already run, six half-second steps make 4.5 seconds in all.
    // Counted from the takeover it would be only 3.5, so a restarted phase would still be running
    // at the check below.
    for (int i = 0; i < 6; ++i) {
        time.Step(0.5);
        feedback.Update();
    }
    EXPECT_EQ(GetObjectiveFeedbackState(), TObjectiveFeedback::Idle) << "gone after four seconds";

    ShowObjectiveFeedbackGraphic(TResource::StrToID("Skull"), 1.0f);
    SetObjectiveFeedbackVisible(false);
    EXPECT_EQ(GetObjectiveFeedbackState(), TObjectiveFeedback::Picture) << "a picture is not interrupted";
    EXPECT_FLOAT_EQ(feedback.GetHold(), 1.0f);
    feedback.DetachIcons();
    // The feedback state is not held by the local object, so without this reset the picture state
    // would carry over into later tests.
    ResetObjectiveFeedbackState();
}

TEST(MainInterfaceBarTime, TheDialTurnsOnceADayFromHalfATurnAtMidnight) {
    const double pi = std::numbers::pi;
    // The time is in microseconds and the angle is pi + 2 * pi * time / 86400000000. Noon gives 2
    // * pi, and the next midnight gives 3 * pi: the angle grows on and is not wrapped back to pi.
    EXPECT_DOUBLE_EQ(GetTimeDialAngle(0), pi);
    EXPECT_NEAR(GetTimeDialAngle(43200000000LL), 2.0 * pi, 1e-6);
    EXPECT_NEAR(GetTimeDialAngle(86400000000LL), 3.0 * pi, 1e-6);
}

// The dial turns about its centre: a quarter turn moves each corner to
// where the next one was; it never takes the mouse.
TEST(RotatedIcon, ItsCornersTurnAboutItsCentreAndItNeverTakesTheMouse) {
    TRotatedIcon dial;
    dial.SetSize(TVector2(40.0f, 40.0f));
    dial.SetAngle(0.0f);
    dial.PerformClip();
    TVector3 midnight[4];
    for (int i = 0; i < 4; ++i) midnight[i] = dial.GetCorner(i);
    // The corners lie half a pixel up and left of the control's edges: 0 - 0.5 and 40 - 0.5.
    EXPECT_FLOAT_EQ(midnight[0].x, -0.5f);
    EXPECT_FLOAT_EQ(midnight[3].x, 39.5f);
    dial.SetAngle(float(std::numbers::pi / 2.0));
    dial.PerformClip();
    // Turned a quarter: top-left goes where top-right was, and so on round.
    const int next[4] = {1, 3, 0, 2};
    // Corners are numbered top-left, top-right, bottom-left, bottom-right, so a clockwise quarter
    // turn sends 0 to 1, 1 to 3, 3 to 2 and 2 to 0. The tolerance absorbs the rounding of pi/2 to
    // a float.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(dial.GetCorner(i).x, midnight[next[i]].x, 1e-4f) << i;
        EXPECT_NEAR(dial.GetCorner(i).y, midnight[next[i]].y, 1e-4f) << i;
    }
    // The middle of a 40 by 40 icon is inside it at any angle, so a null result means the icon
    // refuses the mouse, not that the point missed.
    TVector2 centre(20.0f, 20.0f);
    EXPECT_EQ(dial.GetPointOver(centre), nullptr);
}

// Gives each test a player world, a string table and an open controller in game mode with a level
// in play. The bar is fetched only after a first controller update.
class HudControllerTest : public TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        mStrings = new TStringTable;
        SetStringTable(mStrings);
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        mController.Open();
        mController.SetFrontEndMode(false);
        SetGameGuiController(&mController);
        SetLevelInPlay(true);
    }
    // The controller is a member and dies after this method, so the global pointer to it must be
    // cleared here or it would dangle. The base fixture is torn down last because it was set up
    // first.
    void TearDown() override {
        SetLevelInPlay(false);
        mController.Close();
        SetGameGuiController(nullptr);
        ReleaseStringTable();
        TPlayerFixture::TearDown();
    }
    TStringTable* mStrings = nullptr;
    TKeyboard mKeyboard;
    // Takes the keyboard's address, so the keyboard is declared before it and outlives it.
    TKeyboardBuffer mBuffer{&mKeyboard};
    TMouse mMouse;
    TGameGuiController mController;
};

TEST_F(HudControllerTest, ANewMinionShowsInTheNextFrameAndEventsReachTheMessageBar) {
    AddDescription(150, "Henchman");
    AddDescription(151, "Minion");
    TPlayer* player = MakeLocalPlayer();
    mController.Update();
    MainInterfaceBarDialog* bar = mController.GetMainInterfaceBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetCash(), player->GetCash());
    EXPECT_EQ(bar->GetMinionCount(), 0);
    // The first update has used up its refresh flags, so the counts checked below cannot come from
    // a refresh left over from that frame.
    EXPECT_EQ(mController.mRefreshFlags, 0u);

    // One of each kind is added, so a bar that counted henchmen as minions would show 2 instead of
    // 1.
    Make(151)->AddToGame(player);
    Make(150)->AddToGame(player);
    mController.Update();
    EXPECT_EQ(bar->GetMinionCount(), 1) << "the henchman is not a minion here";
    EXPECT_EQ(bar->GetHenchmanCount(), 1);

    // The bar is in the controller's tree: its message bar takes the
    // player's pending events.
    mStrings->Insert(TResource::StrToID("EVENT_HUD_NEWS"), "News");
    player->GetMessageLog()->AddPendingEvent(TGameEvent(TEventID("EVENT_HUD_NEWS")));
    // It waits out the summary that the empty bar began with.
    TRunningGameClock clock;
    clock.Step(3.1);
    mController.Update();
    EXPECT_TRUE(player->GetMessageLog()->m_pending.empty());
    EXPECT_EQ(bar->GetMessageBar().GetNumRows(), 1);
}

// The scripted input's click reaches the bar's alert buttons: the base goes
// to red, which the log shows; a control of a hidden dialog is not clicked.
TEST_F(HudControllerTest, AScriptedClickOnTheBarRaisesTheAlert) {
    TPlayer* player = MakeLocalPlayer();
    mController.Update();
    MainInterfaceBarDialog* bar = mController.GetMainInterfaceBar();
    ASSERT_NE(bar, nullptr);
    // Capturing starts after the first update, so the log lines found below belong to the click.
    TDebugCapture capture;
    EXPECT_TRUE(ClickShownControl("Alert[2]"));
    EXPECT_EQ(player->GetAlertStatus(), 2);
    EXPECT_TRUE(capture.Has("Alert status of player 7: red")) << capture.Text();
    EXPECT_TRUE(capture.Has("Scripted input: clicked Alert[2] of m_pMainInterfaceBar")) << capture.Text();
    EXPECT_FALSE(ClickShownControl("NoSuchControl"));

    bar->SetHidden(true);
    EXPECT_FALSE(ClickShownControl("Alert[0]"));
    // The status is still 2, so the refused click on Alert[0] changed nothing.
    EXPECT_EQ(player->GetAlertStatus(), 2);
}

// Research suggestions enable the research button with its tooltip and a
// new one makes it flash; a short power balance flashes both power buttons;
// the options button asks in a tutorial and otherwise goes to the menu;
// hiding the bar hides the tutorial pop-ups.
TEST_F(HudControllerTest, TheBarsButtonsFollowResearchPowerAndTheLevel) {
    AddDescription(700, "Object", "ObjName=Gizmo\n");
    TPlayer* player = MakeLocalPlayer();
    mController.Update();
    MainInterfaceBarDialog* bar = mController.GetMainInterfaceBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->GetResearchButton().IsEnabled()) << "no suggestions";
    EXPECT_STREQ(bar->GetResearchButton().GetToolTipID().GetData(), "TT_RESEARCH_UNAVAILABLE");

    // Until here the button was disabled for want of suggestions; the change must reach it through
    // the next controller update.
    player->GetResearch()->SuggestSubject(700, true);
    mController.Update();
    EXPECT_TRUE(bar->GetResearchButton().IsEnabled());
    EXPECT_STREQ(bar->GetResearchButton().GetToolTipID().GetData(), "TT_RESEARCH");
    EXPECT_NE(bar->GetResearchButton().GetAnimation(), nullptr) << "a new suggestion flashes";

    // Set on the bar directly, with no controller update before the checks, since a refresh could
    // write the player's own balance over it.
    bar->UpdatePowerDisplay(25, 24, 0);
    EXPECT_NE(bar->GetPowerIn().GetAnimation(), nullptr);
    EXPECT_NE(bar->GetPowerOut().GetAnimation(), nullptr);

    // The test never deletes the pop-up; closing all pop-ups ends it, so the pointer is not used
    // after that call.
    auto* popUp = new TTutorialPopUpDialog(&bar->GetOptionsButton(), 0);
    bar->SetHidden(true);
    EXPECT_TRUE(popUp->IsHidden());
    bar->SetHidden(false);
    EXPECT_FALSE(popUp->IsHidden());
    CloseAllTutorialPopUps();

    // The menu goes beneath the game state, so leaving the level uncovers it. In the other order
    // the check below could not tell a return to the menu from no change.
    mController.PushUIState(&GetMainMenuUIState(), -1);
    mController.PushUIState(&GetDefaultUIState(), -1);
    TGuiButtonClickMessage options(&bar->GetOptionsButton());
    bar->EventHandler(&options);
    EXPECT_EQ(mController.GetUIState(-1), &GetMainMenuUIState()) << "a normal level goes to the menu";
    // No state on the stack matches null, so this empties the stack before the fixture closes the
    // controller.
    mController.PopToUIState(nullptr);
}

// In a tutorial level the scripted click on "OptionsButton" asks whether to
// leave the tutorial and stays in the level.
TEST_F(HudControllerTest, InATutorialLevelTheOptionsButtonAsksWhetherToLeave) {
    MakeLocalPlayer();
    // The tutorial flag belongs to the shared world grid, so a grid is made first, and the flag is
    // cleared and the grid released at the end.
    GetWorldGrid().CreateGrid(8, 8);
    GetWorldGrid().SetTutorialLevel(true);
    mController.PushUIState(&GetDefaultUIState(), -1);
    mController.Update();
    ASSERT_NE(mController.GetMainInterfaceBar(), nullptr);
    EXPECT_EQ(mController.GetTutorialMessageBox(), nullptr);
    EXPECT_TRUE(ClickShownControl("OptionsButton"));
    EXPECT_NE(mController.GetTutorialMessageBox(), nullptr) << "the leave-tutorial question";
    // The game state is still on top: the click only asks and does not leave the level by itself.
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState());
    mController.CloseInterface(true);
    GetWorldGrid().SetTutorialLevel(false);
    mController.PopToUIState(nullptr);
    ReleaseWorldGrid();
}

// The main menu over the level holds the modal focus, so the bar beneath it
// takes no click, as the player's mouse finds the menu only (a glossary
// opened there popped back to a "Default" that was not on the stack, and
// emptied it). "Return" brings the game back, and the bar's screens open
// above it again.
TEST_F(HudControllerTest, TheBarTakesNoClickUnderTheMainMenuAndOpensItsScreensAgainAfterReturn) {
    MakeLocalPlayer();
    mController.PushUIState(&GetMainMenuUIState(), -1);
    mController.PushUIState(&GetDefaultUIState(), -1);
    mController.Update();
    ASSERT_TRUE(ClickShownControl("OptionsButton"));
    ASSERT_EQ(mController.GetUIState(-1), &GetMainMenuUIState());
    // Kept to tell apart two failures: a changed index means a state was pushed or popped, while
    // the same index with another state on top means a swap.
    const int menu = mController.GetTopUIStateIndex();
    for (const char* button : {"GlossaryButton", "EmpireStatsButton", "ObjectivesButton", "OptionsButton"}) {
        EXPECT_FALSE(ClickShownControl(button)) << button;
        EXPECT_EQ(mController.GetTopUIStateIndex(), menu) << button;
        EXPECT_EQ(mController.GetUIState(-1), &GetMainMenuUIState()) << button;
    }
    ASSERT_TRUE(ClickShownControl("Return"));
    ASSERT_EQ(mController.GetUIState(-1), &GetDefaultUIState());
    ASSERT_TRUE(ClickShownControl("EmpireStatsButton"));
    EXPECT_EQ(mController.GetUIState(-1), &GetEmpireStatsUIState());
    // The menu stays where it was, the game sits one above it and the statistics screen above
    // that, so the screen was added on top and replaced neither.
    EXPECT_EQ(mController.GetUIState(menu), &GetMainMenuUIState());
    EXPECT_EQ(mController.GetUIState(menu + 1), &GetDefaultUIState());
    // The same button closes the screen it opened.
    ASSERT_TRUE(ClickShownControl("EmpireStatsButton"));
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState()) << "closed over the game";
    mController.PopToUIState(nullptr);
}

// A full-screen dialog state slides both panels out; leaving it brings them
// back.
TEST_F(HudControllerTest, AFullScreenStateSlidesTheLaunchAndCountdownPanelsOutAndBack) {
    TGameTimeStepper time;
    MakeLocalPlayer();
    mController.Update();
    CountdownDialog& countdown = *mController.GetCountdownDialog();
    LaunchDialog& launch = *mController.GetLaunchDialog();
    auto* stage = new TCNumberATNResource;
    stage->mValue = 2;
    mController.SetCountdownObjects(stage, new TCTimerATNResource(false, -61500));
    // The panels open over time, so each pass updates them and then moves the clock half a second.
    // The counter is advanced before the timer's update, which would otherwise see no time pass.
    for (int frame = 0; frame < 2; ++frame) {
        countdown.Update();
        launch.Update();
        Win32AdvancePerformanceCounter(LONGLONG(0.5 * 1e9));
        GetRealTimeTimer().Update();
    }
    ASSERT_EQ(countdown.GetSlideState(), SlidingDialog::SlideOpen);
    ASSERT_EQ(launch.GetSlideState(), SlidingDialog::SlideOpen);

    TDialogUIState fullScreen(true);
    // Entering the state does not push it on the controller's stack; the panels notice it at their
    // own next update.
    fullScreen.Enter(0);
    countdown.Update();
    launch.Update();
    EXPECT_EQ(countdown.GetSlideState(), SlidingDialog::SlideClosing);
    EXPECT_EQ(launch.GetSlideState(), SlidingDialog::SlideClosing);
    // No time has passed since the closing began, so the panels turn back in mid-slide, without
    // first reaching the closed state.
    fullScreen.Exit(0);
    countdown.Update();
    launch.Update();
    EXPECT_EQ(countdown.GetSlideState(), SlidingDialog::SlideOpening);
    EXPECT_EQ(launch.GetSlideState(), SlidingDialog::SlideOpening);
    mController.SetCountdownObjects(nullptr, nullptr);
}

} // namespace
