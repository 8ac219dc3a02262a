// The in-game screens as modes: each is toggled above "Default" by its
// request, shows its dialog, pauses the game or not, posts its event; the
// shortcuts ask as the bar's buttons do; research goes to a card and back;
// the information screen keeps its page while covered.
#include "DravexGame/GUI/Dialogs/EmpireStatsDialog.h"
#include "DravexGame/GUI/Dialogs/InformationDialogs.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/GUI/Dialogs/ObjectivesDialog.h"
#include "DravexGame/GUI/Dialogs/ResearchDialog.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/GameShortcuts.h"
#include "DravexGame/GUI/ScreenStates.h"
#include "DravexGame/GUI/ShortcutManager.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/StringTable.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "PlayerTestSupport.h"
#include "TarnBase/Files/XMLFile.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using enttest::TPlayerFixture;
// Event names as TakeEvents() hands them back. Comparing two logs checks order as well as content,
// and an empty log expects that nothing was posted.
typedef std::vector<std::string> TLog;

// Each test drives its own controller, whose stack starts as the main menu with Default on top.
// Requests go in through Send() or RunShortcut(), and the effects are read straight back from the
// stack, the dialogs' slide states, the game timer and the event log. The screen states come from
// global getters and not from the fixture, so a test has to reach them through the controller's
// stack.
class ScreenStateTest : public TPlayerFixture {
protected:
    // The order matters: the controller is opened and made the global one before the local player
    // and the in-game interface are created, and the two states are pushed once that interface
    // exists.
    void SetUp() override {
        TPlayerFixture::SetUp();
        SetStringTable(new TStringTable);
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        mController.Open();
        mController.SetFrontEndMode(false);
        SetGameGuiController(&mController);
        MakeLocalPlayer();
        mController.CreateInGameInterface();
        // The main menu lies at the bottom and Default above it, so a screen opened by a request
        // is expected at the top with Default directly below.
        mController.PushUIState(&GetMainMenuUIState(), -1);
        mController.PushUIState(&GetDefaultUIState(), -1);
        // Drops whatever the setup itself posted, so that the first log a test compares holds only
        // the events of its own requests.
        TakeEvents();
    }
    // Undoes the setup from the inside out: the interface closes while the controller is still the
    // global one, and the base fixture goes last because the rest was built on it.
    void TearDown() override {
        mController.CloseInterface(true);
        mController.Close();
        // Set only by MountPage(), which also registered the factory, so both are undone together
        // and just for tests that mounted a page.
        if (mBank) {
            GetResourceManager().RemoveBank(mBank);
            GetResourceManager().UnregisterFactory(&TXMLFile::mFactory);
        }
        if (mShortcuts) {
            DestroyShortcutManager();
            ReleaseGameConfig();
        }
        SetGameGuiController(nullptr);
        ReleaseStringTable();
        ResetKeywordLine();
        TPlayerFixture::TearDown();
    }
    // The message lives on the stack and is processed before the call returns, so a test may check
    // the result on its next line without running a message loop.
    void Send(uint32_t userType, void* data = nullptr) {
        TGuiUserMessage message(nullptr, userType, data);
        mController.ProcessImmediateMessage(&message);
    }
    // The game's shortcuts, with their files in a folder of the test's own.
    void RegisterShortcuts() {
        // The config has to be in place before RegisterGameShortcuts() runs, since its resource
        // path is what leads to the scratch folder.
        auto* config = new TGameConfig(TString("absent.cfg"), TString(""));
        config->m_ResourcePath = (mRoot / "Resource").c_str();
        SetGameConfig(config);
        RegisterGameShortcuts();
        // Tells TearDown() that a shortcut manager and a game config exist and have to be
        // released.
        mShortcuts = true;
    }
    // The name must be a registered shortcut, as the lookup's result is used at once.
    // RegisterShortcuts() has to come first.
    void RunShortcut(const char* name) { GetShortcutManager().FindShortcut(name)->Execute(); }
    // Serves a folder on disk as a resource bank. The rule captures the whole file name, extension
    // included, as the tag: tree/page.xml becomes the resource "page.xml", which is the name the
    // test then asks for. The factory and both files are ready before the bank is added.
    void MountPage(const char* name, const std::string& text) {
        GetResourceManager().RegisterFactory(&TXMLFile::mFactory);
        mRoot.WriteFile("rules.rre", "PATHRULE \"./<*.xml>\" Tag=\"$1\" Type=\"TXMLFile\"\n");
        mRoot.WriteFile(std::string("tree/") + name, text);
        mBank = GetResourceManager().AddBank(0, TResource::TName((mRoot / "tree").c_str()),
                                             TResource::TName((mRoot / "rules.rre").c_str()), true, TResource::TName());
        ASSERT_NE(mBank, nullptr);
    }
    // Index -1 means the top of the stack, here as in PushUIState().
    TUIState* Top() { return mController.GetUIState(-1); }
    TUIState* Below() { return mController.GetUIState(mController.GetTopUIStateIndex() - 1); }

