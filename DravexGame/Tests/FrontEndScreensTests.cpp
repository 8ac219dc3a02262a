// The options, credits, key-binding and exit screens of the front end and
// their UI states.
#include "DravexGame/GUI/Common/MovieDialog.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndDialogs.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndScreens.h"
#include "DravexGame/GUI/Dialogs/Frontend/OptionScreens.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/FloatingControls.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/ShortcutFiles.h"
#include "DravexGame/GUI/ShortcutManager.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "Middleware/TarnGraphics/D3DApplication.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/Resources/TypedResource.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/TextureManager.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TestSupport/ScratchDir.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// These tests drive the options, credits, key-binding, exit and tutorial screens through a real
// GUI controller: they click controls or send user messages, then check which UI state is on top
// and what reached the options, the configuration or the sound recorder. The screens, options,
// timers and configuration are reached through global accessors, so a fixture installs what its
// tests need and takes it away again. Time stands still in this fixture until Step or StepCredits
// moves the performance counter. Further fixtures below add small resource banks, written to a
// scratch directory, for the subtitles and the speaker pictures.
class FrontEndScreensTest : public testing::Test {
protected:
    // The clock is frozen before the real-time timer starts its frame, so no wall time leaks into
    // the first step. The options directory and the configuration are in place before the
    // controller opens the front end.
    FrontEndScreensTest() : mBuffer(&mKeyboard) {
        Win32FreezePerformanceCounter();
        GetRealTimeTimer().ResetFrame();
        GetRealTimeTimer().Update();
        std::filesystem::create_directories(mDir / "Resource");
        std::filesystem::create_directories(mDir / "DynamicResources/Config");
        TGameOptions::SetDirectory(mDir / "DynamicResources/Config");
        // The tests write straight into the shared options, so a copy is kept here and put back by
        // the destructor.
        mSavedOptions = GetGameOptions();
        TGameConfig* config = new TGameConfig(TString("absent.cfg"), TString(""));
        config->m_ResourcePath = (mDir / "Resource/").c_str();
        // A second locale gives the language list a second row. The language test selects row 1
        // and expects "fr" in the options.
        TLocaleEntry french;
        french.Code = "fr";
        config->AvailableLocales.push_back(french);
        SetGameConfig(config);
        DXShell_CreateD3DApp();
        SetShortcutKeyboardBuffer(&mBuffer);
        SetGameGuiController(&mController);
        mController.Initialize(nullptr, nullptr, nullptr);
        mController.Open();
    }
    // The members are destroyed after this body has run, so the global pointers to mController and
    // mBuffer are cleared here, while both still exist. The controller closes first, with the
    // configuration and the D3D application still there.
    ~FrontEndScreensTest() override {
        mController.Close();
        SetGameGuiController(nullptr);
        SetShortcutKeyboardBuffer(nullptr);
        DestroyShortcutManager();
        DXShell_DestroyD3DApp();
        ReleaseGameConfig();
        GetGameOptions() = mSavedOptions;
        TGameOptions::SetDirectory("");
        Win32ThawPerformanceCounter();
    }
    // Index -1 means the top of the state stack; a state pushed with -1 is the one this returns
    // next.
    TUIState* Top() const { return mController.GetUIState(-1); }
    // The message goes straight to the control's own handler, with no mouse position involved. A
    // test that cares whether a button is shown or enabled has to check that itself.
    void Click(TControl& control) {
        TGuiButtonClickMessage click(&control);
        control.EventHandler(&click);
    }
    // User messages go to the controller instead of a control, and what they do depends on the
    // state on top: UserBack on the changed key screen, for one, opens a question.
    void User(uint32_t type) {
        TGuiUserMessage message(&mController, type, nullptr);
        mController.ProcessImmediateMessage(&message);
    }
    // The counter is advanced in billionths of a second, so 2.9 becomes 2,900,000,000 counts. The
    // order matters: the timer has to pick up the new count before the controller's update uses
    // the frame time.
    void Step(double seconds) {
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetRealTimeTimer().Update();
        mController.Update();
    }
    // The credits alone, frame by frame.
    void StepCredits(double seconds) {
        // The controller is left out, so one call is exactly one update of the credits dialog and
        // the distance scrolled can be checked frame by frame.
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetRealTimeTimer().Update();
        GetFrontEndDialogs().Credits->Update();
    }
    TFrontEndDialogs& Dialogs() { return GetFrontEndDialogs(); }

    TScratchDir mDir;
    TGameOptions mSavedOptions;
    // Declared before mBuffer, which takes its address while being constructed. Members are
    // destroyed in reverse order, so the keyboard also outlives the buffer.
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer;
    TGameGuiController mController;
};

} // namespace

// --- Options ---

