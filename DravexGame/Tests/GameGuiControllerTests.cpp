// The game's GUI controller: the UI-state stack and its Enter / Exit
// protocol, the mouse-button trackers (click, double click, drag), the
// input lock, the tutorial's control filter, the keyboard routing and the
// shared message handler of the UI states.
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/GUI/CameraView.h"
#include "DravexGame/GUI/EntityStatsState.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/Dialogs/ItemListPane.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/Dialogs/ResearchDialog.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/FloatingControls.h"
#include "DravexGame/GUI/GameShortcuts.h"
#include "DravexGame/GUI/ToolTips.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/GUI/ShortcutManager.h"
#include "DravexGame/GUI/ScreenStates.h"
#include "DravexGame/GUI/UIState.h"
#include "TarnBase/General/NameHash.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/Scripts/TutorialCursor.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/WindowSystem.h"
#include "TarnGUI/Controls/Console.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/GuiControllerArray.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> TLog;
using enttest::TGameTimeStepper;

// A description of a bare entity type.
class TKindDescription : public TEntityDescription {
public:
    explicit TKindDescription(int32_t type) { mType = type; }
};

class TRecordingAction : public TDragAction {
public:
    TRecordingAction(TLog* log, const char* name) : mLog(log), mName(name) {}
    void Execute(TWorldGuiController*) override { mLog->push_back(std::string("execute ") + mName); }
    void BeginDrag() override { mLog->push_back(std::string("begin ") + mName); }

private:
    TLog* mLog;
    const char* mName;
};

// Logs its Enter and Exit calls and names recording actions for the left
// button.
class TRecordingState : public TUIState {
public:
    TRecordingState(TLog* log, const char* name)
        : mLog(log), mName(name), mClick(log, "click"), mDouble(log, "double"), mDrag(log, "drag") {}
    void Enter(int code) override { mLog->push_back("Enter " + std::to_string(code) + " on " + mName); }
    void Exit(int code) override { mLog->push_back("Exit " + std::to_string(code) + " on " + mName); }
    bool AllowsSaving() const override { return false; }
    TClickActionChoice GetClickAction(int) override { return {&mClick, true}; }
    TClickActionChoice GetDoubleClickAction(int) override { return {&mDouble, true}; }
    TClickActionChoice GetDragAction(int) override { return {&mDrag, mDragEnabled}; }
    bool mDragEnabled = true;

private:
    TLog* mLog;
    const char* mName;
    TRecordingAction mClick, mDouble, mDrag;
};

class GameGuiControllerTest : public testing::Test {
protected:
    GameGuiControllerTest() : mBuffer(&mKeyboard) {
        mScreenSize = TScreen::m_vScreenSize;
        TScreen::m_vScreenSize = TVector2(1000.0f, 1000.0f);
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        mController.Open();
        mController.SetFrontEndMode(false);
        SetGameGuiController(&mController);
        // Opening pushes the main menu: these tests build their own stacks.
        mController.PopToUIState(nullptr);
    }
    ~GameGuiControllerTest() override {
        mController.PopToUIState(nullptr);
        mController.Close();
        SetGameGuiController(nullptr);
        TScreen::m_vScreenSize = mScreenSize;
    }

    // One mouse pass with the left button as given and the cursor at the
    // device position.
    void MouseFrame(bool leftDown, TVector2 device = TVector2(0.5f, 0.5f), int32_t wheel = 0) {
        mMouse.ScriptButton(0, leftDown);
        if (wheel) mMouse.ScriptMove(0, 0, wheel);
        mMouse.Poll();
        TMouseState& state = mController.GetMouseState();
        state.StartFrame(&mMouse);
        TGuiController::ConvertDevicePosToScreen(&device);
        state.SetPosition(device);
        mController.ProcessGuiMouse();
        state.EndFrame();
    }
    void Click(TVector2 device = TVector2(0.5f, 0.5f)) {
        MouseFrame(true, device);
        MouseFrame(false, device);
    }
    // The wheel over an item list pane of ten items, then off it.
    void WheelOverTheItemList();

    TGameTimeStepper mTime;
    TMouse mMouse;
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer;
    TGameGuiController mController;
    TVector2 mScreenSize;
    TLog mLog;
    // Members, so that they outlive the stack that the fixture empties.
    TRecordingState a{&mLog, "A"}, b{&mLog, "B"}, c{&mLog, "C"}, d{&mLog, "D"};
    TRecordingState state{&mLog, "S"}, stats{&mLog, "Stats"};
};

// --- The stack ---

TEST_F(GameGuiControllerTest, StackTellsEachStateHowItLeavesAndComesBack) {
    struct TCase {
        const char* what;
        std::function<void()> act;
        TLog expected;
    };
    const TCase cases[] = {
        {"pop to A",
         [&] { mController.PopToUIState(&a); },
         {"Exit 0 on C", "Enter 3 on B", "Exit 2 on B", "Enter 1 on A"}},
        {"push D at depth 1",
         [&] { mController.PushUIState(&d, 1); },
         {"Exit 0 on C", "Enter 1 on B", "Exit 0 on B", "Enter 1 on A", "Exit 1 on A", "Enter 0 on D"}},
        {"pop to the top", [&] { mController.PopToUIState(&c); }, {}},
        {"push above B",
         [&] { mController.PushUIStateAbove(&d, &b); },
         {"Exit 0 on C", "Enter 1 on B", "Exit 1 on B", "Enter 0 on D"}},
        {"pop", [&] { mController.PopUIState(); }, {"Exit 0 on C", "Enter 1 on B"}},
    };
    for (const TCase& test : cases) {
        mController.PopToUIState(nullptr);
        mController.PushUIState(&a, -1);
        mController.PushUIState(&b, -1);
        mController.PushUIState(&c, -1);
        mLog.clear();
        test.act();
        EXPECT_EQ(mLog, test.expected) << test.what;
    }
}

