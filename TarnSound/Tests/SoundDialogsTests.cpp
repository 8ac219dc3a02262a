// The sound tool windows on the headless dialog stand-in, driven by scripted
// messages.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "TarnSound/Managers/ReverbEditDialog.h"
#include "TarnSound/Managers/SoundDialogs.h"
#include "TarnSound/SubBand/RealTimeSoundView.h"
#include "TarnSound/Tests/SfxManagerTestSupport.h"

namespace {
using namespace sfxtest;

// The text passes through a 256-byte buffer, so a control holding more than 255 characters is read
// back cut short.
std::string Text(HWND window, int id) {
    char text[256];
    GetDlgItemTextA(window, id, text, sizeof(text));
    return text;
}

// Waits for a flag another thread clears; false only when it never does (a
// guard against hanging, not a timing).
template <class TDone>
bool WaitUntil(TDone done) {
    // The deadline is on the steady clock, so a change of the system time can neither shorten nor
    // stretch it. The condition is tested before the clock, so one that already holds returns true
    // at once.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::yield();
    }
    return true;
}

// Hall comes before Cave here, while the editor's list sorts by name. The bank index and the list
// index of a set therefore differ, and the editor test relies on that.
const char kReverbs[] = "TReverbBank file\n[Reverbs]\nversion=3\nreverb_count=2\nrevision=1\n"
                        "[Hall]\nBase_RoomSize=40.0\nBase_ReverbTime=2.5\n"
                        "[Cave]\nBase_RoomSize=80.0\nBase_ReverbTime=6.0\n";

// The windows keep their state in static Data members that outlive a single test, so both ends of
// each test have to reset them along with the scripted answers.
class SoundDialogsTest : public SfxManagerFixture {
protected:
    void SetUp() override {
        SfxManagerFixture::SetUp();
        Win32ClearDialogScript();
        Win32ClearMessageBoxScript();
    }
    // The unsaved mark is cleared before the editor closes, so a test that stopped early with
    // pending changes leaves nothing to ask about. Both windows go before the base teardown
    // because they show the manager's data, and the message box script is cleared last to cover
    // boxes raised on the way.
    void TearDown() override {
        TLevelsDialog::CloseDialog();
        TReverbEditDialog::Data.mUnsaved = 0;
        TReverbEditDialog::CloseDialog();
        SfxManagerFixture::TearDown();
        Win32ClearMessageBoxScript();
    }
    static void Win32ClearDialogScript() { Win32ClearControlScripts(); }
};

TEST_F(SoundDialogsTest, ToolbarWantsAnInitialisedManagerAndNeverWaitsForAPerson) {
    ASSERT_FALSE(SfxManager.IsInitialised());
    // The second round shows that a refused call leaves no open mark behind: it must fail and log
    // a box again, so the log holds 1 entry and then 2.
    for (int call = 1; call <= 2; ++call) {
        EXPECT_FALSE(TSoundDialogs::ToolbarWindowOpen());
        ASSERT_EQ(Win32MessageBoxLog().size(), size_t(call));
        EXPECT_EQ(Win32MessageBoxLog().back().caption, "Sound Toolbar!");
    }
    // The mixer file is written before Open, so that it is already in place when the manager
    // starts.
    mDir.WriteFile("src/mixer.ini", "[Strips]\nstrip_count=1\nstrip_00_name=Effects\n[Default]\n");
    Open({BankRecord("Weapon", "Sword", "Hit")});
    ASSERT_TRUE(TSoundDialogs::ToolbarWindowOpen());
    EXPECT_TRUE(TSoundDialogs::ToolbarWindowOpen()); // still starting or open: no second thread
    // Nobody answers: the dialog ends and its thread clears the flag.
    EXPECT_TRUE(WaitUntil([] { return TSoundDialogs::Data.mToolbarOpen == 0; }));
}

