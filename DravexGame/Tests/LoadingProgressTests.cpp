/*
 * Checks how a loading bar learns the length of a load from earlier runs. Start reads the stages
 * stored for a level, or the default ones if the level has none; each CheckPoint ends the running
 * stage, begins the next and pumps the screen; Finish writes the measured times back, and
 * SetFinished then ends the loading tasks and hides the bar. Time passes only when a test advances
 * the frozen clock, so the durations, estimates and frame counts are exact to within rounding. The
 * fixture supplies the scratch folders, configuration, overlay world and counters that the bar
 * works with.
 */
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/System/ProgressBar.h"

#include "Middleware/Granny/Granny.h"
#include "Platform/Win32/windows.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/FileTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The system clock frozen and moved by hand; a configuration whose resource
// path is in a scratch directory with the timing-file directory beside it;
// the loading-screen task manager, an overlay world and counting frame and
// hint functions.
class LoadingProgressTest : public testing::Test {
protected:
    void SetUp() override {
        // The clock is frozen before anything reads it and thawed last in TearDown, so no real
        // time gets into a measurement.
        GrannyFreezeSystemClock();
        Win32SetUserLocaleOverride("en", "GB", "English");
        Win32SetNetworkUserOverride("tester");
        std::filesystem::create_directories(mDir / "Resource");
        std::filesystem::create_directories(TimingDir());
        // The division binds tighter than the plus signs, so the folder path is complete before
        // the text is joined. The hint interval of 2 seconds is what the pump test counts on.
        mDir.WriteFile("concept.cfg", "[Resources]\nResource path=" + mDir / "Resource" +
                                          "\n[Transitions]\nSecsBetweenLoadingHints=2\n");
        TGameConfig* config = new TGameConfig(TString((mDir / "concept.cfg").c_str()), TString(""));
        SetGameConfig(config);
        config->ReadConfig();
        CreateLoadingTaskManager();
        SetLoadingOverlayWorld(&mWorld);
        // The counters are static and outlive a test, so each test has to zero them. They are
        // static because lambdas without captures, which can pass as plain function pointers,
        // could not reach members of the fixture.
        sFrames = sHints = 0;
        SetLoadingFrameFunction([] { ++sFrames; });
        SetLoadingHintFunction([] { ++sHints; });
        Advance(1.0); // well clear of the last test's pumps
    }
    void TearDown() override {
        // The bar's reference is given up while the task manager and overlay world it worked with
        // still exist.
        if (mBar) mBar->Release();
        ReleaseLoadingTaskManager();
        // The overlay world is a fixture member, so the global pointer to it must not outlast the
        // test.
        SetLoadingOverlayWorld(nullptr);
        SetLoadingFrameFunction(nullptr);
        SetLoadingHintFunction(nullptr);
        ReleaseGameConfig();
        Win32SetUserLocaleOverride(nullptr, nullptr, nullptr);
        Win32SetNetworkUserOverride(nullptr);
        GrannyThawSystemClock();
    }