TEST_F(GameGuiControllerTest, StackLookupsAndItsLimits) {
    EXPECT_EQ(mController.GetUIState(-1), nullptr);
    EXPECT_EQ(mController.GetTopUIStateIndex(), -1);
    mController.PushUIState(&a, -1);
    mController.PushUIState(&b, -1);
    EXPECT_EQ(mController.GetUIState(-1), &b);
    EXPECT_EQ(mController.GetUIState(0), &a);
    EXPECT_EQ(mController.GetUIState(2), nullptr);
    EXPECT_TRUE(b.IsTopState());
    // The bottom state is never popped.
    mController.PopUIState();
    mLog.clear();
    mController.PopUIState();
    EXPECT_EQ(mController.GetUIState(-1), &a);
    EXPECT_TRUE(mLog.empty());
    // A target not on the stack empties it; a null state pushes nothing
    // but still covers the top.
    mController.PushUIState(nullptr, -1);
    EXPECT_EQ(mLog, TLog{"Exit 1 on A"});
    mController.PopToUIState(&b);
    EXPECT_EQ(mController.GetUIState(-1), nullptr);
}

TEST_F(GameGuiControllerTest, ToggleAboveDefaultPopsDownFirstAndClosesWhenOnTop) {
    TRecordingState& x = a;
    TRecordingState& y = b;
    mController.PushUIState(&GetDefaultUIState(), -1);
    mController.PushUIState(&x, -1);
    mController.PushUIState(&y, -1);
    mLog.clear();
    ToggleState(&mController, &x);
    EXPECT_EQ(mLog, (TLog{"Exit 0 on B", "Enter 3 on A", "Exit 2 on A", "Enter 0 on A"}))
        << "X is popped on the way to Default, then pushed anew";
    // Default was told it resumed and was covered; X is on top again.
    EXPECT_EQ(mController.GetUIState(-1), &x);
    EXPECT_EQ(mController.GetUIState(0), &GetDefaultUIState());
    ToggleState(&mController, &x);
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState());
}

TEST_F(GameGuiControllerTest, EntityStatisticsRequests) {
    mController.PushUIState(&GetDefaultUIState(), -1);
    TEntityStatsState& statsState = GetEntityStatsState();
    TKindDescription itemKind(ET_Item), effectKind(ET_Entity);
    auto* item = new TEntity(TVector3(0, 0, 0), kIdentityOrientation, &itemKind, NewEntityID());
    auto* effect = new TEntity(TVector3(0, 0, 0), kIdentityOrientation, &effectKind, NewEntityID());

    // Null and unknown requests are consumed and change nothing.
    TGuiUserMessage none(nullptr, UserEntityStats, nullptr);
    EXPECT_FALSE(HandleUIStateMessage(&none));
    mController.PostEntityStatsRequest(effect, true, true);
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState());

    mController.PostEntityStatsRequest(item, true, false);
    EXPECT_EQ(mController.GetUIState(-1), &statsState);
    EXPECT_EQ(mController.GetUIState(-1)->GetStateID(), StrToID("EntityStats"));
    EXPECT_EQ(statsState.GetEntity(), item);
    EXPECT_EQ(statsState.GetFlags(), 1u) << "followed, no panels";
    const int32_t shown = item->GetRefCount();
    statsState.SetEntity(item, false);
    EXPECT_EQ(item->GetRefCount(), shown) << "the same entity again keeps the count";
    // A second request closes the screen, whatever entity it names.
    auto* other = new TEntity(TVector3(0, 0, 0), kIdentityOrientation, &itemKind, NewEntityID());
    mController.PostEntityStatsRequest(other, false, true);
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState());
    EXPECT_EQ(statsState.GetEntity(), nullptr);
    EXPECT_EQ(item->GetRefCount(), shown - 1) << "let go on leaving";
    item->Release();
    other->Release();
    effect->Release();

    TGuiUserMessage unknown(nullptr, 99, nullptr);
    EXPECT_TRUE(HandleUIStateMessage(&unknown));
    TGuiMessage notUser(4, nullptr);
    EXPECT_TRUE(HandleUIStateMessage(&notUser));
}

// --- Mouse buttons ---

TEST_F(GameGuiControllerTest, ClickThenDoubleClickWithinAQuarterSecondOfGameTime) {
    mController.PushUIState(&state, -1);
    mLog.clear();
    Click();
    mTime.Step(0.1);
    Click();
    EXPECT_EQ(mLog, (TLog{"execute click", "execute double"}));

    // A later click stands alone; a paused game clock holds the window open.
    mTime.Step(0.3);
    mLog.clear();
    MouseFrame(false);
    Click();
    EXPECT_EQ(mLog, TLog{"execute click"});
    GetGameTimer().GamePause();
    mTime.Step(1.0);
    Click();
    GetGameTimer().GameUnpause();
    EXPECT_EQ(mLog, (TLog{"execute click", "execute double"}));
}

