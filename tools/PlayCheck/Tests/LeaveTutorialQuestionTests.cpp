// The leave-tutorial question keeps the shortcuts off while it is open,
// modal or not: the shortcuts invariant holds it to that and no more.
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/ShortcutManager.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/D3DApplication.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Platform/Win32/windows.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TestSupport/ScratchDir.h"
#include "tools/PlayCheck/Invariants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// Runs a real GUI controller against the game's global options, config, device and timer, which
// the fixture sets up and then puts back. The test asks the leave-tutorial question, takes its
// modal focus away, answers No and finally turns the shortcuts off by hand, checking the invariant
// after each step. The globals point at the fixture's own members, so the destructor has to detach
// them before those members are destroyed.
class LeaveTutorialQuestionTest : public testing::Test {
protected:
    LeaveTutorialQuestionTest() : mBuffer(&mKeyboard) {
        Win32FreezePerformanceCounter();
        std::filesystem::create_directories(mDir / "Resource");
        std::filesystem::create_directories(mDir / "DynamicResources/Config");
        TGameOptions::SetDirectory(mDir / "DynamicResources/Config");
        // Copied before the test can change the global options; the destructor writes this copy
        // back.
        mSavedOptions = GetGameOptions();
        TGameConfig* config = new TGameConfig(TString("absent.cfg"), TString(""));
        config->m_ResourcePath = (mDir / "Resource/").c_str();
        SetGameConfig(config);
        DXShell_CreateD3DApp();
        SetShortcutKeyboardBuffer(&mBuffer);
        SetGameGuiController(&mController);
        mController.Initialize(nullptr, nullptr, nullptr);
        mController.Open();
    }
    ~LeaveTutorialQuestionTest() override {
        mController.Close();
        // These two pointers lead to members that die once this body ends, so they are cleared
        // here.
        SetGameGuiController(nullptr);
        SetShortcutKeyboardBuffer(nullptr);
        DestroyShortcutManager();
        DXShell_DestroyD3DApp();
        ReleaseGameConfig();
        GetGameOptions() = mSavedOptions;
        TGameOptions::SetDirectory("");
        GetGameTimer().PlayerUnpause();
        Win32ThawPerformanceCounter();
    }
    // Only breaches named "shortcuts" count, so another invariant failing in this bare setup does
    // not affect the test. An empty list gives false.
    bool ShortcutsBreached() {
        const std::vector<playcheck::TInvariantBreach> found = playcheck::TInvariants().Check(0);
        return std::any_of(found.begin(), found.end(),
                           [](const playcheck::TInvariantBreach& breach) { return breach.mName == "shortcuts"; });
    }

    TScratchDir mDir;
    TGameOptions mSavedOptions;
    // Declared before mBuffer, which is constructed with its address and is destroyed first.
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer;
    TGameGuiController mController;
};

// A script's return to the default state takes the modal focus from the
// open question, which stays up with the shortcuts off until it is
// answered: that keeps the invariant, and shortcuts off with no question
// breaks it.
TEST_F(LeaveTutorialQuestionTest, TheShortcutsMayBeOffWhileTheQuestionIsUpModalOrNot) {
    // Starting from on means the off state seen later comes from the question.
    mController.SetShortcutsEnabled(true);
    mController.AskLeaveTutorial();
    ASSERT_NE(mController.GetModalFocus(), nullptr);
    EXPECT_FALSE(ShortcutsBreached());

    // Fetched while the question still has the focus, since GetModalFocus returns null after
    // CloseInterface.
    auto* box = dynamic_cast<TGenericYesNoBox*>(mController.GetModalFocus());
    ASSERT_NE(box, nullptr);
    mController.CloseInterface(false);
    EXPECT_EQ(mController.GetModalFocus(), nullptr);
    EXPECT_EQ(mController.GetTutorialMessageBox(), box) << "still up";
    EXPECT_FALSE(mController.AreShortcutsEnabled());
    EXPECT_FALSE(ShortcutsBreached());

    // The click goes straight to the button's handler, with no mouse input needed.
    TGuiButtonClickMessage no(&box->GetNoButton());
    box->GetNoButton().EventHandler(&no);
    EXPECT_EQ(mController.GetTutorialMessageBox(), nullptr);
    EXPECT_TRUE(mController.AreShortcutsEnabled());
    EXPECT_FALSE(ShortcutsBreached());

    // Shows the check can fail, so the earlier passes mean something.
    mController.SetShortcutsEnabled(false);
    EXPECT_TRUE(ShortcutsBreached());
    mController.SetShortcutsEnabled(true);
}

} // namespace