// The thread function is called directly, so the dialog runs on the test's own thread. The script
// can therefore fill the captured locals by reference, and they are checked only after the dialog
// has returned.
TEST_F(SoundDialogsTest, ToolbarShowsTheManagerAndRunsItsButtons) {
    mDir.WriteFile("src/mixer.ini", "[Strips]\nstrip_count=1\nstrip_00_name=Effects\n[Default]\n");
    Open({BankRecord("Weapon", "Sword", "Hit")});
    SfxManager.GetSoundWorlds().SetListener(TVector3(1, 2, 3), TVector3(1, 3, 3), TVector3(0, 0, 1));
    SfxManager.Play("Weapon", "Sword", "Hit");
    std::string mixer, music, listener, reverb, active;
    bool speakerTest = false;
    int fillRange = 0;
    UINT timer = 0;
    Win32PushDialogScript([&](HWND window) {
        timer = Win32TimerInterval(window, 0);
        fillRange = int(SendMessageA(GetDlgItem(window, TSoundDialogs::FillBar), PBM_GETRANGE, FALSE, 0));
        // Sending the tick by hand refreshes the texts at once instead of waiting for the 250 ms
        // timer.
        SendMessageA(window, WM_TIMER, 0, 0);
        mixer = Text(window, TSoundDialogs::MixerText);
        music = Text(window, TSoundDialogs::MusicText);
        listener = Text(window, TSoundDialogs::ListenerText);
        reverb = Text(window, TSoundDialogs::ReverbText);
        active = Text(window, TSoundDialogs::ActiveText);
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(TSoundDialogs::SpeakerTestButton, BN_CLICKED), 0);
        speakerTest = SfxManager.IsSpeakerTestRunning();
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(TSoundDialogs::ResourceDumpButton, BN_CLICKED), 0);
        SendMessageA(window, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(TSoundDialogs::ToolbarDialogThread(nullptr), 0u);
    EXPECT_EQ(timer, 250u);
    EXPECT_EQ(fillRange, 10000);
    EXPECT_EQ(mixer, "Mixer: Default");
    EXPECT_EQ(music, "Music: None");
    // Only the first of the three listener vectors appears in the text, with two decimals for each
    // coordinate.
    EXPECT_EQ(listener, "Listener: 1.00,2.00,3.00");
    EXPECT_EQ(reverb, "RVB0: <unknown>\nRVB1: <unknown>");
    // Searching backwards from position 0 makes this a prefix test. The single Play accounts for
    // one tag and one channel, and the figure after Hz is left open.
    EXPECT_EQ(active.rfind("Sounds 0 Tags 1 Channels 1 Hz: ", 0), 0u) << active;
    EXPECT_TRUE(speakerTest);
    EXPECT_EQ(TSoundDialogs::Data.mToolbarWindow, nullptr);
    // The speaker test was started by the button in the script, so it is stopped here and cannot
    // run on into the teardown.
    SfxManager.StopSpeakerTest();
}

TEST_F(SoundDialogsTest, LevelsViewFollowsChannelsAndFallsSilent) {
    // The sound is looped so that it is still playing when the ticks below are sent, and volume 1
    // is what puts its bar at the full 32767.
    Open({BankRecord("Weapon", "Sword", "Hit", {{"Volume", "1"}, {"IsLooped", "1"}})});
    const uint32_t tag = SfxManager.Play("Weapon", "Sword", "Hit");
    const int channel = Record(tag).mChannel;
    // The channel indexes the bar and check box arrays below, so a sound that got no channel must
    // end the test here.
    ASSERT_GE(channel, 0);
    TLevelsDialog::OpenDialog();
    ASSERT_TRUE(TLevelsDialog::Data.mCreated);
    ASSERT_TRUE(TLevelsDialog::Data.mOpen);
    HWND window = TLevelsDialog::Data.mWindow;
    EXPECT_EQ(Win32TimerInterval(window, 0), 50u);
    SendMessageA(window, WM_TIMER, 0, 0);
    HWND bar = TLevelsDialog::Data.mLevelBars[channel];
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 32767);
    EXPECT_EQ(SendMessageA(TLevelsDialog::Data.mCheckBoxes[channel], BM_GETCHECK, 0, 0), BST_CHECKED);
    // Bars exist only for physical channels, so the entry just past the last one stays null.
    EXPECT_EQ(TLevelsDialog::Data.mLevelBars[SfxManager.GetPhysicalChannelCount()], nullptr);
    // Silent bands fall 3 dB a tick and stay at the bottom of the bar.
    EXPECT_EQ(TLevelsDialog::BandAttenuation[5], 96);
    // At an attenuation of 96 the spectrum bar reads 1, not 0.
    EXPECT_EQ(SendMessageA(TLevelsDialog::Data.mSpectrumBars[5], PBM_GETPOS, 0, 0), 1);

    SfxManager.Stop(tag);
    // The bar changes only on a tick, so one is needed after Stop before the level can read 0.
    SendMessageA(window, WM_TIMER, 0, 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 0);
    TLevelsDialog::OpenDialog(); // open already: nothing
    EXPECT_EQ(TLevelsDialog::Data.mWindow, window);
    TLevelsDialog::CloseDialog();
    EXPECT_FALSE(TLevelsDialog::Data.mCreated);
    EXPECT_FALSE(TLevelsDialog::Data.mOpen);
}

