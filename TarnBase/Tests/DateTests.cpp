/*
 * Checks the calendar arithmetic, text formatting and comparisons of TDate against dates worked
 * out by hand. Nearly every test builds its dates through Day, with Hours for the time of day, so
 * a date here is a year, a day of that year and a TTime offset into the day. The tests share no
 * state and can run in any order. OrderingAndNow is the one that asks for the current time, so its
 * result also depends on the machine's clock being set.
 */
#include "TarnBase/General/Date.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

TTime Hours(int n) { return TTime::MakeSecondsFromInt(n * 3600); }

// day counts from 1, as the constructor takes it
TDate Day(int year, int day, TTime time = TTime::Zero) { return TDate(time, year, day); }

TEST(TDate, FirstDayOf2005) {
    TDate date = Day(2005, 1);
    int dayOfMonth = 0;
    EXPECT_EQ(date.GetMonth(&dayOfMonth), 1);
    EXPECT_EQ(dayOfMonth, 1);
    // Weekdays count from Sunday as 0, so a Saturday is 6.
    EXPECT_EQ(date.GetWeekday(), 6);
    EXPECT_STREQ(date.Format("%A %d %B %Y").GetData(), "Saturday 1 January 2005");
    EXPECT_STREQ(date.GetWeekdayString().GetData(), "Saturday");
    EXPECT_STREQ(date.GetMonthString().GetData(), "January");
}

TEST(TDate, MonthsAndWeekdays) {
    struct Case {
        int year, day; // day of the year from 1
        int month, dayOfMonth, weekday;
    } cases[] = {
        {2005, 60, 3, 1, 2},                          // 1 March 2005, Tuesday
        {2004, 60, 2, 29, 0},                         // 29 February 2004, Sunday
        {2004, 1, 1, 1, 4},                           // 1 January 2004, Thursday (leap January)
        {2004, 366, 12, 31, 5}, {2000, 60, 2, 29, 2}, // 2000 is a leap year
        {1900, 60, 3, 1, 4},                          // 1900 is not
        {2026, 346, 12, 12, 6}, {4000, 1, 1, 1, 6},   // past 3999 the weekday stays in range
    };
    for (const Case& c : cases) {
        // The leap rule shows in day 60: January and February take 59 days in 2005, which makes it
        // 1 March, but 60 days in 2004, which makes it 29 February.
        TDate date = Day(c.year, c.day);
        int dayOfMonth = 0;
        EXPECT_EQ(date.GetMonth(&dayOfMonth), c.month) << c.year << "/" << c.day;
        EXPECT_EQ(dayOfMonth, c.dayOfMonth) << c.year << "/" << c.day;
        EXPECT_EQ(date.GetWeekday(), c.weekday) << c.year << "/" << c.day;
    }
}

// Dates out of their ranges (a day before the year's first, far past its
// last, a year before 0) still have a weekday of the table: its name is
// what "%A" writes and the first three letters what "%a" writes.
TEST(TDate, EveryDateHasAWeekdayOfTheTable) {
    const std::vector<TString> names(std::begin(TDate::WeekDay), std::end(TDate::WeekDay));
    for (TDate date : {Day(2004, -5), Day(2004, 0), Day(2004, 1), Day(2001, 1), Day(-3, 1), Day(-401, -2000), Day(0, 1),
                       Day(2005, 2000000000), Day(2005, -2000000000)}) {
        const int weekday = date.GetWeekday();
        // These two stop the test on failure, because the weekday is used below as an index into
        // names.
        ASSERT_GE(weekday, 0) << date.GetYear() << "/" << date.GetYearDay();
        ASSERT_LE(weekday, 6) << date.GetYear() << "/" << date.GetYearDay();
        EXPECT_STREQ(date.Format("%A").GetData(), names[size_t(weekday)].GetData());
        EXPECT_EQ(std::string(date.Format("%a").GetData()), std::string(names[size_t(weekday)].GetData(), 3));
        EXPECT_STREQ(date.GetWeekdayString().GetData(), names[size_t(weekday)].GetData());
    }
    EXPECT_EQ(Day(2004, 0).GetWeekday(), 3) << "31 December 2003, a Wednesday, counted back from the new year";
}