    TScratchDir mRoot;
    TResourceBank_I* mBank = nullptr;
    bool mShortcuts = false;
    TKeyboard mKeyboard;
    // Holds the keyboard's address, so mKeyboard must stay declared before it.
    TKeyboardBuffer mBuffer{&mKeyboard};
    TMouse mMouse;
    // Declared last and therefore destroyed first, while the mouse and the buffer it was
    // initialized with still exist.
    TGameGuiController mController;
};

TEST_F(ScreenStateTest, EachRequestTogglesItsScreenWithItsDialogPauseViewAndEvent) {
    // One row a screen. The dialog pointers are read when the table is built, which works because
    // SetUp() has already created the interface.
    const struct {
        const char* mName;
        uint32_t mUserType;
        TUIState* mState;
        SlidingDialog* mDialog;
        bool mPauses;
        bool mSaving;
        int mViewMode;
        TLog mEvents;
    } cases[] = {
        {"Research",
         UserResearch,
         &GetResearchUIState(),
         mController.GetResearchDialog(),
         false,
         false,
         TGameGuiController::ViewWorld,
         {"EVENT_RESEARCH_DIALOG"}},
        {"EmpireStats",
         UserEmpireStats,
         &GetEmpireStatsUIState(),
         mController.GetEmpireStatsDialog(),
         false,
         false,
         TGameGuiController::ViewWorld,
         {}},
        {"Info",
         UserInfo,
         &GetInfoUIState(),
         mController.GetObjectivesDialog(),
         true,
         false,
         TGameGuiController::ViewWorld,
         {}},
        {"MinionManagement",
         UserMinionManagement,
         &GetMinionManagementUIState(),
         mController.GetMinionManagementTitleDialog(),
         false,
         true,
         TGameGuiController::ViewMinionManagement,
         {"EVENT_MINIONMANAGEMENT"}},
    };
    // The rows share one controller, so each must end as it began: Default on top, game running,
    // world view. The Info row, for example, opens the objectives and pauses without an event, and
    // its second request closes them and resumes the game.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_NE(c.mDialog, nullptr);
        EXPECT_EQ(c.mState->GetStateID(), TResource::StrToID(c.mName));
        EXPECT_EQ(c.mState->AllowsSaving(), c.mSaving);
        Send(c.mUserType);
        EXPECT_EQ(Top(), c.mState);
        EXPECT_EQ(Below(), &GetDefaultUIState()) << "right above Default";
        EXPECT_EQ(c.mDialog->GetSlideState(), SlidingDialog::SlideOpening);
        EXPECT_EQ(GetGameTimer().IsGamePaused(), c.mPauses);
        EXPECT_EQ(mController.GetViewMode(), c.mViewMode);
        // The log is not read after the closing request, so an event posted by closing would turn
        // up in the next row's comparison.
        EXPECT_EQ(TakeEvents(), c.mEvents);
        Send(c.mUserType);
        EXPECT_EQ(Top(), &GetDefaultUIState()) << "the same request closes it";
        EXPECT_EQ(c.mDialog->GetSlideState(), SlidingDialog::SlideClosing);
        EXPECT_FALSE(GetGameTimer().IsGamePaused());
        EXPECT_EQ(mController.GetViewMode(), TGameGuiController::ViewWorld);
    }
    // One screen's request while another is up goes straight to it.
    Send(UserEmpireStats);
    // Default directly below research shows that the statistics screen was replaced and not merely
    // covered.
    Send(UserResearch);
    EXPECT_EQ(Top(), &GetResearchUIState());
    EXPECT_EQ(Below(), &GetDefaultUIState());
}

// The scripted input clicks a screen as a player's mouse could: while it
// slides in, and not while it slides away (the mouse passes through it).
TEST_F(ScreenStateTest, AScriptedClickReachesAnOpeningScreenAndPassesThroughAClosingOne) {
    EmpireStatsDialog* stats = mController.GetEmpireStatsDialog();
    Send(UserEmpireStats);
    ASSERT_EQ(stats->GetSlideState(), SlidingDialog::SlideOpening);
    EXPECT_TRUE(ClickShownControl("m_close"));
    EXPECT_EQ(Top(), &GetDefaultUIState()) << "its close button took the click";
    ASSERT_EQ(stats->GetSlideState(), SlidingDialog::SlideClosing);
    EXPECT_FALSE(ClickShownControl("m_close"));
    // A second control of the same dialog, to show that the whole dialog lets clicks through and
    // not just its close button.
    EXPECT_FALSE(ClickShownControl("m_graphTask[0]"));
    EXPECT_EQ(Top(), &GetDefaultUIState());
}