    std::string TimingDir() const { return mDir / "DynamicResources/CodeGeneratedData"; }
    std::string TimingFile(const std::string& stem) const { return TimingDir() + "/" + stem + ".ckp"; }
    void WriteTiming(const std::string& stem, const std::string& text) const {
        mDir.WriteFile("DynamicResources/CodeGeneratedData/" + stem + ".ckp", text);
    }
    // The timing file with every duration rounded to the millisecond: the
    // loading clock counts float milliseconds since the process first read it,
    // so a stage stepped by exactly 1.5 s can be stored as 1.500002.
    std::string ReadTiming(const std::string& stem) const {
        std::string text = mDir.ReadFile("DynamicResources/CodeGeneratedData/" + stem + ".ckp");
        const std::string key = "fDuration=";
        // The search goes on from just behind the key, before the number that was replaced, so a
        // change in the number's length cannot make it skip an entry.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size())) {
            size_t start = at + key.size();
            size_t end = text.find_first_not_of("0123456789.-", start);
            // The last number may run to the end of the text when no newline follows it.
            if (end == std::string::npos) end = text.size();
            // For example 1.500002 becomes 1500.002 milliseconds, rounds to 1500 and is written
            // back as 1.500000.
            double seconds = std::round(std::atof(text.substr(start, end - start).c_str()) * 1000.0) / 1000.0;
            char rounded[32];
            std::snprintf(rounded, sizeof rounded, "%.6f", seconds);
            text.replace(start, end - start, rounded);
        }
        return text;
    }
    static void Advance(double seconds) { GrannyAdvanceSystemClock(seconds); }
    // The loading clock in seconds, the unit in which the bar keeps its start and estimated end.
    static float Now() { return GetLoadingTickCount() * 0.001f; }

    // A bar this test keeps a reference to.
    TProgressBar& NewBar() {
        // Call this once per test, since TearDown releases only the bar held in mBar; further bars
        // need a reference and release of their own. The extra reference lets a test question the
        // bar after SetFinished has ended it.
        mBar = new TProgressBar;
        mBar->AddRef();
        return *mBar;
    }
    // Runs the loading screen's tasks at the clock's now, whatever the pump's
    // own pace.
    void ProcessAt(double secondsLater) {
        Advance(secondsLater);
        // The additional 50 ms exceed the 33 ms pace, so the pump is sure to run. They count as
        // elapsed time too: ProcessAt(0.45) moves the clock by half a second.
        Advance(0.05);
        PumpLoadingScreen();
    }

    TScratchDir mDir;
    T2DWorld mWorld;
    TProgressBar* mBar = nullptr;
    static int sFrames;
    static int sHints;
};
int LoadingProgressTest::sFrames = 0;
int LoadingProgressTest::sHints = 0;

// Gives each stage as "id:name" in the bar's order, so one comparison covers ids, names and
// sequence.
std::vector<std::string> Stages(const TProgressBar& bar) {
    std::vector<std::string> names;
    for (const TCheckPoint* checkPoint : bar.GetCheckPoints())
        names.push_back(std::to_string(checkPoint->mID) + ":" + checkPoint->mName.GetData());
    return names;
}

TEST_F(LoadingProgressTest, TimingFileIsNamedByTheTextBeforeTheFirstDot) {
    std::string resource = mDir / "Resource";
    EXPECT_EQ(std::string(GetCheckPointFileName("Level01.lay.bak").GetData()),
              resource + "/..\\DynamicResources\\CodeGeneratedData\\Level01.ckp");
    EXPECT_EQ(std::string(GetCheckPointFileName("Initialisation").GetData()),
              resource + "/..\\DynamicResources\\CodeGeneratedData\\Initialisation.ckp");
}

TEST_F(LoadingProgressTest, FirstRunPredictsOneSecondAStageAndWritesWhatItMeasured) {
    TProgressBar& bar = NewBar();
    bar.Start("Loading", "Level01.lay");
    // Neither the level nor the default has a timing file yet, so there is nothing to predict
    // from.
    EXPECT_TRUE(bar.GetCheckPoints().empty());
    ASSERT_TRUE(bar.IsVisible());
    // The border, the bar and the text.
    EXPECT_EQ(mWorld.GetObjects().size(), 3u);
    EXPECT_FLOAT_EQ(bar.GetBorder()->mTopLeft.x, 0.07080078125f);
    EXPECT_FLOAT_EQ(bar.GetBorder()->mTopLeft.y, 0.845703125f);
    EXPECT_STREQ(bar.GetBar()->mTexture.GetData(), "ProgressBar.tga");
    EXPECT_FLOAT_EQ(bar.GetBar()->mSize.x, 0.0f);
    EXPECT_FLOAT_EQ(bar.GetText()->mTop, 0.9384765625f);

    bar.CheckPoint("Loading Layout");
    const TCheckPoint* first = bar.GetCurrent();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->mDuration, 1.0f) << "a stage never measured is predicted at one second";
    // A stage lasts from its own check point to the next one, or to Finish for the last: 2.0
    // seconds here, then 0.5.
    Advance(2.0);
    bar.CheckPoint("Initialising New Grid");
    Advance(0.5);
    bar.Finish();
    EXPECT_EQ(ReadTiming("Level01"), "TCheckPoint:id=0,sCheckPointName=Loading Layout,fDuration=2.000000\n"
                                     "TCheckPoint:id=1,sCheckPointName=Initialising New Grid,fDuration=0.500000\n");
    // The times go to the level's file only; the default file is not created by a run.
    EXPECT_FALSE(std::filesystem::exists(TimingFile("Loading")));

    // Finishing the bar ends every loading-screen task and takes the bar down.
    bar.SetFinished();
    EXPECT_FALSE(bar.IsVisible());
    EXPECT_TRUE(mWorld.GetObjects().empty());
    EXPECT_EQ(GetLoadingTaskManager()->GetNumChildren(), 0);
}

