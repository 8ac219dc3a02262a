/*
 * Checks the arithmetic of TTime, a signed 64-bit count of microseconds, and then the timers built
 * on it. The timer tests move a frozen performance counter by hand, so each expected value follows
 * exactly from the intervals passed. A timer keeps a running total and adds the time since its
 * last reading, scaled by its rate; many cases depend on when that reading was taken. TStopWatch
 * is measured against the global timer and so follows the same counter.
 */
#include "TarnBase/General/Time.h"

#include "Platform/Win32/windows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const LONGLONG kTicksPerSecond = 1000000000; // the stand-in counter's frequency

TTime Seconds(int n) { return TTime::MakeSecondsFromInt(n); }

TEST(TTime, ConversionsTruncateTowardZero) {
    EXPECT_EQ(TTime::MakeSecondsFromFloat(1.5).GetValue(), 1500000);
    EXPECT_EQ(TTime::MakeSecondsFromFloat(-1.5).GetValue(), -1500000);
    // Seconds a time cannot hold saturate rather than overflow.
    EXPECT_EQ(TTime::MakeSecondsFromFloat(1.9e22).GetValue(), INT64_MAX);
    // 1.9e22 seconds would be 1.9e28 microseconds, while 64 bits end near 9.2e18, so the sign
    // picks the limit.
    EXPECT_EQ(TTime::MakeSecondsFromFloat(-1.9e22).GetValue(), INT64_MIN);
    EXPECT_EQ(TTime::MakeSecondsFromFloat(std::nan("")).GetValue(), 0);
    EXPECT_EQ(TTime(-1500000).GetIntSeconds(), -1);
    EXPECT_EQ(TTime(-1500).GetInt64MilliSeconds(), -1);
    EXPECT_EQ(TTime::MakeMilliSecondsFromInt(-3).GetValue(), -3000);
    // The remainder takes the sign of the dividend: -7 is -3 times 2, with -1 left over.
    EXPECT_EQ((TTime(-7) % TTime(2)).GetValue(), -1);
    EXPECT_EQ((TTime(7) / TTime(2)).GetValue(), 3);
    EXPECT_EQ((TTime(1000) * 0.5).GetValue(), 500);
    EXPECT_EQ((TTime(-1001) / 2.0).GetValue(), -500);
    // Keeps the low 32 bits: 0x100000005 is 2^32 + 5, which leaves 5.
    EXPECT_EQ(TTime(0x100000005LL).GetIntMicroSeconds(), 5);
    EXPECT_DOUBLE_EQ(TTime(2500000).GetDoubleSeconds(), 2.5);
    EXPECT_EQ(TTime::Max.GetValue(), INT64_MAX);
}

TEST(TTime, CompoundAssignmentChangesAndReturnsTheNewValue) {
    TTime t(10);
    EXPECT_EQ((t += TTime(5)).GetValue(), 15);
    EXPECT_EQ((t -= TTime(20)).GetValue(), -5);
    // Multiplying two times multiplies their raw counts: -5 * -3 is 15, with no scaling by a
    // million.
    EXPECT_EQ((t *= TTime(-3)).GetValue(), 15);
    EXPECT_EQ((t %= TTime(4)).GetValue(), 3);
    // 3 * 2.5 is 7.5, cut to 7.
    EXPECT_EQ((t *= 2.5).GetValue(), 7);
    EXPECT_EQ(t.GetValue(), 7);
    EXPECT_TRUE(TTime(-1) < TTime::Zero);
    EXPECT_EQ((-TTime(4)).GetValue(), -4);
}

// The performance counter is frozen and moved by hand, so timers see exact
// intervals whatever the load on the machine.
class TTimerTest : public ::testing::Test {
protected:
    void SetUp() override { Win32FreezePerformanceCounter(); }
    void TearDown() override { Win32ThawPerformanceCounter(); }
    static void Pass(double seconds) { Win32AdvancePerformanceCounter(LONGLONG(seconds * kTicksPerSecond)); }
};

TEST_F(TTimerTest, AccumulatesRealTime) {
    TTimer timer;
    EXPECT_EQ(timer.GetTime(), TTime::Zero);
    Pass(2.25);
    EXPECT_EQ(timer.GetTime().GetValue(), 2250000);
    timer.AddTime(Seconds(1));
    EXPECT_EQ(timer.GetTime().GetValue(), 3250000);
}