TEST_F(SoundDialogsTest, ReverbEditorPlaysFadersAndGuardsUnsavedChanges) {
    mDir.WriteFile("src/reverb.ini", kReverbs);
    Open({BankRecord("Weapon", "Sword", "Hit")});
    TReverbBank& bank = SfxManager.GetReverbBank();
    ASSERT_EQ(bank.GetReverbCount(), 2);
    TReverbEditDialog::OpenDialog();
    ASSERT_TRUE(TReverbEditDialog::IsOpen());
    HWND window = TReverbEditDialog::Data.mWindow;
    HWND list = GetDlgItem(window, TReverbEditDialog::SetList);
    EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 2);
    // The list sorts its names: Cave first.
    char name[64];
    SendMessageA(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, "Cave");
    EXPECT_EQ(SendMessageA(GetDlgItem(window, TReverbEditDialog::InputDampingMode), CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(Text(window, 2054), "Decay\nTime");

    // Choosing a set shows it on the faders.
    SendMessageA(list, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL does not notify the parent window, so the selection change is sent by hand.
    // Entry 1 of the sorted list is Hall.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(TReverbEditDialog::SetList, CBN_SELCHANGE), LPARAM(list));
    ASSERT_NE(TReverbEditDialog::Selected(), nullptr);
    EXPECT_EQ(TReverbEditDialog::Selected()->GetName(), TString("Hall"));
    EXPECT_EQ(Text(window, TReverbEditDialog::NameEdit), "Hall");
    // The value read back from the slider, whose steps are 0.06 s apart.
    EXPECT_EQ(Text(window, 2041), "2.52\nSeconds");

    // Moving a fader shows its value and marks the window unsaved.
    HWND decay = GetDlgItem(window, 2034);
    // Emptying the recorded drawing first means that the count below covers only what this one
    // fader move draws.
    Win32ClearDrawing(GetDlgItem(window, TReverbEditDialog::InputResponse));
    SendMessageA(decay, TBM_SETPOS, TRUE, 500);
    // TBM_SETPOS sends no scroll message either, so the window learns of the move from this one,
    // which carries the fader's handle. Position 500 gives 500 * 0.06 = 30.00 seconds.
    SendMessageA(window, WM_VSCROLL, 0, reinterpret_cast<LPARAM>(decay));
    EXPECT_EQ(Text(window, 2041), "30.00\nSeconds");
    EXPECT_TRUE(TReverbEditDialog::Data.mUnsaved);
    const auto drawing = Win32DrawingOf(GetDlgItem(window, TReverbEditDialog::InputResponse));
    ASSERT_EQ(drawing.size(), 32u); // the clearing rectangle and 31 lines
    // The white rectangle has to come first: it wipes the old curve, and drawn later it would wipe
    // the new black lines.
    EXPECT_EQ(drawing[0].op, "rectangle");
    EXPECT_EQ(drawing[0].mode, R2_WHITE);
    EXPECT_EQ(drawing[1].mode, R2_BLACK);

    // Closing with unsaved changes asks; No keeps the window.
    Win32PushMessageBoxAnswer(IDNO);
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(TReverbEditDialog::IsOpen());
    EXPECT_EQ(Win32MessageBoxLog().back().caption, "Unsaved changes!");

    // New twice with the name shown makes two more sets of that name;
    // Delete takes the first of that name in bank order.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(TReverbEditDialog::NewButton, BN_CLICKED), 0);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(TReverbEditDialog::NewButton, BN_CLICKED), 0);
    ASSERT_EQ(bank.GetReverbCount(), 4);
    EXPECT_EQ(GetFocus(), GetDlgItem(window, TReverbEditDialog::NameEdit));
    EXPECT_TRUE(TReverbEditDialog::CheckForDuplicateReverbs());
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(TReverbEditDialog::DeleteButton, BN_CLICKED), 0);
    ASSERT_EQ(bank.GetReverbCount(), 3);
    // The bank held Hall, Cave, Hall, Hall. Deleting the first Hall moves Cave to index 0 and
    // leaves nothing selected.
    EXPECT_EQ(bank.GetReverb(0).GetName(), TString("Cave"));
    EXPECT_EQ(TReverbEditDialog::Selected(), nullptr);
    EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 3);

    // Revert reads the file again; Yes closes without writing.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(TReverbEditDialog::RevertButton, BN_CLICKED), 0);
    // The two added sets were never saved, so the file still gives its original two.
    EXPECT_EQ(bank.GetReverbCount(), 2);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(TReverbEditDialog::PanicButton, BN_CLICKED), 0);
    Win32PushMessageBoxAnswer(IDYES);
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(TReverbEditDialog::IsOpen());
    EXPECT_FALSE(TReverbEditDialog::Data.mCreated);
}

