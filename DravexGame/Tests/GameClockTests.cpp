// The one game clock: day and night, the dawn and dusk ramps, the parts of
// the day, fast-forward, the console commands and the level file's record.
#include "DravexGame/Visuals/Core/GameClock.h"

#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/Console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Seconds count from midnight and days from zero, so day 0 is the 1st of January and day 365
// exists only in a leap year such as 2004.
TDate ClockAt(int seconds, int year = 2004, int day = 120) { return MakeGameClockDate(year, day, seconds); }

// Runs a console command by name and returns what it printed. The text is collected in a static
// string because the output lambda captures nothing, so it must be emptied on each call. The
// output hook is removed before returning.
std::string RunClockCommand(const char* command, const char* arguments) {
    static std::string output;
    output.clear();
    TCCmd::SetOutput([](const TCCmd::TText& text) { output += text.GetData(); });
    const TCCmd* found = TCCmd::Get(command);
    EXPECT_NE(found, nullptr) << command;
    // The expectation above does not end the function when the name is unknown, so the pointer
    // still needs this check. The lookup gives a const command, hence the cast before Execute.
    if (found) const_cast<TCCmd*>(found)->Execute(TCCmd::TText(arguments));
    TCCmd::SetOutput(nullptr);
    return output;
}

TEST(GameClockTest, DawnRampsBothFactorsOverHalfAnHour) {
    TGameClock clock;
    // 05:59:59, the last second of the night. Night progress runs from 18:00 over 43200 s, so here
    // it is 43199/43200, just inside the tolerance of 1.
    clock.SetDate(ClockAt(6 * 3600 - 1));
    EXPECT_FALSE(clock.IsDay());
    EXPECT_EQ(clock.GetDayFactor(), 0.0f);
    EXPECT_EQ(clock.GetNightFactor(), 1.0f);
    EXPECT_NEAR(clock.GetNightProgress(), 1.0f, 1e-4f);

    clock.SetSpeed(4505.0f); // one 0.2 s frame: 901 s, to 06:15:00
    clock.Update(0.2f);
    // 21599 s + 901 s = 22500 s, which is 900 s into the 1800 s ramp, so both factors stand at one
    // half.
    EXPECT_TRUE(clock.IsDay());
    EXPECT_TRUE(clock.IsInTransition());
    EXPECT_NEAR(clock.GetDayFactor(), 0.5f, 1e-4f);
    EXPECT_NEAR(clock.GetNightFactor(), 0.5f, 1e-4f);

    clock.Update(0.2f); // 06:30:01
    EXPECT_FALSE(clock.IsInTransition());
    EXPECT_EQ(clock.GetDayFactor(), 1.0f);
    EXPECT_EQ(clock.GetNightFactor(), 0.0f);
}

TEST(GameClockTest, DuskRampsDownAndAJumpPastItStartsNoTransition) {
    TGameClock clock;
    clock.SetDate(ClockAt(18 * 3600 - 60));
    clock.SetSpeed(1500.0f); // 300 s a frame: 18:04
    clock.Update(0.2f);
    EXPECT_FALSE(clock.IsDay());
    EXPECT_TRUE(clock.IsInTransition());
    // 17:59 plus 300 s is 240 s past dusk. The day factor has lost 240/1800 of its ramp, while
    // night progress measures the same 240 s against the whole twelve-hour night.
    EXPECT_NEAR(clock.GetDayFactor(), 1.0f - 240.0f / 1800.0f, 1e-4f);
    EXPECT_NEAR(clock.GetNightProgress(), 240.0f / 43200.0f, 1e-5f);

    clock.SetDate(ClockAt(18 * 3600 - 60)); // by day again
    clock.SetSpeed(20000.0f);               // 4000 s: 19:05, past the half hour
    clock.Update(0.2f);
    EXPECT_FALSE(clock.IsDay());
    // The single step lands 3940 s past 18:00, beyond the 1800 s ramp, so the factors go straight
    // to their night values.
    EXPECT_FALSE(clock.IsInTransition());
    EXPECT_EQ(clock.GetNightFactor(), 1.0f);
}

TEST(GameClockTest, PartsOfTheDayAndTheirNames) {
    // Pairs around each boundary: morning starts at 06:30, afternoon at 12:00, evening at 18:00
    // and night at 23:00. A part includes its first second, and night runs across midnight up to
    // 06:29:59.
    const struct {
        int seconds;
        int32_t part;
    } cases[] = {{23400, PartMorning}, {43199, PartMorning}, {43200, PartAfternoon}, {64800, PartEvening},
                 {82799, PartEvening}, {82800, PartNight},   {0, PartNight},         {23399, PartNight}};
    TGameClock clock;
    for (const auto& c : cases) {
        clock.SetDate(ClockAt(c.seconds));
        EXPECT_EQ(clock.GetTimeOfDay(), c.part) << c.seconds;
        EXPECT_TRUE(clock.IsTimeOfDay(c.part)) << c.seconds;
    }
    EXPECT_EQ(TGameClock::GetTimeOfDayFromName("night"), PartNight);
    EXPECT_EQ(TGameClock::GetTimeOfDayFromName("NIGHT"), PartNight);
    EXPECT_EQ(TGameClock::GetTimeOfDayFromName("Evening"), PartEvening);
    // A name that matches no part gives morning, not an error.
    EXPECT_EQ(TGameClock::GetTimeOfDayFromName("Dusk"), PartMorning);
}

