// Movie descriptions (".md") and the movie dialog that plays them.
#include "DravexGame/GUI/Common/MovieDialog.h"
#include "DravexGame/GUI/Common/DialogTransitions.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/BinkDecoder.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>
#include <string>

// Loads movie descriptions from small text files in a scratch directory, then plays a movie dialog
// through showing, hiding and fading. The dialog tests share a fixture that freezes the
// performance counter, so real time moves only when a test advances it. A frame then runs in a
// fixed order: the clock, the task manager that steps the decoder and the fades, and last the
// dialog, which notices when a fade has ended. Tests that need a fade half done, or a change
// without any frame, step these parts by hand or skip them.
TEST(MovieDescription, KeysTheFileLeavesOutKeepTheirValuesButSoundtracksEmpty) {
    TScratchDir dir;
    // The text mixes both line endings, spaces around the equals sign, a trailing comment, a line
    // without an equals sign and an unknown key; the load has to accept them all.
    std::string path = dir.WriteFile("Menu.md", "ClassName = TMDFile\r\n"
                                                "moviefilename = menu.bik // the loop\r\n"
                                                "Soundtrack=MenuMusic\n"
                                                "no equals sign here\n"
                                                "Unknown=1\n");
    TMDFile description;
    ASSERT_EQ(description.Load(path.c_str()).GetCode(), kErrOk);
    EXPECT_STREQ(description.MovieFilename.GetData(), "menu.bik");
    EXPECT_FLOAT_EQ(description.LetterBoxHeight, 1.0f);
    EXPECT_STREQ(description.Soundtrack.GetData(), "MenuMusic");

    // These values play the part of what an earlier load left behind. The second file names none
    // of them, so whatever survives was kept by Load and whatever is empty was cleared by it.
    description.Mixer = "movie";
    description.Soundtrack2 = "Old";
    description.LetterBoxHeight = 0.75f;
    std::string bare = dir.WriteFile("Bare.md", "ClassName=TMDFile\nMovieFilename=other.bik\n");
    ASSERT_EQ(description.Load(bare.c_str()).GetCode(), kErrOk);
    EXPECT_STREQ(description.MovieFilename.GetData(), "other.bik");
    EXPECT_STREQ(description.Mixer.GetData(), "movie");
    EXPECT_FLOAT_EQ(description.LetterBoxHeight, 0.75f);
    EXPECT_TRUE(description.Soundtrack.IsEmpty());
    EXPECT_TRUE(description.Soundtrack2.IsEmpty());
}

// The comparison is case-sensitive, and a file that starts with another key is refused as well. A
// refused file must leave the description untouched: its second line names a movie, yet
// MovieFilename stays empty.
TEST(MovieDescription, OnlyTheExactClassNameLoads) {
    TScratchDir dir;
    for (const char* first : {"ClassName=tmdfile", "ClassName=TParameters", "MovieFilename=x.bik"}) {
        std::string path = dir.WriteFile("Bad.md", std::string(first) + "\nMovieFilename=bad.bik\n");
        TMDFile description;
        EXPECT_EQ(description.Load(path.c_str()).GetCode(), kErrFail) << first;
        EXPECT_TRUE(description.MovieFilename.IsEmpty()) << first;
    }
    TMDFile missing;
    EXPECT_EQ(missing.Load((dir / "Absent.md").c_str()).GetCode(), kErrFail);
}

// --- The movie dialog ---