TEST_F(SoundDialogsTest, ControlUtilitiesReadAndWriteControls) {
    TSoundDialogs::RegisterTemplates();
    // The templates must be registered before this call. With no dialog procedure passed, no
    // editor code reacts to the controls, and the values read back come from the utilities alone.
    HWND window = CreateDialogParamA(TSoundDialogs::Module(), MAKEINTRESOURCEA(TSoundDialogs::ReverbEditTemplate),
                                     nullptr, nullptr, 0);
    ASSERT_NE(window, nullptr);
    HWND edit = GetDlgItem(window, TReverbEditDialog::NameEdit);
    TSoundDialogs::SetEditBoxFloat(edit, 1.234f);
    // The edit box keeps two decimals, so 1.234 comes back as 1.23.
    EXPECT_FLOAT_EQ(TSoundDialogs::GetEditBoxFloat(edit), 1.23f);
    TSoundDialogs::SetEditBoxInt(edit, 7);
    TSoundDialogs::AddEditBoxInt(edit, 5, 0, 10);
    // The sum is held to the given limits: 7 + 5 = 12 becomes 10. Below, 10 - 20 = -10 is raised
    // to 0.5.
    EXPECT_EQ(TSoundDialogs::GetEditBoxInt(edit), 10);
    TSoundDialogs::AddEditBoxFloat(edit, -20, 0.5f, 3.0f);
    EXPECT_FLOAT_EQ(TSoundDialogs::GetEditBoxFloat(edit), 0.5f);
    TSoundDialogs::SetEditBoxString(edit, "not a number");
    EXPECT_EQ(TSoundDialogs::GetEditBoxInt(edit), 0);

    HWND fader = GetDlgItem(window, 2033);
    SendMessageA(fader, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10000));
    TSoundDialogs::SetFaderFloat(fader, 0.25f);
    // A vertical trackbar has its minimum at the top, so the value runs against the position: (1 -
    // 0.25) * 10000 = 7500. The 2.0 below is too large and ends at position 0, the same as 1.0.
    EXPECT_EQ(SendMessageA(fader, TBM_GETPOS, 0, 0), 7500);
    EXPECT_FLOAT_EQ(TSoundDialogs::GetFaderFloat(fader), 0.25f);
    TSoundDialogs::SetFaderFloat(fader, 2.0f);
    EXPECT_EQ(SendMessageA(fader, TBM_GETPOS, 0, 0), 0);

    HWND check = GetDlgItem(window, 2048);
    TSoundDialogs::SetCheckBoxBool(check, true);
    EXPECT_TRUE(TSoundDialogs::GetCheckBoxBool(check));
    SendMessageA(check, BM_SETCHECK, BST_INDETERMINATE, 0);
    // Only the checked state counts as true, so the third, indeterminate state reads as false.
    EXPECT_FALSE(TSoundDialogs::GetCheckBoxBool(check));

    HWND combo = GetDlgItem(window, TReverbEditDialog::InputDampingMode);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    int marker = 0;
    TSoundDialogs::SetComboBoxData(combo, 0, &marker);
    EXPECT_EQ(TSoundDialogs::GetComboBoxData(combo, 0), &marker);
    // The combo box reports a bad index as CB_ERR, which is -1 and would be a non-null pointer if
    // simply cast. The utility must turn it into null, for -1 (no selection) as well as for an
    // index past the end.
    EXPECT_EQ(TSoundDialogs::GetComboBoxData(combo, -1), nullptr);
    EXPECT_EQ(TSoundDialogs::GetComboBoxData(combo, 5), nullptr);
    DestroyWindow(window);

    Win32ClearFileDialogScript();
    Win32PushFileDialogAnswer("/tmp/take.pcm");
    char chosen[260];
    EXPECT_TRUE(TSoundDialogs::UserSelectFilename(chosen, sizeof(chosen), TString("../pcm")));
    EXPECT_STREQ(chosen, "/tmp/take.pcm");
    ASSERT_FALSE(Win32FileDialogLog().empty());
    EXPECT_EQ(Win32FileDialogLog().back().title, "Select PCM file");
    EXPECT_EQ(Win32FileDialogLog().back().filters.size(), 2u);
    // One answer was queued and is used up, so this second dialog counts as cancelled. The buffer
    // must then be emptied and not keep the earlier path.
    EXPECT_FALSE(TSoundDialogs::UserSelectFilename(chosen, sizeof(chosen), TString("")));
    EXPECT_STREQ(chosen, "");
}