TEST_F(LoadingProgressTest, StoredStagesAreReusedAndUnreachedOnesDropped) {
    WriteTiming("Loading", "TCheckPoint:id=0,sCheckPointName=A,fDuration=4.000000\n"
                           "TCheckPoint:id=1,sCheckPointName=B,fDuration=6.000000\n"
                           "TCheckPoint:id=2,sCheckPointName=C,fDuration=1.000000\n");
    TProgressBar& bar = NewBar();
    bar.Start("Loading", "Level02");
    EXPECT_EQ(Stages(bar), (std::vector<std::string>{"0:A", "1:B", "2:C"})) << "the default file serves a new level";
    // The prediction is the sum of the stored stages: 4 + 6 + 1 = 11 seconds.
    EXPECT_NEAR(bar.GetEstimatedEnd() - bar.GetStartTime(), 11.0f, 1e-4f);

    // Stored stages are matched by position, not by name: "Layout" takes the place of A and "Grid"
    // that of B. C is never reached, so it is missing from the file written below.
    bar.CheckPoint("Layout");
    Advance(3.0);
    bar.CheckPoint("Grid");
    Advance(1.0);
    bar.Finish();
    EXPECT_EQ(ReadTiming("Level02"), "TCheckPoint:id=0,sCheckPointName=Layout,fDuration=3.000000\n"
                                     "TCheckPoint:id=1,sCheckPointName=Grid,fDuration=1.000000\n");

    // The level's own file now wins over the default.
    TProgressBar* again = new TProgressBar;
    again->AddRef();
    again->Start("Loading", "Level02");
    EXPECT_EQ(Stages(*again), (std::vector<std::string>{"0:Layout", "1:Grid"}));
    again->Release();
}

// The scale is the time taken divided by the time stored over the finished stages, kept between
// 0.2 and 2. So 3 / 1 is cut to 2 and 1 / 10 raised to 0.2, while 7.5 / 10 stays 0.75. In the last
// case the stages are so short that the scale stays at 1.
TEST_F(LoadingProgressTest, TimeScaleFollowsTheRunClampedToAFifthAndDouble) {
    struct TCase {
        float stored; // each of the first two stages
        float taken;
        float scale;
    };
    const TCase cases[] = {
        {1.0f, 2.0f, 2.0f}, {1.0f, 3.0f, 2.0f}, {10.0f, 7.5f, 0.75f}, {10.0f, 1.0f, 0.2f}, {0.4f, 0.3f, 1.0f}};
    for (const TCase& c : cases) {
        char line[200];
        std::string text;
        for (int id = 0; id < 3; ++id) {
            std::snprintf(line, sizeof line, "TCheckPoint:id=%d,sCheckPointName=S,fDuration=%f\n", id,
                          double(c.stored));
            text += line;
        }
        WriteTiming("Scaled", text);
        TProgressBar* bar = new TProgressBar;
        bar->AddRef();
        bar->Start("Loading", "Scaled");
        bar->CheckPoint("one");
        Advance(c.taken);
        bar->CheckPoint("two");
        Advance(c.taken);
        // The third stage has begun but taken no time, so only the first two count towards the
        // scale.
        bar->CheckPoint("three");
        EXPECT_NEAR(bar->GetTimeScaleValue(), c.scale, 1e-3f) << c.stored << " " << c.taken;
        // Stages not yet run are predicted at the scale.
        float now = Now();
        // Two measured stages plus one predicted: in the third case 2 * 7.5 + 0.75 * 10 = 22.5
        // seconds.
        float expected = 2.0f * c.taken + c.scale * c.stored;
        EXPECT_NEAR(bar->EstimatedTotal(now), expected, 2e-3f);
        bar->SetFinished();
        bar->Release();
        // SetFinished has ended the tasks, so the next case begins with a new manager.
        CreateLoadingTaskManager();
    }
}