namespace {

// A movie dialog whose decoder runs on the test's own task manager, shown
// and hidden frame by frame on a held real-time clock.
class TTestMovieDialog : public TMovieDialog {
public:
    explicit TTestMovieDialog(TDynamicTaskManager* manager) : mManager(manager) {}
    // Hands the dialog the fixture's manager, so that its decoder and fades move only when the
    // test calls Process.
    TDynamicTaskManager* GetTaskManager() override { return mManager; }

private:
    TDynamicTaskManager* mManager;
};

class MovieDialogTest : public testing::Test {
protected:
    MovieDialogTest() {
        // The counter is frozen before the timer is reset, so the first frame is measured from a
        // held value. The fade time of 0.1 s is six frames of 1/60 s, which is why ten frames are
        // enough to see a fade through.
        Win32FreezePerformanceCounter();
        GetRealTimeTimer().ResetFrame();
        GetRealTimeTimer().Update();
        SetGameConfig(new TGameConfig(TString("absent.cfg"), TString("")));
        GetGameConfig()->MenuDialogFadeTime = 0.1f;
        // The movie is named before Initialize, and the tests expect a decoder to exist from then
        // on, even while the dialog is hidden.
        mDialog.GetDescription().MovieFilename = "menu.bik";
        mDialog.Initialize(nullptr, nullptr, TString("Menu"), false);
        mDialog.SetSize(TVector2(800.0f, 600.0f));
    }
    ~MovieDialogTest() override {
        ReleaseGameConfig();
        Win32ThawPerformanceCounter();
    }
    // One frame of 1/60 s: the clock, the decoder's manager, the dialog.
    void Frame() {
        Win32AdvancePerformanceCounter(LONGLONG(1e9 / 60));
        GetRealTimeTimer().Update();
        mManager.Process();
        mDialog.Update();
    }

