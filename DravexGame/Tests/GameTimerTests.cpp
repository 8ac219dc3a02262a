/*
 * Checks the timers' pauses, single step, frame limit and rate, the console commands that set
 * them, and game times stored as ages. Most tests move a frozen performance counter by hand,
 * update a timer through Frame and compare the step with an exact number, so no real time enters
 * the results. The two global timers, the sound callback and the console output are shared by the
 * whole program, and the fixture puts them back after each test.
 */
#include "DravexGame/System/GameTimer.h"

#include "DravexGame/System/KeywordReader.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/Console.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/FileTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One second in the units of TTime::GetValue, so a quarter of a second is 250000.
constexpr int64_t kSecond = 1000000;

// The timers' clock (the performance counter) frozen and moved by hand; the
// two global timers put back to running, rate 1, no limit, at time 0.
class GameTimerTest : public testing::Test {
protected:
    void SetUp() override {
        // Frozen before the resets, so that no time passes between a timer's ResetFrame and the
        // first Advance of the test.
        Win32FreezePerformanceCounter();
        for (TGameTimer* timer : {&GetGameTimer(), &GetRealTimeTimer()}) Reset(*timer);
        sSoundCalls.clear();
        // Attached after the resets, so the PlayerUnpause in Reset cannot leave an entry in
        // sSoundCalls.
        TGameTimer::SetSoundPauseFunction(&RecordSound);
    }
    void TearDown() override {
        TGameTimer::SetSoundPauseFunction(nullptr);
        for (TGameTimer* timer : {&GetGameTimer(), &GetRealTimeTimer()}) Reset(*timer);
        TCCmd::SetOutput(nullptr);
        Win32ThawPerformanceCounter();
    }
    static void Reset(TGameTimer& timer) {
        // Both pauses are lifted, since either one alone holds the timer.
        timer.GameUnpause();
        timer.PlayerUnpause();
        timer.SetRate(1.0f);
        timer.SetLargestStep(TTime::Max);
        timer.SetTime(TTime::Zero);
        // Comes last, so that the next frame is measured from the time and rate just set.
        timer.ResetFrame();
    }
    // The counter is moved in billionths of a second: 0.25 becomes 250000000.
    static void Advance(double seconds) { Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9)); }
    // Advances the clock, updates the timer and returns its frame step.
    static int64_t Frame(TGameTimer& timer, double seconds) {
        Advance(seconds);
        timer.Update();
        return timer.GetFrameStep().GetValue();
    }
    static void RecordSound(bool paused) { sSoundCalls.push_back(paused); }
    static void Run(const char* command, const char* arguments) {
        const TCCmd* found = TCCmd::Get(command);
        // A failed ASSERT leaves only Run, not the calling test, which goes on with its own
        // checks.
        ASSERT_NE(found, nullptr) << command;
        const_cast<TCCmd*>(found)->Execute(TCCmd::TText(arguments));
    }

    // Static because the timer calls RecordSound as a plain function, without a fixture object to
    // store into.
    static std::vector<bool> sSoundCalls;
};
std::vector<bool> GameTimerTest::sSoundCalls;

TEST_F(GameTimerTest, GameAndPlayerPausesMustBothBeLifted) {
    struct TCase {
        bool gameFirst; // which pause comes first
        bool liftGameFirst;
    };
    // All four orders of setting and lifting. Each round adds one true and one false to the sound
    // calls, which gives the eight entries checked at the end.
    for (TCase c : {TCase{true, true}, TCase{true, false}, TCase{false, true}, TCase{false, false}}) {
        TGameTimer timer;
        timer.ResetFrame();
        if (c.gameFirst) {
            timer.GamePause();
            timer.PlayerPause();
        } else {
            timer.PlayerPause();
            timer.GamePause();
        }
        EXPECT_EQ(Frame(timer, 1.0), 0);
        if (c.liftGameFirst)
            timer.GameUnpause();
        else
            timer.PlayerUnpause();
        EXPECT_TRUE(timer.IsPaused()) << "one pause is still in force";
        EXPECT_EQ(Frame(timer, 1.0), 0);
        if (c.liftGameFirst)
            timer.PlayerUnpause();
        else
            timer.GameUnpause();
        EXPECT_FALSE(timer.IsPaused());
        // Two seconds went by under the pauses, yet the step is only the last half second: paused
        // time is not caught up.
        EXPECT_EQ(Frame(timer, 0.5), kSecond / 2);
    }
    // Only the player's pause touches the sound.
    EXPECT_EQ(sSoundCalls, (std::vector<bool>{true, false, true, false, true, false, true, false}));
}