TEST_F(ScreenStateTest, ScreenShortcutsAskAsTheBarsButtonsDoWhileTheTutorialAllowsThem) {
    RegisterShortcuts();
    RunShortcut("SummonEmpireStatsDialog");
    EXPECT_EQ(Top(), &GetEmpireStatsUIState());
    RunShortcut("SummonEmpireStatsDialog");
    EXPECT_EQ(Top(), &GetDefaultUIState());
    RunShortcut("SummonObjectiveDialog");
    EXPECT_EQ(Top(), &GetInfoUIState());
    // Asked for while the information screen is up: the shortcut replaces it in one step, like a
    // direct request.
    RunShortcut("SummonMinionDialog");
    EXPECT_EQ(Top(), &GetMinionManagementUIState());
    RunShortcut("SummonMinionDialog");
    EXPECT_EQ(Top(), &GetDefaultUIState());
    RunShortcut("SummonResearchDialog");
    EXPECT_EQ(Top(), &GetDefaultUIState()) << "nothing to research";
    RunShortcut("SummonWorldMap");
    EXPECT_EQ(Top(), &GetDefaultUIState()) << "no world map registered";

    // A tutorial that lets only the minions button be used.
    TControl* minions = mController.GetMainInterfaceBar()->GetControlByName(TControl::TText("MinionsButton"));
    ASSERT_NE(minions, nullptr);
    // Allowing one control restricts the others: the statistics shortcut, which worked above, is
    // now refused, while the minions shortcut still opens its screen.
    mController.SetControlAllowed(minions, true);
    RunShortcut("SummonEmpireStatsDialog");
    EXPECT_EQ(Top(), &GetDefaultUIState());
    RunShortcut("SummonMinionDialog");
    EXPECT_EQ(Top(), &GetMinionManagementUIState());
    mController.SetControlAllowed(minions, false);
}

TEST_F(ScreenStateTest, ResearchGoesOnToACardAndBackAndTheCardLeavesWithTheScreen) {
    ResearchDialog* research = mController.GetResearchDialog();
    ResearchCardDialog* card = mController.GetResearchCardDialog();
    Send(UserResearch);
    // Within the research screen, user type 17 swaps the research dialog for the card and 3 swaps
    // it back. The state stack stays the same; only the two dialogs slide.
    Send(17, nullptr);
    EXPECT_EQ(Top(), &GetResearchUIState()) << "consumed by the screen";
    EXPECT_EQ(research->GetSlideState(), SlidingDialog::SlideClosing);
    EXPECT_EQ(card->GetSlideState(), SlidingDialog::SlideOpening);
    Send(3, nullptr);
    EXPECT_EQ(research->GetSlideState(), SlidingDialog::SlideOpening);
    EXPECT_EQ(card->GetSlideState(), SlidingDialog::SlideClosing);
    // Brings the card up again, so that closing the screen is tested with the card showing instead
    // of the research dialog.
    Send(17, nullptr);
    Send(UserResearch);
    EXPECT_EQ(Top(), &GetDefaultUIState());
    EXPECT_EQ(card->GetSlideState(), SlidingDialog::SlideClosing) << "the card goes with the screen";
    // Outside the research screen the card's user types are not the screen's.
    Send(UserEmpireStats);
    // The card is already closing here, so the check below would fail if the message slid it open
    // again.
    Send(17, nullptr);
    EXPECT_EQ(card->GetSlideState(), SlidingDialog::SlideClosing);
}

TEST_F(ScreenStateTest, TheInformationPageIsKeptWhileCoveredAndReleasedWhenTheScreenGoes) {
    MountPage("page.xml", "<page>\n<h1>Plans</h1>\nThe island comes first.<br/>\n</page>\n");
    TInfoUIState& info = GetInfoUIState();
    // The page is chosen before the state is pushed, and that choice makes the screen open the
    // messages dialog instead of the objectives.
    ASSERT_TRUE(info.SetInfoPage("page.xml"));
    mController.PushUIStateAbove(&info, &GetDefaultUIState());
    EXPECT_EQ(mController.GetMessagesDialog()->GetSlideState(), SlidingDialog::SlideOpening) << "the page";
    EXPECT_EQ(mController.GetObjectivesDialog()->GetSlideState(), SlidingDialog::SlideClosed);
    // Pushed on top without removing the information screen. The page has to survive both being
    // covered and being uncovered, and is released only when its own state is popped.
    mController.PushUIState(&GetResearchUIState(), -1);
    EXPECT_NE(info.GetPage(), nullptr) << "covered";
    mController.PopUIState();
    EXPECT_NE(info.GetPage(), nullptr);
    mController.PopUIState();
    EXPECT_EQ(info.GetPage(), nullptr) << "popped";

    // The bar's request always opens the objectives.
    ASSERT_TRUE(info.SetInfoPage("page.xml"));
    Send(UserInfo);
    EXPECT_EQ(Top(), &info);
    EXPECT_EQ(info.GetPage(), nullptr);
    EXPECT_EQ(mController.GetObjectivesDialog()->GetSlideState(), SlidingDialog::SlideOpening);
    EXPECT_FALSE(info.SetInfoPage("absent.xml"));
}

} // namespace