TEST_F(SoundDialogsTest, RealTimeViewDrawsIntoItsConsoleUntilToggledOff) {
    Open({BankRecord("Weapon", "Sword", "Hit")});
    rtsoundview.Toggle();
    // The view's thread redraws the console all the time: what a finished
    // picture shows is waited for as a whole, not read in the middle of a
    // redraw.
    ASSERT_TRUE(WaitUntil([] {
        // The test for an empty row comes before its first character is read, since the row may
        // not have been drawn yet.
        return Win32ConsoleExists() && !Win32ConsoleRow(1).empty() && Win32ConsoleRow(1)[0] == '0' &&
               Win32ConsoleRow(0).rfind("CH  A R L C SF", 0) == 0 && Win32ConsoleAttribute(0, 0) == 23 &&
               Win32ConsoleAttribute(0, 1) == 7;
    }));
    EXPECT_EQ(Win32ConsoleSize().X, 132);
    EXPECT_FALSE(Win32ConsoleCursorVisible());
    rtsoundview.Toggle();
    // Nothing is waited for here, so Toggle must not return before the view has stopped and its
    // console is gone.
    EXPECT_FALSE(rtsoundview.IsRunning());
    EXPECT_FALSE(rtsoundview.IsStarted());
    EXPECT_FALSE(Win32ConsoleExists());
}

} // namespace