TEST_F(GameTimerTest, StepRunsOneFrameThenPausesAsThePlayer) {
    TGameTimer timer;
    timer.ResetFrame();
    timer.PlayerPause();
    EXPECT_EQ(Frame(timer, 2.0), 0);
    // Drops the entry of the PlayerPause above, so that only calls caused by the step remain.
    sSoundCalls.clear();

    timer.Step();
    EXPECT_FALSE(timer.IsPaused());
    EXPECT_EQ(Frame(timer, 0.25), kSecond / 4);
    EXPECT_TRUE(timer.IsPaused());
    EXPECT_TRUE(timer.IsPlayerPaused());
    // Step lifts the pause without a sound call; only the pause that follows the frame is
    // reported.
    EXPECT_EQ(sSoundCalls, std::vector<bool>{true});
    EXPECT_EQ(Frame(timer, 1.0), 0);

    // A game pause before the update cancels the pending step; the player's
    // pause is still in force afterwards.
    timer.Step();
    timer.GamePause();
    timer.GameUnpause();
    EXPECT_TRUE(timer.IsPaused());
    EXPECT_EQ(Frame(timer, 0.5), 0);
    timer.PlayerUnpause();
    EXPECT_EQ(Frame(timer, 0.5), kSecond / 2);
    // A step still pending would have paused the timer after the frame before, and this one would
    // give 0.
    EXPECT_EQ(Frame(timer, 0.5), kSecond / 2) << "no step left to pause after";
}

TEST_F(GameTimerTest, LargestStepDropsTimeBeyondIt) {
    TGameTimer timer;
    timer.ResetFrame();
    timer.SetLargestStep(TTime::MakeSecondsFromInt(1));
    EXPECT_EQ(Frame(timer, 5.0), kSecond);
    EXPECT_EQ(timer.GetFrameTime().GetValue(), kSecond);
    EXPECT_EQ(Frame(timer, 0.5), kSecond / 2) << "measured from the limited time, nothing caught up";
    // One limited second plus the half second: 1.5 seconds, although 5.5 have passed on the clock.
    EXPECT_EQ(timer.GetFrameTime().GetValue(), 3 * kSecond / 2);
    EXPECT_FLOAT_EQ(timer.GetFrameTimeSeconds(), 1.5f);
    EXPECT_FLOAT_EQ(timer.GetFrameStepSeconds(), 0.5f);

    timer.SetRate(2.0f);
    // A quarter second at rate 2 is half a second, still below the limit of one second.
    EXPECT_EQ(Frame(timer, 0.25), kSecond / 2);

    // ResetFrame measures the next frame from now.
    Advance(3.0);
    timer.ResetFrame();
    EXPECT_EQ(timer.GetFrameStep().GetValue(), 0);
    // The frame time stood at 2 seconds; the 3 seconds at rate 2 add 6. ResetFrame takes them in
    // whole, without the largest step, and leaves the frame step at 0.
    EXPECT_EQ(timer.GetFrameTime().GetValue(), 8 * kSecond);
}

TEST_F(GameTimerTest, UpdateGameTimersAdvancesEveryLiveTimer) {
    GetRealTimeTimer().SetRate(0.5f);
    {
        // A timer joins the updated list when it is built; the inner block ends its life before
        // the second update.
        TGameTimer extra;
        extra.ResetFrame();
        Advance(2.0);
        UpdateGameTimers();
        EXPECT_EQ(GetGameTimer().GetFrameStep().GetValue(), 2 * kSecond);
        // Two seconds at rate 0.5 make one.
        EXPECT_EQ(GetRealTimeTimer().GetFrameStep().GetValue(), kSecond);
        EXPECT_EQ(extra.GetFrameStep().GetValue(), 2 * kSecond);
    }
    Advance(1.0);
    UpdateGameTimers(); // the destroyed timer has left the list
    EXPECT_EQ(GetGameTimer().GetFrameStep().GetValue(), kSecond);
}

TEST_F(GameTimerTest, SpeedCommandsKeepTheRatioAndStopOnZero) {
    TGameTimer& game = GetGameTimer();
    TGameTimer& real = GetRealTimeTimer();
    Run("Speed", "2");
    EXPECT_FLOAT_EQ(game.GetRate(), 2.0f);
    Run("RealSpeed", "0.5");
    EXPECT_FLOAT_EQ(real.GetRate(), 0.5f);
    EXPECT_FLOAT_EQ(game.GetRate(), 1.0f) << "game runs twice as fast as real time still";
    Run("Speed", "3");
    // Speed is relative to the real rate: 3 times 0.5 gives 1.5.
    EXPECT_FLOAT_EQ(game.GetRate(), 1.5f);
    // A negative speed counts as 0.
    Run("Speed", "-3");
    EXPECT_FLOAT_EQ(game.GetRate(), 0.0f);

    // After a real rate of 0 there is no ratio: the game rate stays.
    Run("Speed", "2");
    Run("RealSpeed", "0");
    EXPECT_FLOAT_EQ(real.GetRate(), 0.0f);
    EXPECT_FLOAT_EQ(game.GetRate(), 0.0f);
    // Set directly to a value other than 0, so the last check can tell a kept rate from one that
    // was never changed.
    game.SetRate(1.25f);
    Run("RealSpeed", "1");
    EXPECT_FLOAT_EQ(real.GetRate(), 1.0f);
    EXPECT_FLOAT_EQ(game.GetRate(), 1.25f);
}