TEST(TDate, TimeOfDayFields) {
    TDate oneHour = Day(2005, 1, Hours(1));
    EXPECT_EQ(oneHour.GetHour(), 1);
    EXPECT_EQ(oneHour.GetMinute(), 0);
    EXPECT_STREQ(oneHour.Format("%H:%M:%S").GetData(), "01:00:00");

    // The value is in microseconds: 13:07:09 is 47229 seconds, so with the quarter second it is
    // 47229250000. That does not fit in 32 bits, hence the LL factor.
    TDate later = Day(2005, 1, TTime(((13 * 60 + 7) * 60 + 9) * 1000000LL + 250000));
    // GetSeconds keeps the fraction within the minute, here 9.25 s, while "%S" below writes whole
    // seconds.
    EXPECT_EQ(later.GetSeconds().GetValue(), 9250000);
    EXPECT_STREQ(later.Format("%H:%M:%S").GetData(), "13:07:09");

    // Five microseconds before midnight: the hour goes down to -1, yet minute and seconds are
    // reported as zero and not as 59.
    TDate negative = Day(2005, 1, TTime(-5));
    EXPECT_EQ(negative.GetMinute(), 0);
    EXPECT_EQ(negative.GetSeconds(), TTime::Zero);
    EXPECT_EQ(negative.GetHour(), -1);
}

TEST(TDate, FormatCodes) {
    TDate date = Day(2005, 60, Hours(9)); // Tuesday 1 March 2005
    // Day, month and two-digit year are written without a leading zero, so 2005 gives "5". "%%"
    // gives one percent sign, while the unknown code "%q" and a lone "%" at the end write nothing.
    EXPECT_STREQ(date.Format("%a %b %m/%d/%y 100%% %q|%").GetData(), "Tue Mar 3/1/5 100% |");
    EXPECT_STREQ(date.Format("").GetData(), "");
}

TEST(TDate, AddRollsOverDaysAndYears) {
    TDate common = Day(2005, 365);
    common.Add(86400.0f);
    EXPECT_EQ(common, Day(2006, 1));

    // Day 365 is not the last one in a leap year, so the same step that changed the year above
    // stays within 2004.
    TDate leap = Day(2004, 365);
    leap.Add(TTime::MakeSecondsFromInt(86400));
    EXPECT_EQ(leap, Day(2004, 366));

    // 20 h plus 6 h is 26 h, which carries one day and leaves 2 h.
    TDate evening = Day(2005, 10, Hours(20));
    evening.Add(Hours(6));
    EXPECT_EQ(evening, Day(2005, 11, Hours(2)));

    TDate manyDays = Day(2004, 1);
    manyDays.Add(TTime::MakeSecondsFromInt(86400) * 1000.0);
    EXPECT_EQ(manyDays, Day(2006, 270)); // 366 + 365 days into 2006 leaves 269

    TDate backwards = Day(2005, 10, Hours(1));
    backwards.Add(-7200.0f); // stays on the day, with a negative time
    EXPECT_EQ(backwards.GetYearDay(), 10);
    EXPECT_EQ(backwards.GetExactTimeToday(), -Hours(1));
}

// Diff returns the distance as a TDate: whole years in the year, days in the day of the year and
// the rest in the time. The day still counts from 1, so a distance of no days reads as 1 and the
// check subtracts it. Swapping the operands must not change the result.
TEST(TDate, DiffInEitherOrder) {
    struct Case {
        TDate a, b;
        int years, days, hours;
    } cases[] = {
        {Day(2006, 2), Day(2005, 365, Hours(12)), 0, 1, 12},
        // the end of a leap year: 31 December 2004 is day 366
        {Day(2005, 2), Day(2004, 366, Hours(12)), 0, 1, 12},
        {Day(2006, 2), Day(2004, 366), 1, 2, 0},
        {Day(2005, 100, Hours(5)), Day(2005, 100, Hours(5)), 0, 0, 0},
        {Day(2010, 50, Hours(3)), Day(2005, 40, Hours(1)), 5, 10, 2},
    };
    for (const Case& c : cases) {
        for (const TDate& result : {c.a.Diff(c.b), c.b.Diff(c.a)}) {
            EXPECT_EQ(result.GetYear(), c.years);
            EXPECT_EQ(result.GetYearDay() - 1, c.days);
            EXPECT_EQ(result.GetExactTimeToday(), Hours(c.hours));
        }
    }
}

TEST(TDate, OrderingAndNow) {
    // The year outranks the day of the year: 366 is greater than 1, but the earlier year still
    // sorts first.
    EXPECT_TRUE(Day(2004, 366) < Day(2005, 1));
    EXPECT_TRUE(Day(2005, 2) > Day(2005, 1, Hours(23)));
    EXPECT_TRUE(Day(2005, 1, Hours(1)) != Day(2005, 1));
    TDate now = TDate::Now();
    EXPECT_GE(now.GetYear(), 2024);
    EXPECT_GE(now.GetExactTimeToday(), TTime::Zero);
    EXPECT_LT(now.GetExactTimeToday(), TTime::MakeSecondsFromInt(86400));
}

TEST(TDate, SecondsToday) {
    TDate date;
    // 90.5 has an exact float representation, so the microsecond count can be compared for
    // equality.
    date.SetSecondsToday(90.5f);
    EXPECT_EQ(date.GetExactTimeToday().GetValue(), 90500000);
    EXPECT_FLOAT_EQ(date.GetSecondsToday(), 90.5f);
}

} // namespace