TEST_F(GameGuiControllerTest, AMoveBeyondTheDragDistanceIsADragNotAClick) {
    mController.PushUIState(&state, -1);
    mLog.clear();
    // Within 0.025 device units: a click.
    MouseFrame(true, TVector2(0.5f, 0.5f));
    MouseFrame(true, TVector2(0.52f, 0.5f));
    MouseFrame(false, TVector2(0.52f, 0.5f));
    EXPECT_EQ(mLog, TLog{"execute click"});

    mTime.Step(1.0);
    mLog.clear();
    MouseFrame(true, TVector2(0.5f, 0.5f));
    MouseFrame(true, TVector2(0.53f, 0.5f));
    EXPECT_TRUE(mController.GetTracker(0).IsDragging());
    MouseFrame(true, TVector2(0.6f, 0.5f));
    MouseFrame(false, TVector2(0.6f, 0.5f));
    EXPECT_EQ(mLog, (TLog{"begin drag", "execute drag"}));
    EXPECT_FALSE(mController.GetTracker(0).IsDragging());

    // A disabled drag action is neither begun nor run.
    state.mDragEnabled = false;
    mTime.Step(1.0);
    mLog.clear();
    MouseFrame(true, TVector2(0.5f, 0.5f));
    MouseFrame(true, TVector2(0.6f, 0.5f));
    MouseFrame(false, TVector2(0.6f, 0.5f));
    EXPECT_TRUE(mLog.empty());
}

TEST_F(GameGuiControllerTest, ALockedInputNeitherClicksNorTurnsTheWheel) {
    mController.PushUIState(&state, -1);
    mLog.clear();
    mController.SetInputEnabled(false);
    mController.SetInputEnabled(false);
    mController.SetInputEnabled(true);
    EXPECT_FALSE(mController.IsInputEnabled());
    Click();
    MouseFrame(false, TVector2(0.5f, 0.5f), 120);
    EXPECT_TRUE(mLog.empty());
    EXPECT_EQ(mController.GetInputFlags() & TWorldGuiController::InputWheelUp, 0u);
    EXPECT_FALSE(mController.GetTracker(0).IsPressed());

    mController.SetInputEnabled(true);
    mController.SetInputEnabled(true); // no lock held: nothing changes
    EXPECT_EQ(mController.GetInputLockCount(), 0);
    EXPECT_TRUE(mController.IsInputEnabled());
    MouseFrame(false, TVector2(0.5f, 0.5f), -120);
    EXPECT_NE(mController.GetInputFlags() & TWorldGuiController::InputWheelDown, 0u);
    Click();
    EXPECT_EQ(mLog, TLog{"execute click"});
    mController.SetFrontEndMode(true);
    EXPECT_FALSE(mController.IsInputEnabled());
}

TEST_F(GameGuiControllerTest, ControlFilterWalksThroughParents) {
    TControl panel, button, other;
    button.SetParent(&panel);
    struct TCase {
        const char* what;
        std::vector<TControl*> allowed, blocked;
        TControl* asked;
        bool expected;
    };
    const TCase cases[] = {
        {"no filter", {}, {}, &button, true},
        {"parent allowed", {&panel}, {}, &button, true},
        {"another allowed", {&other}, {}, &button, false},
        {"parent blocked", {}, {&panel}, &button, false},
        {"allowed and blocked", {&button}, {&panel}, &button, false},
    };
    for (const TCase& test : cases) {
        mController.ClearControlFilters();
        for (TControl* control : test.allowed) mController.SetControlAllowed(control, true);
        for (TControl* control : test.blocked) mController.SetControlBlocked(control, true);
        EXPECT_EQ(mController.IsControlAllowed(test.asked), test.expected) << test.what;
    }
    // Allowing a blocked control unblocks it.
    mController.ClearControlFilters();
    mController.SetControlBlocked(&button, true);
    mController.SetControlAllowed(&button, true);
    EXPECT_TRUE(mController.IsControlAllowed(&button));
    mController.SetFrontEndMode(true);
    mController.SetControlAllowed(&button, false);
    EXPECT_TRUE(mController.IsControlAllowed(&other)) << "the front end is never filtered";
    mController.ClearControlFilters();
}