TEST(GameClockTest, FramesAdvanceAtTheSpeedCappedAndNotInATutorial) {
    TGameClock clock;
    clock.SetDate(ClockAt(12 * 3600));
    clock.Update(1.0f); // capped at 0.2 s: 12 clock seconds
    EXPECT_EQ(clock.GetDate().GetExactTimeToday().GetInt64Seconds(), 12 * 3600 + 12);
    EXPECT_NEAR(clock.GetDayProgress(), (12 * 3600 + 12 - 21600) / 43200.0f, 1e-5f);

    // The tutorial flag belongs to the shared world grid, not to the clock. It is cleared before
    // the check and the grid is released afterwards, so the later steps and tests run without it.
    GetWorldGrid().SetTutorialLevel(true);
    clock.Update(0.1f);
    GetWorldGrid().SetTutorialLevel(false);
    EXPECT_EQ(clock.GetDate().GetExactTimeToday().GetInt64Seconds(), 12 * 3600 + 12) << "still in a tutorial";
    ReleaseWorldGrid();

    // Past midnight into the next day, past the last day into the next year.
    clock.SetDate(ClockAt(86395, 2004, 365));
    // 86395 s plus 12 s passes midnight by 7 s. Day 365 is the last of leap year 2004, so both the
    // day and the year roll over.
    clock.Update(0.2f);
    EXPECT_EQ(clock.GetDate().GetYear(), 2005);
    EXPECT_EQ(FormatGameClockDate(clock.GetDate()), TString("2005, 0, 7"));
}

TEST(GameClockTest, FastForwardRunsUntilTheNextPhaseHasSettled) {
    TGameClock clock;
    clock.SetDate(ClockAt(10 * 3600));
    clock.SetSpeed(120.0f);
    // The skip only raises the speed; the frames that follow do the moving. Reaching 18:00 is not
    // enough to end it, because the dusk ramp is still running then. It ends in the frame that
    // leaves the ramp behind, at 18:48.
    clock.SkipToNextPhase();
    EXPECT_EQ(clock.GetSpeed(), TGameClock::kFastForwardSpeed);
    // 2880 clock seconds a frame: 18:00 after ten frames, 18:48 after eleven.
    for (int frame = 0; frame < 10; ++frame) {
        clock.Update(0.2f);
        EXPECT_EQ(clock.GetSpeed(), TGameClock::kFastForwardSpeed) << frame;
    }
    EXPECT_FALSE(clock.IsDay());
    EXPECT_TRUE(clock.IsInTransition());
    clock.Update(0.2f);
    EXPECT_FALSE(clock.IsFastForwarding());
    EXPECT_EQ(clock.GetSpeed(), TGameClock::kDefaultSpeed) << "the default, not the speed before";

    clock.SetSpeed(20000.0f); // a higher speed is kept
    clock.SkipToNextPhase();
    EXPECT_EQ(clock.GetSpeed(), 20000.0f);
}

TEST(GameClockTest, ConsoleCommandsSetTheSpeedAndReportTheTime) {
    // The commands act on the global clock, so this test uses that one instead of a local clock.
    TGameClock& clock = GetGameClock();
    EXPECT_EQ(RunClockCommand("ClockSpeed", "2"), "");
    // The argument is multiplied by 60, so 2 gives 120 clock seconds per real second. Text that
    // does not parse leaves this speed in place.
    EXPECT_EQ(clock.GetSpeed(), 120.0f);
    EXPECT_EQ(RunClockCommand("ClockSpeed", "x"), "Error parsing speed!");
    EXPECT_EQ(RunClockCommand("ClockSpeed", ""), "Error parsing speed!");
    EXPECT_EQ(clock.GetSpeed(), 120.0f);

    clock.SetDate(ClockAt(13 * 3600 + 5 * 60 + 9, 2005, 0));
    EXPECT_EQ(RunClockCommand("ClockTime", ""), "13:05:09 Saturday 1/1/2005");
}

TEST(GameClockTest, TheRecordRoundTripsItsThreeNumbers) {
    for (const char* text : {"2004, 120, 43200", "2004, 365, 86399", "1965, 0, 0"}) {
        int year = 0, day = 0, seconds = 0;
        ASSERT_EQ(std::sscanf(text, "%d, %d, %d", &year, &day, &seconds), 3);
        EXPECT_EQ(FormatGameClockDate(MakeGameClockDate(year, day, seconds)), TString(text));
    }
    // Day 120 of 2004 (a leap year) is the 30th of April.
    EXPECT_EQ(MakeGameClockDate(2004, 120, 0).Format("%d/%m"), TString("30/4"));
    // Counts calendar days, not elapsed time: from 22:13:20 on day 364 to midnight on day 1 is
    // little more than two full days, yet three midnights are passed. Swapping the dates turns the
    // sign.
    EXPECT_EQ(WholeDaysBetween(MakeGameClockDate(2004, 364, 80000), MakeGameClockDate(2005, 1, 0)), 3);
    EXPECT_EQ(WholeDaysBetween(MakeGameClockDate(2005, 1, 0), MakeGameClockDate(2004, 364, 0)), -3);
}

} // namespace