    // Declared before the dialog, so it is destroyed after it: the dialog still has a live manager
    // while it goes away.
    TDynamicTaskManager mManager;
    TTestMovieDialog mDialog{&mManager};
};

TEST_F(MovieDialogTest, ShowingLetterBoxesTheLoopingMovie) {
    ASSERT_NE(mDialog.GetDecoder(), nullptr);
    EXPECT_TRUE(mDialog.GetDecoder()->GetRepeat());
    EXPECT_TRUE(mDialog.GetDecoder()->IsFinished()); // nothing runs while hidden
    mDialog.GetDescription().LetterBoxHeight = 0.75f;
    mDialog.SetHidden(false);
    TSimpleIcon& background = mDialog.GetBackground();
    // 0.75 of the height of 600 is 450; the 150 left over is split evenly, which puts the top edge
    // at 75.
    EXPECT_FLOAT_EQ(background.GetSize().y, 450.0f);
    EXPECT_FLOAT_EQ(background.GetControlTrans2D().y, 75.0f);
    EXPECT_FALSE(background.GetUseHitTestMap());
    EXPECT_EQ(background.GetTexture(), mDialog.GetDecoder()->GetRenderedMovieFrame());
    for (int i = 0; i < 3 * TBinkDecoder::GetMovieLength(); ++i) Frame();
    EXPECT_TRUE(mDialog.GetDecoder()->IsPlaying()); // the repeat flag loops it
}

TEST_F(MovieDialogTest, HidingFadesOutFirstAndShowingAgainAbandonsTheFade) {
    mDialog.SetHidden(false);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(mDialog.IsFading());
    EXPECT_EQ(mDialog.GetBlendColour().GetWord(), 0xFFFFFFFFu);

    mDialog.SetHidden(true);
    EXPECT_TRUE(mDialog.GetDecoder()->IsFinished()); // the movie stops at once
    EXPECT_TRUE(mDialog.IsFadingOut());
    Frame();
    EXPECT_FALSE(mDialog.IsHidden());
    // Only one frame of the fade-out has run. If showing did not cancel it, the ten frames below
    // would finish the fade and hide the dialog.
    mDialog.SetHidden(false); // before the fade-out ends
    EXPECT_FALSE(mDialog.IsFadingOut());
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(mDialog.IsHidden());

    mDialog.SetHidden(true);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_TRUE(mDialog.IsHidden());
    EXPECT_FALSE(mDialog.IsFading());
}

// No frame runs between a hide and its check, so a hide that waited for a fade would still find
// the dialog visible.
TEST_F(MovieDialogTest, HidingDuringShutdownOrWithoutFadesIsImmediate) {
    mDialog.SetHidden(false);
    GetGameConfig()->QuitRequested = true;
    mDialog.SetHidden(true);
    EXPECT_TRUE(mDialog.IsHidden());
    // Cleared again so that the second half depends on the fade switch alone.
    GetGameConfig()->QuitRequested = false;

    mDialog.SetFadeEnabled(false);
    mDialog.SetHidden(false);
    EXPECT_FALSE(mDialog.IsFading());
    mDialog.SetHidden(true);
    EXPECT_TRUE(mDialog.IsHidden());
}

// The fades are transitions on the dialog's manager: the manager's passes
// blend the dialog's colour, and the dialog only watches them end.
TEST_F(MovieDialogTest, AFadeTransitionOnTheDialogsManagerDrivesTheFade) {
    mDialog.SetHidden(false);
    TFadeTransition* fade = mDialog.GetFadeIn();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(&fade->GetManager(), &mManager);
    EXPECT_EQ(fade->GetControl(), &mDialog);
    EXPECT_EQ(fade->mFadeFrom.GetWord(), 0x00FFFFFFu);
    EXPECT_EQ(fade->mFadeTo.GetWord(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(fade->mDuration, 0.1f);
    // No pass has run yet, so the dialog already carries the fade's start colour: white with zero
    // alpha.
    EXPECT_EQ(mDialog.GetBlendColour().GetWord(), 0x00FFFFFFu);

    Win32AdvancePerformanceCounter(LONGLONG(1e9 / 60));
    GetRealTimeTimer().Update();
    mManager.Process(); // the dialog's own update is not needed for the blend
    EXPECT_GT(fade->GetProgress(), 0.0f);
    // The alpha byte is the progress times 255, cut to a whole number: a progress of 0.5 would
    // give 127.
    EXPECT_EQ(mDialog.GetBlendColour().GetWord() >> 24, uint32_t(fade->GetProgress() * 255.0f));

    mDialog.SetHidden(true);
    EXPECT_EQ(mDialog.GetFadeIn(), nullptr) << "a hide abandons the fade-in";
    ASSERT_NE(mDialog.GetFadeOut(), nullptr);
    EXPECT_EQ(mDialog.GetFadeOut()->mFadeTo.GetWord(), 0x00FFFFFFu);
    EXPECT_TRUE(IsDialogTransitionRunning(mManager));
    DestroyDialogTransitions(mManager); // dropped early by its manager
    // The dialog takes a vanished fade-out for a finished one: this update hides it and sets the
    // end colour, though the blend never got there.
    mDialog.Update();
    EXPECT_TRUE(mDialog.IsHidden());
    EXPECT_EQ(mDialog.GetBlendColour().GetWord(), 0x00FFFFFFu) << "the end colour all the same";
}

// Fades the dialog has let go of no longer touch it: a dialog shown
// without a fade during its fade-out is untinted, and one destroyed while
// it fades leaves nothing behind that reaches it.
TEST_F(MovieDialogTest, FadesItHasLetGoOfLeaveTheDialogAlone) {
    mDialog.SetHidden(false);
    for (int i = 0; i < 10; ++i) Frame();
    mDialog.SetHidden(true);
    Frame();
    // Fades are switched off while the fade-out is still on the manager; the ten frames give it
    // time to tint or hide the dialog if it were still attached.
    mDialog.SetFadeEnabled(false);
    mDialog.SetHidden(false);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(mDialog.IsHidden());
    EXPECT_EQ(mDialog.GetBlendColour().GetWord(), 0xFFFFFFFFu);

    // Made on the heap so that it can be deleted in mid-fade while the manager goes on running
    // passes.
    auto* other = new TTestMovieDialog(&mManager);
    other->Initialize(nullptr, nullptr, TString("Other"), false);
    other->SetHidden(false);
    Frame();
    delete other;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(IsDialogTransitionRunning(mManager));
}

} // namespace