// While a voice-over plays a click on a control of the allowed list is
// refused, one inside the leave-tutorial box passes; the scripts' tutorial
// box takes clicks only while no voice-over plays.
TEST_F(GameGuiControllerTest, AVoiceOverRefusesClicksButOnTheTutorialsOwnBoxes) {
    TRecordingSound sound;
    SetGameAudioSound(&sound);
    const TVector2 scale = *mController.GetControlScale();
    auto place = [&](TControl* control, float x) {
        control->SetSize(TVector2(100.0f, 100.0f));
        control->SetControlTrans(TVector2(x, 100.0f), true);
    };
    // A press on the control at GUI x: true when the click got through.
    auto passes = [&](float x) {
        TVector2 at((x + 50.0f) * scale.x / 1000.0f, 150.0f * scale.y / 1000.0f);
        mMouse.ScriptButton(0, true);
        mMouse.Poll();
        TMouseState& state = mController.GetMouseState();
        state.StartFrame(&mMouse);
        TGuiController::ConvertDevicePosToScreen(&at);
        state.SetPosition(at);
        mController.ProcessGuiMouse();
        const bool passed = state.GetFlags() != 0;
        state.EndFrame();
        MouseFrame(false, TVector2((x + 50.0f) * scale.x / 1000.0f, 150.0f * scale.y / 1000.0f));
        return passed;
    };
    TDialog panel;
    panel.Initialize(&mController, &mController, "Panel", true);
    place(&panel, 0.0f);
    mController.SetControlAllowed(&panel, true);
    mController.AskLeaveTutorial();
    TControl* question = mController.GetTutorialMessageBox();
    ASSERT_NE(question, nullptr);
    place(question, 200.0f);
    ShowTutorialBox(TResource::StrToID("TUT_HELLO"), 0, 0, 0, 0, 1);
    ASSERT_NE(GetTutorialBox(), nullptr);
    place(GetTutorialBox(), 400.0f);

    GetGameAudio().PlaySpeech(TResource::StrToID("Tutorial"), TResource::StrToID("Hello"));
    ASSERT_TRUE(GetGameAudio().IsSpeechPlaying());
    EXPECT_FALSE(passes(0.0f)) << "an allowed control";
    EXPECT_TRUE(passes(200.0f)) << "the leave-tutorial box";
    EXPECT_FALSE(passes(400.0f)) << "the tutorial box while a voice-over plays";
    sound.End(GetGameAudio().GetSpeechTag());
    ASSERT_FALSE(GetGameAudio().IsSpeechPlaying());
    EXPECT_TRUE(passes(400.0f)) << "the tutorial box";
    EXPECT_TRUE(passes(0.0f)) << "an allowed control";

    CloseTutorialBox();
    mController.RemoveControl(&panel);
    mController.CloseInterface(true);
    GetGameTimer().PlayerUnpause();
    mController.SetShortcutsEnabled(true);
    GetGameAudio().Close();
    SetGameAudioSound(nullptr);
}

// A dialog's control is found among the controller's own dialogs first and
// then among the default panes, which the controller makes when it opens.
TEST_F(GameGuiControllerTest, FindControlLooksInTheDefaultPanesAfterTheOpenDialogs) {
    TControl* panes = mController.GetDefaultPanes();
    ASSERT_NE(panes, nullptr);
    EXPECT_EQ(std::string(panes->GetControlName().GetData()), "m_defaultPanes");
    TDialog top, pane, other;
    TControl topGo, paneGo, paneOnly;
    top.Initialize(&mController, &mController, "Pane", true);
    topGo.Initialize(&top, &mController, "Go", true);
    pane.Initialize(panes, &mController, "Pane", true);
    paneGo.Initialize(&pane, &mController, "Go", true);
    paneOnly.Initialize(&pane, &mController, "Only", true);
    other.Initialize(panes, &mController, "Other", true);
    const uint32_t paneID = TResource::StrToID("Pane");
    EXPECT_EQ(mController.FindControl(paneID, TResource::StrToID("Go")), &topGo) << "an open dialog comes first";
    EXPECT_EQ(mController.FindControl(paneID, TResource::StrToID("Only")), &paneOnly);
    EXPECT_EQ(mController.FindControl(TResource::StrToID("Other"), TResource::StrToID("Go")), nullptr);
    EXPECT_EQ(mController.FindControl(TResource::StrToID("Missing"), TResource::StrToID("Go")), nullptr);
    mController.RemoveControl(&top);
    EXPECT_EQ(mController.FindControl(paneID, TResource::StrToID("Go")), &paneGo);
    panes->RemoveControl(&pane);
    panes->RemoveControl(&other);
}

// --- Keyboard ---

TEST_F(GameGuiControllerTest, EscapeGoesBackOncePerPress) {
    mController.PushUIState(&a, -1);
    mController.PushUIState(&b, -1);
    mKeyboard.KeyDown(KEY_ESCAPE);
    mController.ProcessGuiKeyboard();
    mController.ProcessGuiKeyboard(); // still held: no second press
    EXPECT_EQ(mController.GetUIState(-1), &a);
    EXPECT_EQ(mController.GetTopUIStateIndex(), 0);

    // With shortcuts off Escape does nothing.
    mController.PushUIState(&b, -1);
    mKeyboard.KeyUp(KEY_ESCAPE);
    mController.ProcessGuiKeyboard();
    mController.SetShortcutsEnabled(false);
    mKeyboard.KeyDown(KEY_ESCAPE);
    mController.ProcessGuiKeyboard();
    EXPECT_EQ(mController.GetUIState(-1), &b);
}

static int g_ShortcutRuns = 0;

TEST_F(GameGuiControllerTest, HeldCameraShortcutsRequestCameraMovesAndShortcutsRun) {
    SetShortcutKeyboardBuffer(&mBuffer);
    RegisterPolledShortcuts();
    GetShortcutManager().AddCallbackShortcut(
        "Count", "Game", [] { ++g_ShortcutRuns; }, TKeyCombination(30, 0, 0, 0));
    g_ShortcutRuns = 0;
    mController.PushUIState(&state, -1);
    // Shift with the up and left arrows: zoom in and look left, not move.
    mKeyboard.KeyDown(KEY_LSHIFT);
    mKeyboard.KeyDown(KEY_UP);
    mKeyboard.KeyDown(KEY_LEFT);
    mBuffer.SetModifierState();
    mController.ProcessGuiKeyboard();
    EXPECT_EQ(mController.GetInputFlags(),
              uint32_t(TWorldGuiController::InputWheelUp | TWorldGuiController::InputLookLeft));
    mKeyboard.KeyUp(KEY_LSHIFT);
    mKeyboard.KeyDown(30);
    mController.ProcessGuiKeyboard();
    EXPECT_EQ(g_ShortcutRuns, 1);

    // Locked input requests no camera move and runs no shortcut; the
    // camera of a shown world took the last requests.
    GetWorldGrid().CreateGrid(4, 4);
    mController.Update();
    GetWorldGrid().Reset();
    mController.SetInputEnabled(false);
    mKeyboard.TypeKey(30);
    mController.ProcessGuiKeyboard();
    EXPECT_EQ(mController.GetInputFlags(), 0u);
    EXPECT_EQ(g_ShortcutRuns, 1);
    mController.SetInputEnabled(true);
    DestroyShortcutManager();
    SetShortcutKeyboardBuffer(nullptr);
}