TEST_F(GameTimerTest, ThrottleLimitsTheFrameAndZeroHoldsTheTimer) {
    TGameTimer& game = GetGameTimer();
    Run("Throttle", "0.25");
    EXPECT_EQ(game.GetLargestStep().GetValue(), kSecond / 4);
    EXPECT_EQ(Frame(game, 1.0), kSecond / 4);
    Run("Throttle", "0");
    // A limit of 0 means no progress at all, not the absence of a limit.
    EXPECT_EQ(Frame(game, 1.0), 0);
    EXPECT_EQ(Frame(game, 1.0), 0);
    Run("Throttle", "2");
    // One second is below the new limit of 2, and the two seconds held before are not made up.
    EXPECT_EQ(Frame(game, 1.0), kSecond);
}

TEST_F(GameTimerTest, ArgumentThatIsNotANumberIsReportedAndChangesNothing) {
    // Static, so the lambda can write to it without a capture; it keeps its text between runs of
    // the test and is therefore cleared first.
    static std::string output;
    output.clear();
    TCCmd::SetOutput([](const TCCmd::TText& text) { output += text.GetData(); });
    TGameTimer& game = GetGameTimer();
    Run("Speed", "fast");
    Run("Throttle", "");
    // A rate whose product with the elapsed time no TTime holds.
    Run("Speed", "99999999999");
    // Just above the highest rate accepted, 10000.
    Run("RealSpeed", "10001");
    EXPECT_FLOAT_EQ(game.GetRate(), 1.0f);
    EXPECT_FLOAT_EQ(GetRealTimeTimer().GetRate(), 1.0f);
    // The empty Throttle argument was not read as 0: the limit is still the one from Reset.
    EXPECT_EQ(game.GetLargestStep(), TTime::Max);
    EXPECT_NE(output.find("Speed: \"fast\" is not a number"), std::string::npos) << output;
    EXPECT_NE(output.find("Throttle: \"\" is not a number"), std::string::npos) << output;
    EXPECT_NE(output.find("Speed: \"99999999999\" is more than 10000"), std::string::npos) << output;
    EXPECT_NE(output.find("RealSpeed: \"10001\" is more than 10000"), std::string::npos) << output;
}

TEST_F(GameTimerTest, GameTimesAreSavedAsAgesAndRestoredAgainstTheClock) {
    TScratchDir dir;
    TGameTimer& game = GetGameTimer();
    game.SetTime(TTime::MakeSecondsFromInt(100));
    game.ResetFrame();
    {
        TRealFile file;
        ASSERT_TRUE(file.Open(TFileObj::TFileName((dir / "ages.txt").c_str()), TFileObj::FlagWriteable));
        TAsciiOutFilter out;
        ASSERT_TRUE(out.Open(&file));
        // The file gets the distance from now, not the time itself: 100 - 90 = 10 seconds.
        WriteGameTimeAge(&out, "LastSeen", 90.0f);
        out.CloseLayer();
        file.Close();
    }
    EXPECT_EQ(dir.ReadFile("ages.txt"), "LastSeen=10.000000\n");

    dir.WriteFile("record.txt", "LastSeen=10.000000\nLastSeen=soon\n");
    TRealFile file;
    ASSERT_TRUE(file.Open(TFileObj::TFileName((dir / "record.txt").c_str()), TFileObj::FlagReadable));
    TAsciiInFilter in;
    ASSERT_TRUE(in.Open(&file));
    // The current keyword line is kept outside the filter, so it is cleared before the first match
    // and again at the end.
    ResetKeywordLine();
    game.SetTime(TTime::MakeSecondsFromInt(400));
    game.ResetFrame();
    ASSERT_EQ(MatchKeyword(&in, 1, "LastSeen"), 0);
    // Takes the age from the line matched just before, so MatchKeyword has to come first. The
    // clock now stands at 400, and 400 - 10 = 390.
    EXPECT_FLOAT_EQ(ReadGameTimeAge(), 390.0f);

    // Starts after the good line, so the captured message can only come from the second.
    TDebugCapture capture;
    ASSERT_EQ(MatchKeyword(&in, 1, "LastSeen"), 0);
    EXPECT_FLOAT_EQ(ReadGameTimeAge(), 400.0f) << "a broken age is read as now";
    EXPECT_NE(capture.Text().find("Error in " + (dir / "record.txt") + " at line 2"), std::string::npos)
        << capture.Text();
    in.CloseLayer();
    file.Close();
    ResetKeywordLine();
}

} // namespace