TEST_F(FrontEndScreensTest, OptionsApplyGammaAndMipLevelAndListTheAcceptedModes) {
    TGameOptions& options = GetGameOptions();
    options.Gamma = 200;
    options.TextureDetail = 1;
    options.Apply();
    // The screen's gamma is the option less 128: 200 gives 72 here, 150 gives 22 further down, and
    // 128 would give 0.
    EXPECT_EQ(TScreen::GetGamma(), 72);
    EXPECT_EQ(TTexManager::GetDefaultMaxMipLevel(), 3u);

    Click(Dialogs().MainMenu->Options);
    ASSERT_EQ(Top(), &GetOptionsUIState());
    Click(Dialogs().Options->m_GraphicsOptions);
    ASSERT_EQ(Top(), &GetGraphicsOptionsUIState());
    FE_GraphicsOptions& graphics = *Dialogs().GraphicsOptions;
    // 800x600, 1152x864, 1280x720, 1280x1024, 1920x1440: the wide one and
    // the one beyond 1600 pixels are left out.
    EXPECT_EQ(graphics.GetModeKeys(), (std::vector<int32_t>{0, 1, 3}));
    TControl::TText row;
    // Rows and mode keys differ once modes are left out: row 2 holds key 3, the 1280x1024 mode,
    // because key 2 was skipped.
    graphics.m_ModeList.GetList().SelectRow(2);
    graphics.m_ModeList.GetList().GetSelectedString(row, 0);
    EXPECT_STREQ(row.GetData(), "1280x1024x32");
    // Choosing an adapter lists its modes again and takes the first.
    graphics.m_ModeList.SelectRow(2);
    // The list stands on row 2 when the message arrives, so finding row 0 selected afterwards
    // shows that the handler filled the list anew.
    TGuiComboListMessage adapter(&graphics.m_AdapterList, 0);
    graphics.EventHandler(&adapter);
    EXPECT_EQ(graphics.GetModeKeys(), (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(graphics.m_ModeList.GetList().GetSelectedRow(), 0);
    EXPECT_EQ(graphics.m_Gamma.GetValue(), 200) << "the screen shows the options";
    graphics.m_Gamma.SetValue(150);
    // No track bar message is sent here; the update by itself carries the bar's value to the
    // screen.
    mController.Update();
    EXPECT_EQ(TScreen::GetGamma(), 22) << "the screen follows the bar at once";
}

// The effects' bar plays a test sound that follows the bar and circles
// the listener on more than two speakers, fades once the bar has rested for
// four seconds or another bar moves, and the volumes are kept at once.
TEST_F(FrontEndScreensTest, TheSoundScreensEffectsBarPlaysATestSoundForAWhile) {
    TRecordingSound sound;
    // More than two speakers, so that the test sound circles and there are pans to check.
    sound.mSpeakers = 6;
    SetGameAudioSound(&sound);
    Win32FreezePerformanceCounter();
    mController.PushUIState(&GetOptionsUIState(), -1);
    Click(Dialogs().Options->m_SoundOptions);
    FE_SoundOptions& screen = *Dialogs().SoundOptions;
    ASSERT_FALSE(screen.IsHidden());
    Click(screen.m_SpeakerTest);
    EXPECT_EQ(std::count(sound.mCalls.begin(), sound.mCalls.end(), "StartSpeakerTest"), 1);

    screen.m_SFXVolume.SetValue(64);
    // The message names the bar and carries no value, so the same object can be sent again later
    // to start a second test sound.
    TGuiTrackBarMessage effects(&screen.m_SFXVolume);
    screen.EventHandler(&effects);
    ASSERT_EQ(sound.mPlayed, std::vector<uint32_t>{TResource::StrToID(FE_SoundOptions::kTestSound)});
    const uint32_t tag = screen.GetTestSoundTag();
    Step(1.0);
    ASSERT_FALSE(sound.mVolumes.empty());
    EXPECT_EQ(sound.mVolumes.back().first, tag);
    // The bar runs to 100, so 64 is a fraction of 0.64. Raised to the power 0.75 it gives a volume
    // of about 0.716.
    EXPECT_FLOAT_EQ(sound.mVolumes.back().second, std::pow(0.64f, 0.75f));
    ASSERT_FALSE(sound.mPans.empty());
    EXPECT_NEAR(sound.mPans.back().second, 0.25f, 1e-3f) << "a quarter turn a second";
    EXPECT_EQ(GetGameOptions().SfxVolume, 64) << "kept while the screen shows";
    EXPECT_TRUE(sound.mFades.empty());
    // With the 1.0 s before it this makes 4.5 s since the bar last moved, past the four-second
    // limit. After the first step alone no fade had been asked for.
    Step(3.5);
    ASSERT_EQ(sound.mFades.size(), 1u) << "the bar rested for four seconds";
    EXPECT_EQ(sound.mFades[0], (std::pair<uint32_t, float>{tag, 2.0f}));

    screen.EventHandler(&effects);
    // The new tag tells the second sound from the first, so the fade checked below can be pinned
    // to the right one.
    const uint32_t again = screen.GetTestSoundTag();
    EXPECT_NE(again, tag) << "a new test sound";
    TGuiTrackBarMessage music(&screen.m_MusicVolume);
    screen.EventHandler(&music);
    // A tenth of a second is far below the four seconds of rest, so the second fade can come from
    // nothing but the music bar's message.
    Step(0.1);
    ASSERT_EQ(sound.mFades.size(), 2u) << "another bar ends the window at once";
    EXPECT_EQ(sound.mFades[1].first, again);
    // Hiding the screen also ends the speaker test that the click on m_SpeakerTest started.
    screen.SetHidden(true);
    EXPECT_EQ(std::count(sound.mCalls.begin(), sound.mCalls.end(), "StopSpeakerTest"), 1);
    SetGameAudioSound(nullptr);
}

// The spinner steps through its rows with its two buttons, only from a
// selected row and never past an end, hides the button that leads nowhere
// and tells its parent of every selection.
TEST(SpinnerComboBoxTest, ItsButtonsStepWithinTheRowsAndEachSelectionIsReported) {
    // Counts the selection messages that the spinner sends to its parent. Returning false leaves
    // the message unhandled.
    struct TParent : TControl {
        int mSelections = 0;
        bool EventHandler(TGuiMessage* message) override {
            // The message ID is checked first, because the cast to TGuiUserMessage holds for that
            // type of message alone.
            if (message->GetMessageID() == TGuiUserMessage::Type &&
                static_cast<TGuiUserMessage*>(message)->GetUserMessageID() == TSpinnerComboBox::kSelectionMessage)
                ++mSelections;
            return false;
        }
    } parent;
    TSpinnerComboBox spinner;
    spinner.Initialize(&parent, nullptr, "m_ModeList", true);
    for (const char* row : {"800x600x32", "1024x768x32", "1280x1024x32"}) {
        TControl::TText text(row);
        spinner.GetList().AddRow(1, &text);
    }
    // Both messages go to the spinner's own handler, which tells its two buttons apart by the
    // control named in the message.
    TGuiButtonClickMessage down(&spinner.GetDown()), up(&spinner.GetUp());
    spinner.EventHandler(&down);
    EXPECT_EQ(spinner.GetList().GetSelectedRow(), -1) << "nothing selected: nothing to step from";
    EXPECT_EQ(parent.mSelections, 0);
    spinner.SelectRow(0);
    EXPECT_TRUE(spinner.GetUp().IsHidden());
    EXPECT_FALSE(spinner.GetDown().IsHidden());
    // Starting from row 0: down to 1, down to 2, down again stays at 2 because that is the last
    // row, then up to 1.
    const struct {
        TGuiButtonClickMessage* click;
        int row;
    } steps[] = {{&down, 1}, {&down, 2}, {&down, 2}, {&up, 1}};
    for (const auto& step : steps) {
        spinner.EventHandler(step.click);
        EXPECT_EQ(spinner.GetList().GetSelectedRow(), step.row);
    }
    // SelectRow(0) counts once and the four clicks once each. The third click is reported too,
    // although it left the selection on row 2.
    EXPECT_EQ(parent.mSelections, 5);
    // Row 1 has a neighbour on both sides, so the up button that row 0 had hidden is shown again.
    EXPECT_FALSE(spinner.GetUp().IsHidden());
    spinner.EventHandler(&down);
    EXPECT_TRUE(spinner.GetDown().IsHidden()) << "the last row";
    TGuiKeyMessage key(&spinner, nullptr, TComboBox::KeyReturn);
    EXPECT_FALSE(spinner.EventHandler(&key)) << "keys are swallowed";
    // The spinner is declared after its parent and so is destroyed first. Taking it out keeps the
    // parent from holding a child that no longer exists.
    parent.RemoveControl(&spinner);
}

TEST_F(FrontEndScreensTest, LeavingAChangedScreenAsksAndYesRevertsWhatItShowed) {
    // 128 is the value at which the screen's gamma is 0, which makes the revert easy to check at
    // the end.
    GetGameOptions().Gamma = 128;
    mController.PushUIState(&GetOptionsUIState(), -1);
    mController.PushUIState(&GetGraphicsOptionsUIState(), -1);
    FE_GraphicsOptions& graphics = *Dialogs().GraphicsOptions;
    Click(graphics.m_Back);
    EXPECT_EQ(Top(), &GetOptionsUIState()) << "nothing changed: back leaves";

    mController.PushUIState(&GetGraphicsOptionsUIState(), -1);
    graphics.m_Gamma.SetValue(90);
    Click(graphics.m_Back);
    // With the bar at 90 instead of 128, Back keeps the screen on top and opens a question in its
    // state.
    ASSERT_EQ(Top(), &GetGraphicsOptionsUIState());
    EXPECT_STREQ(GetGraphicsOptionsUIState().GetBoxTextID(), "GUI_SOME_CHANGES_WILL_BE_LOST");
    TGenericYesNoBox* box = GetGraphicsOptionsUIState().GetBox();
    ASSERT_NE(box, nullptr);
    Click(box->GetYesButton());
    EXPECT_EQ(Top(), &GetOptionsUIState());
    // Yes restores three places: the bar, the option and the gamma in force, where 128 less 128
    // gives 0.
    EXPECT_EQ(graphics.m_Gamma.GetValue(), 128);
    EXPECT_EQ(GetGameOptions().Gamma, 128);
    EXPECT_EQ(TScreen::GetGamma(), 0);
}

TEST_F(FrontEndScreensTest, OkAfterALanguageChangeAsksForARestart) {
    mController.PushUIState(&GetOptionsUIState(), -1);
    Click(Dialogs().Options->m_GameOptions);
    ASSERT_EQ(Top(), &GetGameOptionsUIState());
    FE_GameOptions& game = *Dialogs().GameOptions;
    ASSERT_EQ(game.m_Language.GetList().GetNumRows(), 2) << "the player's own locale, then French";
    Click(game.m_OK);
    // Top() returns the base type, while the message box belongs to TFrontEndUIState. The pointer
    // stays good for the checks below, as OK leaves the same state on top.
    auto* shown = dynamic_cast<TFrontEndUIState*>(Top());
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->HasOpenBox()) << "nothing changed";
    // Row 1 is the French locale that the fixture added to the configuration.
    game.m_Language.SelectRow(1);
    Click(game.m_OK);
    ASSERT_TRUE(shown->HasOpenBox());
    EXPECT_STREQ(shown->GetBoxTextID(), "GUI_RESTART_REQUIRED_FOR_OPTIONS");
    EXPECT_EQ(GetGameOptions().Locale, "fr");
    TGuiUserMessage close(&mController, UserCancel, nullptr);
    mController.EventHandler(&close);
    EXPECT_FALSE(shown->HasOpenBox()) << "user type 1 closes the box";
    // OK has made the new language the value that Back compares with, so Back leaves without
    // asking about lost changes.
    Click(game.m_Back);
    EXPECT_EQ(Top(), &GetOptionsUIState()) << "OK made the change the shown one";
}

TEST_F(FrontEndScreensTest, TheAdvancedScreenMakesTheDetailCustomOnlyWhenSomethingChanged) {
    // The chosen and the applied detail start out equal, so a later DetailCustom can come from
    // nothing but the advanced screen.
    GetGameOptions().OverallDetail = TGameOptions::DetailHigh;
    GetGameOptions().AppliedOverallDetail = TGameOptions::DetailHigh;
    mController.PushUIState(&GetAdvancedOptionsUIState(), -1);
    FE_AdvancedOptions& advanced = *Dialogs().AdvancedOptions;
    const int32_t steps = GetGameOptions().MaxTextureDetail;
    EXPECT_EQ(advanced.m_TextureDetail.GetMax(), steps);
    // The handle's reach grows with the number of steps: with two steps it would stop at half the
    // bar's width, with four at the full width.
    EXPECT_FLOAT_EQ(advanced.m_TextureDetail.GetMaxPos(), float(steps) * advanced.m_TextureDetail.GetSize().x * 0.25f)
        << "a quarter of the bar a step";
    // OK with nothing touched has to leave the preset's name in place.
    Click(advanced.m_OK);
    EXPECT_EQ(GetGameOptions().OverallDetail, TGameOptions::DetailHigh);
    // Takes a button other than the pressed one, wrapping within the group of three: a shadow
    // detail of 2 gives 0, and 0 gives 1.
    const int other = (GetGameOptions().ShadowDetail + 1) % 3;
    Click(advanced.m_ShadowDetail[other]);
    EXPECT_TRUE(advanced.m_ShadowDetail[other].IsPressed());
    EXPECT_FALSE(advanced.m_ShadowDetail[(other + 1) % 3].IsPressed()) << "one button of a group is pressed";
    Click(advanced.m_OK);
    EXPECT_EQ(GetGameOptions().OverallDetail, TGameOptions::DetailCustom);
    EXPECT_EQ(GetGameOptions().ShadowDetail, other);
}

// The custom detail opens the advanced screen; its OK makes the detail the
// player's own, which the graphics screen then shows unchanged, so the Backs
// lead to the main menu without a question.
TEST_F(FrontEndScreensTest, ACustomDetailChosenByNameReturnsToTheMainMenuThroughTheBacks) {
    GetGameOptions().OverallDetail = TGameOptions::DetailHigh;
    GetGameOptions().AppliedOverallDetail = TGameOptions::DetailHigh;
    // Set to 2 so that the click on m_ReflectionDetail[1] below is a real change.
    GetGameOptions().ReflectionDetail = 2;
    ASSERT_EQ(Top(), &GetMainMenuUIState());
    // Here the controls are found by name among the front end's, and a false result stops the test
    // at the name that failed. The last one, m_Detail[3], is the custom detail.
    for (const char* name : {"Options", "m_GraphicsOptions", "m_Detail[3]"})
        ASSERT_TRUE(ClickFrontEndControl(name)) << name;
    ASSERT_EQ(Top(), &GetAdvancedOptionsUIState());
    for (const char* name : {"m_ReflectionDetail[1]", "m_OK"}) ASSERT_TRUE(ClickFrontEndControl(name)) << name;
    EXPECT_EQ(GetGameOptions().OverallDetail, TGameOptions::DetailCustom);
    EXPECT_EQ(GetGameOptions().ReflectionDetail, 1);
    // The states expected on top after the first, second and third Back. The advanced screen's OK
    // has already returned to the graphics screen, so the first Back leaves that one.
    const TUIState* after[] = {&GetGraphicsOptionsUIState(), &GetOptionsUIState(), &GetMainMenuUIState()};
    for (const TUIState* state : after) {
        ASSERT_TRUE(ClickFrontEndControl("m_Back"));
        auto* top = dynamic_cast<TFrontEndUIState*>(Top());
        ASSERT_TRUE(top);
        // The box's text is asked for only when a box is open, so that a failure names the
        // question that came up.
        EXPECT_FALSE(top->HasOpenBox()) << (top->HasOpenBox() ? top->GetBoxTextID() : "");
        ASSERT_EQ(Top(), state);
    }
}

// A detail preset changes what its file names and nothing else: the
// player's auto-save stays on, in the options and in the saved file a
// restart reads.
TEST_F(FrontEndScreensTest, ADetailPresetPickedOnTheGraphicsScreenLeavesAutoSaveAsItWas) {
    // The preset has to be on disk before m_Detail[2] is clicked. The unnamed stream closes at the
    // end of the statement, which flushes the file. Its two lines say nothing about auto-save.
    std::ofstream(mDir / "DynamicResources/Config/Low.opt") << "OverallDetail=Low\nShadowDetail=Low\n";
    GetGameOptions().OverallDetail = TGameOptions::DetailHigh;
    GetGameOptions().AppliedOverallDetail = TGameOptions::DetailHigh;
    // High is unlike the preset's Low, so the check below shows that the file was really applied.
    GetGameOptions().ShadowDetail = TGameOptions::DetailHigh;
    GetGameOptions().AutoSaveEnabled = true;
    GetGameOptions().MinutesPerAutoSave = 7;
    for (const char* name : {"Options", "m_GraphicsOptions", "m_Detail[2]", "m_OK"})
        ASSERT_TRUE(ClickFrontEndControl(name)) << name;
    EXPECT_EQ(GetGameOptions().AppliedOverallDetail, TGameOptions::DetailLow);
    EXPECT_EQ(GetGameOptions().ShadowDetail, TGameOptions::DetailLow) << "the preset's own line";
    EXPECT_TRUE(GetGameOptions().AutoSaveEnabled);
    EXPECT_EQ(GetGameOptions().MinutesPerAutoSave, 7);
    GetGameOptions().Save("Current.opt");
    // A new object, so the values checked next come from the saved file and not from the options
    // in memory. Load returns 0 on success.
    TGameOptions restarted;
    ASSERT_EQ(restarted.Load("Current.opt"), 0u);
    EXPECT_TRUE(restarted.AutoSaveEnabled) << "after a restart too";
}

// --- Credits ---

TEST_F(FrontEndScreensTest, CreditsScrollAtTheirSpeedAndLeaveAfterTheWait) {
    mController.PushUIState(&GetOptionsUIState(), -1);
    Click(Dialogs().Options->m_Credits);
    ASSERT_EQ(Top(), &GetCreditsUIState());
    FE_CreditsDialog& credits = *Dialogs().Credits;
    // Without "Credits.xml" the page is empty: tall content stands in.
    auto* content = new TControlGroup;
    content->Initialize(&credits, &mController, TControl::TText("content"), true);
    content->SetSize(TVector2(100.0f, 200.0f));
    credits.m_CreditRegion.AddControl(content);
    // The limits have to be worked out again after the content is added, or the region would still
    // scroll by those of an empty page.
    credits.m_CreditRegion.RecomputeLimits();
    credits.m_CreditRegion.ScrollBy(0.0f, 10000.0f);
    // Puts the region at its target at once, so that the start position read next is a settled
    // one.
    credits.m_CreditRegion.SnapToTarget();
    const float start = credits.m_CreditRegion.GetPosition().y;

    StepCredits(0.05);
    // 0.05 s moves the page by 2.5, which is 50 a second. The next frame lasts 0.5 s but counts as
    // 0.1 s and adds 5, which makes 7.5.
    EXPECT_FLOAT_EQ(credits.m_CreditRegion.GetPosition().y - start, 2.5f);
    StepCredits(0.5);
    EXPECT_FLOAT_EQ(credits.m_CreditRegion.GetPosition().y - start, 7.5f) << "a long frame counts as 0.1 s";

    while (!credits.m_CreditRegion.IsAtEnd()) StepCredits(0.1);
    // The frame that reached the end counts towards the wait.
    for (int frame = 0; frame < 98; ++frame) StepCredits(0.1);
    // The frame that reached the end and the 98 after it make 99 frames of 0.1 s, or 9.9 s of
    // waiting.
    EXPECT_EQ(Top(), &GetCreditsUIState()) << "still within the 10 s at the end";
    // The first of these two frames brings the wait to about 10.0 s, where rounding could fall
    // either way; the second takes it clearly past, to 10.1 s.
    StepCredits(0.1);
    StepCredits(0.1);
    EXPECT_EQ(Top(), &GetOptionsUIState());

    Click(Dialogs().Options->m_Credits);
    EXPECT_EQ(credits.m_CreditRegion.GetPosition().y, credits.m_CreditRegion.GetTop()) << "shown again, from the top";
    TGuiMouseClickMessage click(&mController, TVector2(0.0f, 0.0f));
    GetCreditsUIState().HandleMessage(&click);
    EXPECT_EQ(Top(), &GetOptionsUIState()) << "a click leaves";
    // Leaving the credits opened from the options just pops their state; no change of the game's
    // state may be requested.
    EXPECT_FALSE(GetGameConfig()->StatePending) << "not a finished game";
}

// --- Key bindings ---

TEST_F(FrontEndScreensTest, ChoosingAKeySkipsEscapeTakesAModifierAloneAndSavesOnlyChanges) {
    TShortcutManager& manager = GetShortcutManager();
    TKeyCombination save(31, false, true, false);
    manager.AddCallbackShortcut("QuickSave", "Game", nullptr, save);
    manager.AddCallbackShortcut("Secret", "Debug", nullptr, TKeyCombination(20, false, false, false));
    mController.PushUIState(&GetEditKeysUIState(), -1);
    FE_EditKeysDialog& keys = *Dialogs().EditKeys;
    ASSERT_EQ(keys.m_KeyList.GetNumRows(), 2) << "a heading and QuickSave; debug shortcuts are not listed";
    // A heading row has no shortcut and gives null, so callers must be ready for that. QuickSave
    // is on row 1.
    EXPECT_EQ(keys.GetRowShortcut(0), nullptr);

    const std::string current = GetBindingsPath("Current.ksb").GetData();
    // Accepting here, before anything is changed, also makes sure that the file found at the end
    // was written by the second accept.
    User(UserAccept);
    EXPECT_FALSE(std::filesystem::exists(current)) << "accepting unchanged keys writes no file";

    keys.m_KeyList.SelectRow(1);
    // Redefine works on the selected row, so the row has to be selected first.
    Click(keys.m_Redefine);
    ASSERT_EQ(Top(), &GetChooseKeyUIState());
    // The key goes down on the fixture's keyboard, whose buffer the shortcuts read. ProcessKeys is
    // called by hand in place of a frame's update.
    mKeyboard.KeyDown(KEY_ESCAPE);
    GetChooseKeyUIState().ProcessKeys(&mController);
    EXPECT_FALSE(GetChooseKeyUIState().IsCaptured()) << "Escape is never bound";
    // Escape is released before Shift goes down, so the next pass sees Shift alone.
    mKeyboard.KeyUp(KEY_ESCAPE);
    mKeyboard.KeyDown(KEY_LSHIFT);
    GetChooseKeyUIState().ProcessKeys(&mController);
    ASSERT_TRUE(GetChooseKeyUIState().IsCaptured());
    EXPECT_EQ(GetChooseKeyUIState().GetKey().key, KEY_LSHIFT) << "Shift alone binds Shift";
    mKeyboard.KeyUp(KEY_LSHIFT);
    // Apply puts the new key into the shortcut manager at once, while the key screen counts as
    // changed until UserAccept saves it.
    Click(Dialogs().ChooseNewKey->m_Apply);
    EXPECT_EQ(Top(), &GetEditKeysUIState());
    EXPECT_EQ(manager.GetKeyForShortcut(manager.FindShortcut("QuickSave")).key, KEY_LSHIFT);
    EXPECT_TRUE(GetEditKeysUIState().IsChanged());

    User(UserBack);
    EXPECT_STREQ(GetEditKeysUIState().GetBoxTextID(), "GUI_SOME_CHANGES_WILL_BE_LOST");
    EXPECT_EQ(Top(), &GetEditKeysUIState());
    // Closes the question without answering it: the new binding and the changed mark both stay, so
    // the accept that follows has something to save.
    GetEditKeysUIState().CloseBox();
    User(UserAccept);
    EXPECT_TRUE(std::filesystem::exists(current));
    EXPECT_FALSE(GetEditKeysUIState().IsChanged());
    // EXPECT lets a test run on after a failure, and this state is shared with later tests, so the
    // mark is cleared whatever the check above found.
    GetEditKeysUIState().SetChanged(false);
}

// --- Quitting ---

TEST_F(FrontEndScreensTest, QuitGoesThroughTheExitScreen) {
    GetGameConfig()->Backdrops[TGameConfig::BackdropExit] = "goodbye";
    Click(Dialogs().MainMenu->Quit);
    TGenericYesNoBox* box = GetMainMenuUIState().GetBox();
    ASSERT_NE(box, nullptr);
    Click(box->GetYesButton());
    ASSERT_EQ(Top(), &GetExitScreenUIState());
    EXPECT_TRUE(GetExitScreenUIState().IsShowingBackdrop()) << "the configuration names one";
    // 2.9 s is too early and 3.1 s in all is enough, so with a backdrop the quit request comes at
    // about three seconds.
    Step(2.9);
    EXPECT_FALSE(GetGameConfig()->QuitRequested);
    Step(0.2);
    EXPECT_TRUE(GetGameConfig()->QuitRequested);
    // The exit screen takes itself off the stack when it asks to quit, which uncovers the main
    // menu again.
    EXPECT_EQ(Top(), &GetMainMenuUIState());
    EXPECT_FALSE(GetExitScreenUIState().IsShowingBackdrop());

    // Without a backdrop the screen stays for the menus' fade time.
    GetGameConfig()->QuitRequested = false;
    GetGameConfig()->Backdrops[TGameConfig::BackdropExit] = "";
    mController.PushUIState(&GetExitScreenUIState(), -1);
    EXPECT_FALSE(GetExitScreenUIState().IsShowingBackdrop());
    EXPECT_FLOAT_EQ(GetExitScreenUIState().GetRemaining(), GetGameConfig()->MenuDialogFadeTime);
    mController.PopUIState();
}

// --- Leaving a tutorial ---

TEST_F(FrontEndScreensTest, TheLeaveTutorialQuestionPausesAndNoPutsThingsBack) {
    // Starts from an unpaused game with shortcuts on, so that the pause and the disabled shortcuts
    // can be put down to the question.
    GetGameTimer().PlayerUnpause();
    mController.SetShortcutsEnabled(true);
    mController.AskLeaveTutorial();
    EXPECT_TRUE(GetGameTimer().IsPlayerPaused());
    EXPECT_FALSE(mController.AreShortcutsEnabled());
    ASSERT_EQ(GetGenericYesNoBoxCount(), 1);
    mController.AskLeaveTutorial();
    EXPECT_EQ(GetGenericYesNoBoxCount(), 1) << "one question at a time";
    // The open question holds the modal focus, which is how the test gets hold of it.
    TGenericYesNoBox* box = dynamic_cast<TGenericYesNoBox*>(mController.GetModalFocus());
    ASSERT_NE(box, nullptr);
    // Only an answer closes it: a cancel would leave the game paused, the
    // shortcuts off and the question remembered after it had gone.
    EXPECT_TRUE(box->GetYesButton().GetEnabled());
    EXPECT_TRUE(box->GetNoButton().GetEnabled());
    EXPECT_FALSE(box->GetCancelButton().GetEnabled());
    Click(box->GetNoButton());
    EXPECT_FALSE(GetGameTimer().IsPlayerPaused());
    EXPECT_TRUE(mController.AreShortcutsEnabled());
    EXPECT_FALSE(GetGameConfig()->StatePending);

    mController.AskLeaveTutorial();
    // Asking again opens a new box, so the pointer to the answered one must not be used any more.
    box = dynamic_cast<TGenericYesNoBox*>(mController.GetModalFocus());
    ASSERT_NE(box, nullptr);
    Click(box->GetYesButton());
    EXPECT_TRUE(GetGameConfig()->StatePending) << "back to the front end";
    EXPECT_EQ(GetGameConfig()->RequestedState, 1);
    EXPECT_TRUE(mController.AreShortcutsEnabled()) << "back as they were before the question";
    // No game task runs here to take up the request, so the test clears it before the next part.
    GetGameConfig()->StatePending = false;

    // The game ending while the question is open gives them back too.
    mController.AskLeaveTutorial();
    ASSERT_FALSE(mController.AreShortcutsEnabled());
    // Ends the interface with the question unanswered, so neither button's handler runs and the
    // closing itself has to restore the shortcuts.
    mController.CloseInterface(true);
    EXPECT_TRUE(mController.AreShortcutsEnabled());
    // The game timer is shared by the whole process, so it is left unpaused for whatever runs
    // next.
    GetGameTimer().PlayerUnpause();
    mController.SetShortcutsEnabled(true);
}

// --- The controls over everything ---

namespace {

// Serves the tests that need string tables. The base fixture supplies the resource manager, so it
// is set up first and torn down last. The path rules turn the two files into TStringTable
// resources, tagged with the part of the path in angle brackets.
class FloatingControlsTest : public mgrtest::TManagerFixture {
protected:
    void SetUp() override {
        TManagerFixture::SetUp();
        // The bank's rules name TStringTable, so its factory is registered before the bank is
        // added.
        mManager.RegisterFactory(TStringTable::mFactory);
        mFiles.WriteFile("rules.rre", "PATHRULE \"./<Subtitles.txt>\" Tag=\"$1\" Type=\"TStringTable\"\n"
                                      "PATHRULE \"./<intro_subtitles.csv>\" Tag=\"$1\" Type=\"TStringTable\"\n");
        mFiles.WriteFile("Resource/Subtitles.txt", "LINE_A\n<BEGIN>\nHello there\n<END>\n");
        // The line LINE_A is shown from 0.5 s to 2.0 s; its text comes from "Subtitles.txt"
        // through that name.
        mFiles.WriteFile("Resource/intro_subtitles.csv", "0.5, 2.0, LINE_A\n");
        mManager.AddBank(0, TName((mFiles / "Resource").c_str()), TName((mFiles / "rules.rre").c_str()), true, TName());
        SetGameConfig(new TGameConfig(TString("absent.cfg"), TString("")));
        SetGameGuiController(&mController);
        mController.Initialize(nullptr, nullptr, nullptr);
        mController.Open();
    }
    // Undoes SetUp from the end: the controller closes while the configuration and the string
    // table factory are still there.
    void TearDown() override {
        mController.Close();
        SetGameGuiController(nullptr);
        ReleaseGameConfig();
        mManager.UnregisterFactory(TStringTable::mFactory);
        TManagerFixture::TearDown();
    }
    TScratchDir mFiles;
    TGameGuiController mController;
};

// The sound screen pictures the chosen speaker configuration: its name,
// blanks made underscores, names the picture in "SpeakerLookup.txt"; a name
// the file lacks leaves the picture as it was.
class SpeakerPictureTest : public mgrtest::TManagerFixture {
protected:
    // Two factories are needed, one for the lookup table and one for the image set that holds the
    // picture.
    void SetUp() override {
        TManagerFixture::SetUp();
        mManager.RegisterFactory(TStringTable::mFactory);
        mManager.RegisterFactory(TImageSet::mFactory);
        mFiles.WriteFile("rules.rre", "PATHRULE \"./<*.txt>\" Tag=\"$1\" Type=\"TStringTable\"\n"
                                      "PATHRULE \"./<*.is>\" Tag=\"$1\" Type=\"TImageSet\"\n");
        mFiles.WriteFile("Resource/SpeakerLookup.txt", "5.1_Surround\n<BEGIN>\nSpeakers_51\n<END>\n");
        // The last two numbers, 64 and 48, are the picture's full size, which the test reads back
        // from the control.
        mFiles.WriteFile("Resource/SpeakerConfig.is", "Speakers_51 speakers.tga 0 0 0.5 0.5 64 48\n");
        mManager.AddBank(0, TName((mFiles / "Resource").c_str()), TName((mFiles / "rules.rre").c_str()), true, TName());
        SetGameAudioSound(&mSound);
        // The position in this list is the speaker index: 0 is "Stereo", which the lookup lacks,
        // and 1 is "5.1 Surround".
        mSound.mSpeakerModes = {"Stereo", "5.1 Surround"};
        mOldIndex = GetGameOptions().SpeakerIndex;
    }
    void TearDown() override {
        GetGameOptions().SpeakerIndex = mOldIndex;
        SetGameAudioSound(nullptr);
        mManager.UnregisterFactory(TImageSet::mFactory);
        mManager.UnregisterFactory(TStringTable::mFactory);
        TManagerFixture::TearDown();
    }
    TScratchDir mFiles;
    TRecordingSound mSound;
    int32_t mOldIndex = -1;
};

TEST_F(SpeakerPictureTest, TheSoundScreenPicturesTheChosenSpeakerConfiguration) {
    GetGameOptions().SpeakerIndex = 0;
    FE_SoundOptions screen;
    screen.Initialize(nullptr, nullptr, "m_pFE_SoundOptionsDialog", false);
    EXPECT_EQ(screen.m_SpeakerImage.GetFullSize().x, 0.0f) << "Stereo is not in the lookup";
    screen.SetHidden(true);
    screen.SetHidden(false);
    // Row 1 is "5.1 Surround", which becomes "5.1_Surround"; the lookup turns that into
    // Speakers_51, and the image set gives it 64 by 48.
    screen.m_SpeakerConfig.SelectRow(1);
    EXPECT_EQ(screen.m_SpeakerImage.GetFullSize().x, 64.0f);
    EXPECT_EQ(screen.m_SpeakerImage.GetFullSize().y, 48.0f);
    screen.SetHidden(true);
}

// A screen whose description names a subtitle resource shows its lines on
// the subtitle control by the time since its movie started.
TEST_F(FloatingControlsTest, AMovieScreensSubtitlesFollowItsMovieTime) {
    // This fixture does not freeze the clock, so the test does it and thaws it again at the end.
    Win32FreezePerformanceCounter();
    GetRealTimeTimer().ResetFrame();
    GetRealTimeTimer().Update();
    auto later = [](double seconds) {
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetRealTimeTimer().Update();
    };
    TFloatingText* subtitle = GetFloatingControls().Subtitle;
    ASSERT_NE(subtitle, nullptr);
    {
        TMovieDialog screen;
        // Without fading, hiding and showing take effect at once and the checks need not wait.
        screen.SetFadeEnabled(false);
        // The description is filled in before Initialize, which reads the subtitle track that it
        // names.
        screen.GetDescription().MovieFilename = "menu.bik";
        screen.GetDescription().SubtitlesFilename = "intro_subtitles.csv";
        screen.Initialize(nullptr, nullptr, TString("Screen"), false);
        // One line in the file makes two entries, one that shows the text and one that takes it
        // away.
        ASSERT_EQ(screen.GetSubtitleTrack().GetEntries().size(), 2u);
        screen.SetHidden(false);
        later(1.0);
        screen.Update();
        EXPECT_FALSE(subtitle->IsHidden());
        EXPECT_STREQ(subtitle->GetTitleControl()->GetString().GetData(), "Hello there");
        // 1.0 and 1.5 make 2.5 s of movie time.
        later(1.5);
        screen.Update();
        EXPECT_TRUE(subtitle->IsHidden()) << "over at 2.0 s";

        // A second screen counts from its own start: the clock already stands at 2.5 s, yet 1.0 s
        // after it is shown the line is up.
        TMovieDialog again;
        again.SetFadeEnabled(false);
        again.GetDescription().MovieFilename = "menu.bik";
        again.GetDescription().SubtitlesFilename = "intro_subtitles.csv";
        again.Initialize(nullptr, nullptr, TString("Again"), false);
        again.SetHidden(false);
        later(1.0);
        again.Update();
        EXPECT_FALSE(subtitle->IsHidden());
        // At 1.0 s the line would run for another second, so its going away must come from hiding
        // the screen.
        again.SetHidden(true);
        EXPECT_TRUE(subtitle->IsHidden()) << "hiding the screen hides its line";
    }
    Win32ThawPerformanceCounter();
}

TEST_F(FloatingControlsTest, ASubtitleLineShowsItsTextAndIdZeroHidesIt) {
    TFloatingText* subtitle = GetFloatingControls().Subtitle;
    ASSERT_NE(subtitle, nullptr);
    EXPECT_TRUE(subtitle->IsHidden());
    // Lines are asked for by the ID made from their name, the same ID that TResource::StrToID
    // gives; 0 stands for no line.
    ShowSubtitle(TResource::StrToID("LINE_A"));
    EXPECT_FALSE(subtitle->IsHidden());
    EXPECT_STREQ(subtitle->GetTitleControl()->GetString().GetData(), "Hello there");
    ShowSubtitle(0);
    EXPECT_TRUE(subtitle->IsHidden());
    ShowSubtitle(TResource::StrToID("NOT_THERE"));
    EXPECT_TRUE(subtitle->IsHidden()) << "a line the file lacks shows nothing";

    TSimpleIcon* pause = GetFloatingControls().PauseIcon;
    ASSERT_NE(pause, nullptr);
    UpdatePauseIcon(true);
    EXPECT_TRUE(pause->IsVisible());
    UpdatePauseIcon(false);
    EXPECT_FALSE(pause->IsVisible());
}

} // namespace