std::string g_TypedArguments;

// The console the controller opens is typed into through the key pass: its
// shortcut shows it with the key focus on its field, typed characters land
// there and Return runs the line as a command.
TEST_F(GameGuiControllerTest, TheConsoleOpensOnItsShortcutAndRunsATypedCommand) {
    TFont* font = new TFont;
    font->SetMetrics(10, 12, 0);
    for (char16_t c = u'!'; c <= u'~'; ++c) font->SetLetter(c, 10, TRectangle(0, 1, 0, 1));
    font->SetLetter(u' ', 5, TRectangle::Null);
    TFont::RegisterFont(GetDefaultFontName().GetData(), font);
    font->ReleaseRef();
    // Built afresh by the opening, now that the default font exists.
    mController.Close();
    DestroyConsole();
    mController.Open();
    mController.PopToUIState(nullptr);
    SetShortcutKeyboardBuffer(&mBuffer);
    RegisterPolledShortcuts();
    TGameCommand command("ZqTypedCmd", "", [](const TCCmd::TText& arguments) {
        g_TypedArguments = arguments.GetData() ? arguments.GetData() : "";
    });
    g_TypedArguments.clear();

    constexpr TKey grave = 41;
    mKeyboard.KeyDown(grave);
    mKeyboard.Poll(); // the frame's device poll, which the shortcut reads
    mController.ProcessGuiKeyboard();
    mKeyboard.KeyUp(grave);
    mKeyboard.Poll();
    TGameConsole* console = GetConsole();
    ASSERT_NE(console, nullptr);
    ASSERT_FALSE(console->IsHidden());
    ASSERT_EQ(mController.GetKeyboardFocus(), &console->GetInputField());

    TWindowSystem& windows = GetWindowSystem();
    for (char c : std::string("ZqTypedCmd 12 b")) windows.HandleWindowsMessage(nullptr, WM_CHAR, c, 0);
    mController.ProcessGuiKeyboard();
    mKeyboard.KeyDown(TConsole::KeyReturn);
    mKeyboard.KeyUp(TConsole::KeyReturn);
    mController.ProcessGuiKeyboard();
    EXPECT_EQ(g_TypedArguments, "12 b");
    EXPECT_EQ(console->GetInputField().GetTextBufferLength(), 0);

    // The font goes with the console that holds it.
    DestroyConsole();
    TFont::UnregisterAll();
    DestroyShortcutManager();
    SetShortcutKeyboardBuffer(nullptr);
}

TEST_F(GameGuiControllerTest, MiddleButtonDragsTheCameraByDefault) {
    mController.PushUIState(&GetDefaultUIState(), -1);
    mMouse.ScriptButton(2, true);
    MouseFrame(false, TVector2(0.5f, 0.5f));
    MouseFrame(false, TVector2(0.7f, 0.5f));
    ASSERT_TRUE(mController.GetTracker(2).IsDragging());
    EXPECT_EQ(mController.GetTracker(2).GetDragAction(), &GetCameraDragAction());
    mController.Update();
    EXPECT_NE(mController.GetInputFlags() & TWorldGuiController::InputCameraDrag, 0u);
    mMouse.ScriptButton(2, false);
    MouseFrame(false, TVector2(0.7f, 0.5f));
    EXPECT_FALSE(mController.GetTracker(2).IsDragging());
}

// --- Drawing and ending ---

class TLoggingControl : public TControl {
public:
    TLoggingControl(TLog* log, const char* name) : mLog(log), mName(name) {}
    void Render(const TLightingBase*) override { mLog->push_back(mName); }

private:
    TLog* mLog;
    const char* mName;
};

TEST_F(GameGuiControllerTest, ModalControlsDrawAboveOthersAndStayOnTopControlsAboveAll) {
    TLoggingControl top(&mLog, "top"), modal(&mLog, "modal"), plain(&mLog, "plain"), hidden(&mLog, "hidden");
    top.SetFlag(TWorldGuiController::FlagStaysOnTop, true);
    hidden.SetFlag(TWorldGuiController::FlagStaysOnTop, true);
    TControl* controls[] = {&top, &modal, &hidden, &plain};
    for (TControl* control : controls) mController.AddControl(control);
    hidden.SetVisible(false);
    mController.ClaimModalFocus(&modal);
    mController.RenderChildren();
    EXPECT_EQ(mLog, (TLog{"plain", "modal", "top"}));
    mController.ReleaseModalFocus(&modal);
    for (TControl* control : controls) mController.RemoveControl(control);
}

TEST_F(GameGuiControllerTest, EndingAGameAsksForTheFrontEndAtTheNextTick) {
    TGameConfig* config = new TGameConfig(TString("absent.cfg"), TString(""));
    SetGameConfig(config);
    config->StartLevel = "Island";
    mController.EndGame(false);
    EXPECT_EQ(config->StartLevel, TString(""));
    EXPECT_EQ(config->RequestedState, 1);
    EXPECT_TRUE(config->StatePending);
    ReleaseGameConfig();
}