TEST_F(LoadingProgressTest, FractionFollowsTheEstimateAndNeverGoesBack) {
    WriteTiming("Level03", "TCheckPoint:id=0,sCheckPointName=Only,fDuration=1.000000\n");
    TProgressBar& bar = NewBar();
    bar.Start("Loading", "Level03");
    float start = bar.GetStartTime();
    bar.CheckPoint("Only");
    // Half a second into a stage predicted at one second.
    ProcessAt(0.45);
    EXPECT_NEAR(bar.GetFraction(), 0.5f, 1e-3f);
    EXPECT_NEAR(bar.GetBar()->mSize.x, 0.5f * 0.3525390625f, 1e-3f);
    // The texture is cut at the same fraction as the width, so the visible part keeps its scale.
    EXPECT_NEAR(bar.GetBar()->mUVMax.x, 0.5f, 1e-3f) << "the image is revealed, not stretched";

    // Overrunning by 1.5 s: the estimate creeps by a tenth of a second.
    float before = bar.GetEstimatedEnd();
    ProcessAt(1.95);
    EXPECT_NEAR(bar.GetEstimatedEnd() - before, 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(bar.GetFraction(), 1.0f);

    // Far behind: the estimate jumps, and the bar does not go back.
    ProcessAt(20.0);
    // The new estimate lies beyond the present time, so elapsed time over estimate would be less
    // than 1; the bar holds the largest fraction it has shown.
    EXPECT_GT(bar.GetEstimatedEnd() - start, Now() - start);
    EXPECT_FLOAT_EQ(bar.GetFraction(), 1.0f);
}

TEST_F(LoadingProgressTest, PumpDrawsAtMostOnceInThirtyThreeMilliseconds) {
    PumpLoadingScreen();
    EXPECT_EQ(sFrames, 0) << "nothing to show without a task";

    TProgressBar& bar = NewBar();
    bar.Start("Loading", "Level04");
    PumpLoadingScreen();
    // No time passes between Start and this pump, so together they draw a single frame.
    EXPECT_EQ(sFrames, 1);
    Advance(0.010);
    PumpLoadingScreen();
    EXPECT_EQ(sFrames, 1) << "10 ms after the last pump";
    // This is 40 ms after the last drawn frame but only 30 ms after the skipped pump: a skipped
    // pump does not restart the 33 ms interval.
    Advance(0.030);
    bar.CheckPoint("Stage"); // check points pump too
    EXPECT_EQ(sFrames, 2);

    // Hints change every SecsBetweenLoadingHints.
    EXPECT_EQ(sHints, 0);
    // The clock moves by 2.05 seconds, which passes the 2 second interval. The next step of 1.05
    // is too short for another hint, and the one after it brings the total to 2.10.
    ProcessAt(2.0);
    EXPECT_EQ(sHints, 1);
    ProcessAt(1.0);
    EXPECT_EQ(sHints, 1);
    ProcessAt(1.0);
    EXPECT_EQ(sHints, 2);
}

TEST_F(LoadingProgressTest, SetFinishedEndsTheOtherLoadingTasks) {
    // A task that does nothing and never finishes by itself, so only SetFinished can have ended
    // it.
    struct TDialogTask : TDynamicTask {
        explicit TDialogTask(TDynamicTaskManager& manager) : TDynamicTask(manager) {}
        void Process() override {}
    };
    TDynamicTask* dialog = new TDialogTask(*GetLoadingTaskManager());
    // Keeps the task alive after the manager has let go of it, so that its state can still be
    // read.
    dialog->AddRef();
    TProgressBar& bar = NewBar();
    bar.Start("Loading", "Level05");
    bar.Finish();
    bar.SetFinished();
    EXPECT_TRUE(dialog->IsFinished());
    EXPECT_EQ(GetLoadingTaskManager()->GetNumChildren(), 0);
    dialog->Release();
}

TEST_F(LoadingProgressTest, WithoutOverlayOrWritableFolderStagesAreStillMeasured) {
    // Without an overlay world there is nothing to show the bar in, but its stages are timed and
    // written as usual.
    SetLoadingOverlayWorld(nullptr);
    TProgressBar& bar = NewBar();
    bar.Start("Loading", "Level06");
    EXPECT_FALSE(bar.IsVisible());
    bar.CheckPoint("Stage");
    Advance(1.5);
    bar.Finish();
    EXPECT_EQ(ReadTiming("Level06"), "TCheckPoint:id=0,sCheckPointName=Stage,fDuration=1.500000\n");

    // With the folder gone, Finish must neither fail nor create it again.
    std::filesystem::remove_all(TimingDir());
    TProgressBar* unwritable = new TProgressBar;
    unwritable->AddRef();
    unwritable->Start("Loading", "Level07");
    unwritable->CheckPoint("Stage");
    unwritable->Finish();
    EXPECT_FALSE(std::filesystem::exists(TimingDir())) << "skipped silently";
    unwritable->Release();
}

TEST_F(LoadingProgressTest, BrokenTimingLinesAreReportedWithFileAndLine) {
    std::string longLine = "TCheckPoint:id=5,sCheckPointName=" + std::string(260, 'x') + ",fDuration=1.0";
    WriteTiming("Broken", "TCheckPoint:id=0,sCheckPointName=Layout,fDuration=2.000000\r\n"
                          "\n"
                          "TCheckPoint:id=x,sCheckPointName=Bad,fDuration=1.0\n"
                          "TSomethingElse:id=3,fDuration=1.0\n"
                          "TCheckPoint:id=1,sCheckPointName=Grid,fDuration=-4\n"
                          "TCheckPoint:id=0,sCheckPointName=Again,fDuration=1.0\n" +
                              longLine +
                              "\n"
                              "TCheckPoint:id=2,sCheckPointName=Trees,fDuration=0.5\n"
                              "TCheckPoint:sCheckPointName=NoId,fDuration=0.5\n"
                              "garbage without a colon");
    // The capture has to be in place before Start, which reads the file and reports the errors.
    TDebugCapture capture;
    TProgressBar& bar = NewBar();
    bar.Start("Loading", "Broken");
    EXPECT_EQ(Stages(bar), (std::vector<std::string>{"0:Layout", "2:Trees"}));
    const std::string where = "Error in " + std::string(GetCheckPointFileName("Broken").GetData()) + " at line ";
    // Blank and rejected lines count too, so the numbers match those in a text editor.
    for (int line : {3, 4, 5, 6, 7, 9, 10})
        EXPECT_NE(capture.Text().find(where + std::to_string(line) + ":"), std::string::npos) << line << "\n"
                                                                                              << capture.Text();
    for (int line : {1, 2, 8}) EXPECT_EQ(capture.Text().find(where + std::to_string(line) + ":"), std::string::npos);

    // The missing stage 1 is run as a new one, in its place.
    bar.CheckPoint("Layout");
    Advance(1.0);
    bar.CheckPoint("Grid");
    Advance(1.0);
    bar.CheckPoint("Trees");
    Advance(1.0);
    bar.Finish();
    EXPECT_EQ(ReadTiming("Broken"), "TCheckPoint:id=0,sCheckPointName=Layout,fDuration=1.000000\n"
                                    "TCheckPoint:id=1,sCheckPointName=Grid,fDuration=1.000000\n"
                                    "TCheckPoint:id=2,sCheckPointName=Trees,fDuration=1.000000\n");
}

// Both names are cut at the first dot, so a layout's name and a save's name lead to their timing
// files. An existing target is replaced, and a source without a timing file gives false.
TEST_F(LoadingProgressTest, CheckPointFilesAreCopiedByName) {
    WriteTiming("Level08", "TCheckPoint:id=0,sCheckPointName=A,fDuration=4.000000\n");
    EXPECT_TRUE(CopyCheckPointFile("Level08.lay", "Save1.sav"));
    EXPECT_EQ(ReadTiming("Save1"), ReadTiming("Level08"));
    WriteTiming("Save1", "old");
    EXPECT_TRUE(CopyCheckPointFile("Level08", "Save1")) << "overwrites";
    EXPECT_EQ(ReadTiming("Save1"), ReadTiming("Level08"));
    EXPECT_FALSE(CopyCheckPointFile("Absent", "Save2"));
}

} // namespace
