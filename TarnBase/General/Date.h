#pragma once
// TDate: a calendar moment held as the year, the day of the year (from 0)
// and the time of day, with month and weekday arithmetic, adding time with
// day and year roll-over, differences and a small strftime-like formatter.
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"

class TDate {
public:
    TDate() : mTimeToday(0), mYearDay(0), mYear(0) {}
    // dayOfYear counts from 1 (1 January).
    TDate(const TTime& timeToday, int year, int dayOfYear)
        : mTimeToday(timeToday), mYearDay(dayOfYear - 1), mYear(year) {}
    TDate(const TDate& other) = default;
    TDate& operator=(const TDate& other) = default;

    // The current calendar time, in universal time.
    static TDate Now();
    void SetToNow();

    int GetYear() const { return mYear; }
    int GetYearDay() const { return mYearDay + 1; }
    TTime GetExactTimeToday() const { return mTimeToday; }
    float GetSecondsToday() const { return mTimeToday.GetFloatSeconds(); }
    void SetSecondsToday(float seconds) { mTimeToday = TTime::MakeSecondsFromFloat(seconds); }

    bool IsLeapYear() const { return IsLeapYear(mYear); }
    static bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

    // The month, 1 to 12; the day of the month (from 1) through dayOfMonth.
    int GetMonth(int* dayOfMonth = nullptr) const;
    int GetDay() const;
    const TString& GetMonthString() const { return Month[GetMonth()]; }
    const TString& GetWeekdayString() const { return WeekDay[GetWeekday()]; }
    // 0 (Sunday) to 6 (Saturday).
    int GetWeekday() const;

    int GetHour() const;
    int GetMinute() const;
    TTime GetSeconds() const; // the time within the minute

    void Add(float seconds);
    void Add(const TTime& time);
    // The distance between the two dates, whichever is the later.
    TDate Diff(const TDate& other) const;

    bool operator==(const TDate& other) const {
        return mTimeToday == other.mTimeToday && mYearDay == other.mYearDay && mYear == other.mYear;
    }
    bool operator!=(const TDate& other) const { return !(*this == other); }
    bool operator<(const TDate& other) const;
    bool operator>(const TDate& other) const { return other < *this; }

    // %% %A %a %B %b %d %m %Y %y %H %M %S; other codes produce nothing.
    TString Format(const char* format) const;

    static const TString Month[13];
    static const TString WeekDay[7];

private:
    void RollOverYears();
    static int DaysInYear(int year) { return IsLeapYear(year) ? 366 : 365; }

    TTime mTimeToday;
    int mYearDay;
    int mYear;
};