// --- The frame ---

TEST(GameGuiControllerArrayTest, TheFrontEndBuildsOneGameControllerAndFeedsItEveryFrame) {
    CreateGameGuiControllers();
    TWorldGuiController* controller = GetGameGuiController();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(GetGuiControllerArray(), nullptr);
    EXPECT_EQ(GetGuiControllerArray()->GetCurrentGC(), controller);
    controller->PushUIState(&GetDefaultUIState(), -1);
    GetGuiControllerArray()->ProcessGui();
    EXPECT_TRUE(controller->IsDefaultStateOnTop());
    DestroyGameGuiControllers();
    EXPECT_EQ(GetGameGuiController(), nullptr);
    EXPECT_EQ(GetGuiControllerArray(), nullptr);
}

} // namespace

namespace {

TEST_F(GameGuiControllerTest, AWheelTurnReachesTheCameraOfAShownWorldOnce) {
    ReleaseWorldGrid();
    TGameCamera& camera = mController.GetCamera();
    EXPECT_EQ(&GetGameCamera(), &camera) << "the controller owns the game camera";
    camera.SetBounds(TVector3(-50.0f, -50.0f, 7.0f), TVector3(50.0f, 50.0f, 25.0f));
    camera.SetView(TVector3(0.0f, -20.0f, 20.0f), TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    auto frame = [this] {
        mTime.Step(0.1);
        GetRealTimeTimer().Update();
        mController.Update();
    };
    frame();

    // No world shown: the request waits.
    MouseFrame(false, TVector2(0.5f, 0.5f), 120);
    frame();
    EXPECT_EQ(mController.GetInputFlags(), uint32_t(TWorldGuiController::InputWheelUp));
    EXPECT_FLOAT_EQ(camera.GetFrom().z, 20.0f);

    GetWorldGrid().CreateGrid(4, 4);
    frame();
    EXPECT_EQ(mController.GetInputFlags(), 0u) << "read and cleared";
    const float zoomed = camera.GetFrom().z;
    EXPECT_LT(zoomed, 20.0f);
    frame();
    EXPECT_FLOAT_EQ(camera.GetFrom().z, zoomed) << "one turn, one step";

    // A closed interface stops the camera; the end of a game clears the views.
    camera.StoreUserView(2);
    camera.FocusOnPoint(TVector3(10.0f, 10.0f, 0.0f));
    mController.CloseInterface(false);
    EXPECT_EQ(camera.GetMode(), TGameCamera::ModeFree);
    EXPECT_EQ(camera.GetUserView(2)->mKind, TCameraView::View);
    mController.CloseInterface(true);
    EXPECT_EQ(camera.GetUserView(2)->mKind, TCameraView::Empty);
    ReleaseWorldGrid();
}

// An item list pane of ten items whose background the pointer can meet.
class TWheelPane : public TItemListPane {
public:
    int GetItemCount() override { return 10; }
    void SetupItem(int, TItemButton*) override {}
    void ItemClicked(int, TItemButton*) override {}
    TSimpleIcon& Background() { return mFakeBackground; }
};

// The pointer over the open item list pane makes it the wheel's target: a
// turn scrolls the list and the camera does not zoom. Off the pane the
// wheel zooms the camera again. So it is also once the research screen,
// which takes the wheel while it shows, was shown and hidden.
TEST_F(GameGuiControllerTest, TheWheelOverTheItemListScrollsItAndLeavesTheCameraAlone) {
    for (bool researchShown : {false, true}) {
        SCOPED_TRACE(researchShown ? "after the research screen" : "alone");
        ResearchDialog research;
        research.Initialize(&mController, &mController, TControl::TText("m_pResearchDialog"), true);
        if (researchShown) {
            research.SetHidden(false);
            ASSERT_EQ(mController.GetScrollFocus(), &research);
        }
        research.SetHidden(true);
        WheelOverTheItemList();
        mController.RemoveControl(&research);
    }
}

void GameGuiControllerTest::WheelOverTheItemList() {
    TGameCamera& camera = mController.GetCamera();
    camera.SetBounds(TVector3(-50.0f, -50.0f, 7.0f), TVector3(50.0f, 50.0f, 25.0f));
    camera.SetView(TVector3(0.0f, -20.0f, 20.0f), TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    GetWorldGrid().CreateGrid(4, 4);
    TWheelPane pane;
    pane.Initialize(&mController, &mController, TControl::TText("ItemListPane"), true);
    pane.SetHidden(false);
    // Its background picture, which the pointer meets.
    TTexture* picture = new TTexture(4, 4);
    pane.Background().SetTexture(picture);
    picture->ReleaseRef();
    pane.Background().GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), TVector2(200.0f, 400.0f));
    pane.SetControlTrans(TVector2(100.0f, 100.0f), true);
    auto frame = [this] {
        mTime.Step(0.1);
        GetRealTimeTimer().Update();
        mController.Update();
    };
    frame();
    const float height = camera.GetFrom().z;
    const TVector2 over(0.2f, 0.3f), off(0.8f, 0.8f);

    MouseFrame(false, over);
    EXPECT_EQ(mController.GetScrollFocus(), &pane) << "the pointer entered it";
    MouseFrame(false, over, -120);
    frame();
    EXPECT_EQ(pane.GetOffset(), 1) << "a turn down: one item on";
    EXPECT_FLOAT_EQ(camera.GetFrom().z, height) << "the camera did not zoom";
    MouseFrame(false, over, 240);
    EXPECT_EQ(pane.GetOffset(), 0) << "two notches up, held at the first item";

    MouseFrame(false, off);
    EXPECT_EQ(mController.GetScrollFocus(), nullptr) << "the pointer left it";
    MouseFrame(false, off, 120);
    frame();
    EXPECT_EQ(pane.GetOffset(), 0);
    EXPECT_LT(camera.GetFrom().z, height) << "the wheel is the camera's again";

    MouseFrame(false, over);
    EXPECT_EQ(mController.GetScrollFocus(), &pane);
    pane.SetHidden(true);
    EXPECT_EQ(mController.GetScrollFocus(), nullptr) << "a hidden pane lets the wheel go";
    mController.RemoveControl(&pane);
    ReleaseWorldGrid();
}

// A stats screen asks the camera to follow its entity. Opened while the
// camera flies, the camera holds the entity but does not follow it; closing
// the screen lets it go all the same, or a minion that walks off the island
// stays alive, in the minion table the order groups are numbered from, for
// as long as the camera holds it.
TEST_F(GameGuiControllerTest, AStatsScreenOpenedDuringAFlightLetsItsEntityGoWhenItCloses) {
    TGameCamera& camera = mController.GetCamera();
    camera.SetBounds(TVector3(-50.0f, -50.0f, 7.0f), TVector3(50.0f, 50.0f, 25.0f));
    camera.SetView(TVector3(0.0f, -20.0f, 20.0f), TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    GetWorldGrid().CreateGrid(4, 4);
    auto frame = [this] {
        mTime.Step(0.01);
        GetRealTimeTimer().Update();
        mController.Update();
    };
    mController.PushUIState(&GetDefaultUIState(), -1);
    TKindDescription kind(ET_Item);
    auto* item = new TEntity(TVector3(4.0f, 4.0f, 0.0f), kIdentityOrientation, &kind, NewEntityID());
    const int32_t held = item->GetRefCount();

    camera.FocusOnPoint(TVector3(40.0f, 40.0f, 0.0f));
    mController.PostEntityStatsRequest(item, true, false);
    frame();
    ASSERT_EQ(camera.GetMode(), TGameCamera::ModeFly) << "the follow came during the flight";
    EXPECT_EQ(camera.GetFollowedEntity(), item);
    mController.PopUIState();
    frame();
    EXPECT_EQ(camera.GetFollowedEntity(), nullptr);
    EXPECT_EQ(item->GetRefCount(), held) << "neither the screen nor the camera holds it";
    EXPECT_EQ(camera.GetMode(), TGameCamera::ModeFly) << "the flight goes on";
    item->Release();
    camera.Stop();
    GetWorldGrid().Reset();
}

TEST_F(GameGuiControllerTest, TheLevelDefaultViewFliesToTheOriginWithoutAnAvatar) {
    TGameCamera& camera = mController.GetCamera();
    camera.SetBounds(TVector3(-50.0f, -50.0f, 7.0f), TVector3(50.0f, 50.0f, 25.0f));
    mController.ResetCamera();
    EXPECT_EQ(camera.GetMode(), TGameCamera::ModeFly);
    EXPECT_FLOAT_EQ(camera.GetFrom().y, -12.0f);
    TVector3 from, to;
    camera.GetFlyDestination(from, to);
    const float t = -from.z / (to.z - from.z);
    EXPECT_NEAR(from.x + (to.x - from.x) * t, 0.0f, 1e-4f);
    EXPECT_NEAR(from.y + (to.y - from.y) * t, 0.0f, 1e-4f);
    camera.Stop();
}

TEST_F(GameGuiControllerTest, MousePositionAndMouseStateFlags) {
    mController.SetMousePosition(TVector2(0.25f, 0.75f));
    EXPECT_FLOAT_EQ(mController.GetMouseState().GetPosition().x, 250.0f);
    EXPECT_FLOAT_EQ(mController.GetMouseState().GetPosition().y, 750.0f);
    mController.GetMouseState().SetFlags(0x1);
    mController.SetMouseStateFlag(0x40);
    EXPECT_EQ(mController.GetMouseState().GetFlags(), 0x41u);
    mController.ClearMouseStateFlag(0x1);
    EXPECT_EQ(mController.GetMouseState().GetFlags(), 0x40u);
}

TEST_F(GameGuiControllerTest, TheScriptedCursorIsTheMouseWhileActiveAndTakingOverLocksInput) {
    // The cursor finds its control by the dialog's name and its own.
    TDialog demo;
    TControl button;
    demo.Initialize(&mController, &mController, "Demo", true);
    button.Initialize(&demo, &mController, "Button", true);
    button.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(40, 20));
    button.SetControlTrans(TVector2(680, 290), false);
    button.SetFlag(TGuiElement::FlagEnabled, true);
    demo.UpdateControlTrans(true);
    const TVector2 bl = button.GetWorldClipRegion()->GetBL(), tr = button.GetWorldClipRegion()->GetTR();
    const TVector2 centre((bl.x + tr.x) * 0.5f, (bl.y + tr.y) * 0.5f);

    MouseFrame(false, TVector2(0.5f, 0.5f));
    TTutorialCursor& cursor = GetTutorialCursor();
    cursor.SetActive(mController, true);
    EXPECT_FALSE(mController.IsInputEnabled()) << "taking over locks the player's input";
    cursor.MoveTo(new TTutorialControlTarget(TResource::StrToID("Demo"), TResource::StrToID("Button")));
    int frames = 0;
    for (; frames < 60 && cursor.IsBusy(); ++frames) {
        MouseFrame(false, TVector2(0.1f, 0.9f)); // the player's mouse is ignored
        EXPECT_EQ(mController.GetMouseState().GetPosition().x, mController.mCursorPosition.x);
    }
    EXPECT_GT(frames, 2) << "the cursor travels over several frames (the GUI is not idle)";
    EXPECT_FALSE(cursor.IsBusy()) << "arrived: idle";
    EXPECT_FLOAT_EQ(mController.GetMouseState().GetPosition().x, centre.x);
    EXPECT_FLOAT_EQ(mController.GetMouseState().GetPosition().y, centre.y);

    // The end of a game resets it and frees the input.
    mController.RemoveControl(&demo);
    mController.CloseInterface(true);
    EXPECT_FALSE(cursor.IsActive());
    EXPECT_TRUE(mController.IsInputEnabled());
}

// A controller that goes while the scripted cursor stands in for its mouse
// takes the cursor with it: the next one reads the player's mouse.
TEST_F(GameGuiControllerTest, TheScriptedCursorStopsWithItsController) {
    {
        TGameGuiController level;
        SetGameGuiController(&level);
        GetTutorialCursor().SetActive(level, true);
        ASSERT_TRUE(GetTutorialCursor().IsActive());
    }
    EXPECT_FALSE(GetTutorialCursor().IsActive());
    SetGameGuiController(&mController);
    EXPECT_TRUE(mController.IsInputEnabled());
}

// --- Tooltips ---

// The tooltip takes the text of the nearest control up from the one under
// the pointer that has one, stands 40 units right of the pointer, stays
// while the pointer rests on what owns it and goes on a click.
TEST_F(GameGuiControllerTest, TheTooltipOfThePanelUnderThePointerShowsBesideItAndAClickHidesIt) {
    TFloatingText* tip = GetFloatingControls().ToolTip;
    ASSERT_NE(tip, nullptr);
    auto* strings = new TStringTable;
    strings->Insert(TResource::StrToID("TT_PANEL"), TString("What the panel does"));
    SetStringTable(strings);
    TDialog panel;
    TStatic label;
    panel.Initialize(&mController, &mController, "Panel", true);
    label.Initialize(&panel, &mController, "Label", true);
    panel.SetSize(TVector2(300.0f, 200.0f));
    panel.SetControlTrans(TVector2(100.0f, 100.0f), true);
    label.SetCaption(TString("Go"));
    label.SetSize(TVector2(100.0f, 100.0f));
    label.SetControlTrans(TVector2(10.0f, 10.0f), true);
    panel.SetToolTip(TString("TT_PANEL"));
    const TVector2 scale = *mController.GetControlScale();
    const TVector2 onLabel(150.0f * scale.x / 1000.0f, 150.0f * scale.y / 1000.0f);
    MouseFrame(false, onLabel);
    ASSERT_EQ(mController.GetLastGuiControlUnderMouse(), &label);

    mController.ShowToolTip();
    ASSERT_TRUE(mController.IsToolTipShowing());
    EXPECT_STREQ(tip->GetTitleControl()->GetString().GetData(), "What the panel does");
    EXPECT_EQ(mController.GetToolTipOwner(), &panel) << "the label has none of its own";
    // Beside the pointer in GUI units, whatever the screen's size.
    const TVector2 at = PlaceToolTip(TVector2(150.0f, 150.0f), tip->GetSize(), mController.GetSize());
    EXPECT_NEAR(tip->GetControlTrans2D().x, std::floor(at.x), 0.01f);
    EXPECT_NEAR(tip->GetControlTrans2D().y, std::floor(at.y), 0.01f);
    TVector2 onTip = tip->GetControlTrans2D();
    EXPECT_EQ(tip->GetPointOver(onTip), nullptr) << "the tooltip never takes the pointer";
    MouseFrame(false, onLabel);
    EXPECT_TRUE(mController.IsToolTipShowing()) << "resting on a part of the panel";
    MouseFrame(true, onLabel);
    EXPECT_FALSE(mController.IsToolTipShowing());
    MouseFrame(false, onLabel);

    // A modal control elsewhere keeps the tooltip away.
    TControl modal;
    mController.AddControl(&modal);
    mController.ClaimModalFocus(&modal);
    mController.ShowToolTip();
    EXPECT_FALSE(mController.IsToolTipShowing());
    mController.ReleaseModalFocus(&modal);
    mController.RemoveControl(&modal);
    mController.RemoveControl(&panel);
    SetStringTable(nullptr);
}

// Where the tooltip stands: right of the pointer, else left of it near the
// right edge; moved up near the bottom.
TEST(ToolTipPlacement, ItStaysInsideItsParent) {
    const TVector2 size(200.0f, 50.0f), parent(1024.0f, 768.0f);
    const struct {
        TVector2 mouse, expected;
    } cases[] = {
        {{100.0f, 100.0f}, {140.0f, 100.0f}},
        {{900.0f, 100.0f}, {692.0f, 100.0f}},
        {{100.0f, 740.0f}, {140.0f, 718.0f}},
    };
    for (const auto& c : cases) {
        const TVector2 at = PlaceToolTip(c.mouse, size, parent);
        EXPECT_FLOAT_EQ(at.x, c.expected.x) << c.mouse.x;
        EXPECT_FLOAT_EQ(at.y, c.expected.y) << c.mouse.y;
    }
}

} // namespace