TEST_F(TTimerTest, PausedIntervalIsNotCounted) {
    TTimer timer;
    Pass(1);
    timer.Pause();
    EXPECT_TRUE(timer.Paused());
    Pass(10);
    EXPECT_EQ(timer.GetTime(), Seconds(1));
    timer.Unpause();
    EXPECT_EQ(timer.GetTime(), Seconds(1));
    Pass(1);
    EXPECT_EQ(timer.GetTime(), Seconds(2));
}

TEST_F(TTimerTest, RateScalesOnlyFurtherGrowth) {
    TTimer timer;
    Pass(3);
    // Changing the rate must first bank the three seconds at the old rate, or they would be
    // doubled too. The next second then adds 2 to give 5, and the one at 0.5 adds half a second.
    timer.SetRate(2.0f);
    EXPECT_EQ(timer.GetTime(), Seconds(3));
    Pass(1);
    EXPECT_EQ(timer.GetTime(), Seconds(5));
    timer.SetRate(0.5f);
    Pass(1);
    EXPECT_EQ(timer.GetTime().GetValue(), 5500000);
    EXPECT_FLOAT_EQ(timer.GetRate(), 0.5f);
}

TEST_F(TTimerTest, SetTimeRestartsAndUnpauseWhileRunningLosesTime) {
    TTimer timer;
    Pass(4);
    timer.SetTime(TTime::Zero);
    Pass(1);
    EXPECT_EQ(timer.GetTime(), Seconds(1));
    Pass(1);
    timer.Unpause(); // running: the second since the last reading is dropped
    EXPECT_EQ(timer.GetTime(), Seconds(1));

    timer.Pause();
    // Setting the time leaves the pause in force, so the second that follows adds nothing to the
    // 7.
    timer.SetTime(Seconds(7));
    Pass(1);
    EXPECT_TRUE(timer.Paused());
    EXPECT_EQ(timer.GetTime(), Seconds(7));
}

TEST_F(TTimerTest, CopyContinuesFromTotalAndMeasuresFromTheCopy) {
    TTimer source;
    Pass(2);
    // This reading moves the 2 seconds into the source's total, which is what the copy starts
    // from. Without it the copy would not hold them.
    source.GetTime();
    Pass(5); // not yet read by the source: the copy does not see it
    TTimer copy(source);
    EXPECT_EQ(copy.GetTime(), Seconds(2));
    Pass(1);
    EXPECT_EQ(copy.GetTime(), Seconds(3));
    // The copy took nothing away from the source: 2 seconds read, 5 unread and 1 more make 8.
    EXPECT_EQ(source.GetTime(), Seconds(8));

    TTimer assigned;
    assigned = source;
    Pass(1);
    EXPECT_EQ(assigned.GetTime(), Seconds(9));
}

TEST_F(TTimerTest, StopWatchMeasuresAgainstTheGlobalTimer) {
    EXPECT_EQ(&GetGlobalTime(), &NotInlinedSingletonTTimer());
    TStopWatch watch;
    watch.Start();
    Pass(2);
    EXPECT_EQ(watch.Stop(), Seconds(2));
    watch.Pause();
    Pass(5);
    watch.UnPause();
    Pass(1);
    // 2 seconds before the pause and 1 after it; the 5 in between are left out. The same call
    // starts the next measurement, so the following Stop gives 1.
    EXPECT_EQ(watch.StopStart(), Seconds(3));
    Pass(1);
    EXPECT_EQ(watch.Stop(), Seconds(1));

    watch.Pause();
    EXPECT_EQ(watch.Stop(), Seconds(1)); // paused: the accumulated time, and no longer paused
    // The next result is 1 accumulated at the pause plus the 2 seconds since StopStart.
    Pass(1);
    EXPECT_EQ(watch.Stop(), Seconds(3)); // the accumulated second still counts
}

TEST(TTimeStamp, StubAlwaysMeasuresZero) {
    TTimeStamp stamp;
    stamp.Start();
    EXPECT_EQ(stamp.Stop(), 0u);
    EXPECT_EQ(stamp.StopStart(), 0u);
}

} // namespace
