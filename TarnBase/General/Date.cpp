#include "TarnBase/General/Date.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

const TString TDate::Month[13] = {"",     "January", "February",  "March",   "April",    "May",     "June",
                                  "July", "August",  "September", "October", "November", "December"};
const TString TDate::WeekDay[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

namespace {

const int64_t kMicroSecondsPerDay = int64_t(86400) * 1000000;
const int64_t kMicroSecondsPerHour = int64_t(3600) * 1000000;
const int64_t kMicroSecondsPerMinute = int64_t(60) * 1000000;

int MonthLength(int month, bool leap) {
    static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap ? 29 : kLengths[month - 1];
}

void AppendNumber(std::string& out, const char* format, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

} // namespace

TDate TDate::Now() {
    TDate date;
    date.SetToNow();
    return date;
}

void TDate::SetToNow() {
    std::time_t now = std::time(nullptr);
    std::tm broken;
    if (!gmtime_r(&now, &broken)) {
        *this = TDate();
        return;
    }
    mTimeToday = TTime::MakeSecondsFromInt(broken.tm_hour * 3600 + broken.tm_min * 60 + broken.tm_sec);
    mYearDay = broken.tm_yday;
    mYear = broken.tm_year + 1900;
}

int TDate::GetMonth(int* dayOfMonth) const {
    bool leap = IsLeapYear();
    int days = mYearDay;
    int month = 1;
    while (month < 12 && days >= MonthLength(month, leap)) {
        days -= MonthLength(month, leap);
        ++month;
    }
    if (dayOfMonth) *dayOfMonth = days + 1;
    return month;
}

int TDate::GetDay() const {
    int day = 0;
    GetMonth(&day);
    return day;
}

int TDate::GetWeekday() const {
    static const int kMonthOffsets[12] = {0, 3, 3, 6, 1, 4, 6, 2, 5, 0, 3, 5};
    int day = 0;
    int month = GetMonth(&day);
    int y = mYear % 100;
    int c = mYear / 100;
    // Wide enough for any day of the month a date may hold: a day of the
    // year out of its range (negative, or past the year's end) gives a day
    // of the month out of range too.
    int64_t w = ((y + y / 4) % 7) + kMonthOffsets[month - 1] + int64_t(day);
    if (month <= 2 && IsLeapYear()) w -= 1;
    // The century term repeats every four centuries; kept non-negative so
    // that years from 4000 on still give a weekday.
    int century = ((39 - c) % 4 + 4) % 4;
    // C's remainder keeps the sign: the weekday of a negative sum is taken
    // back into 0 to 6, the range of the weekday table.
    return int(((w + 2 * century) % 7 + 7) % 7);
}

int TDate::GetHour() const {
    int64_t value = mTimeToday.GetValue();
    int64_t hours = value / kMicroSecondsPerHour;
    if (value < 0 && hours * kMicroSecondsPerHour != value) --hours; // rounded down
    return int(hours);
}

int TDate::GetMinute() const {
    int64_t value = mTimeToday.GetValue();
    if (value <= 0) return 0;
    return int((value / kMicroSecondsPerMinute) % 60);
}

TTime TDate::GetSeconds() const {
    int64_t value = mTimeToday.GetValue();
    if (value <= 0) return TTime::Zero;
    return TTime(value % kMicroSecondsPerMinute);
}

void TDate::Add(float seconds) {
    double x = mTimeToday.GetDoubleSeconds() + double(seconds);
    if (x < 86400.0) {
        mTimeToday = TTime(int64_t(x * 1000000.0));
        return;
    }
    int64_t days = int64_t(x) / 86400;
    mTimeToday = TTime(int64_t((x - double(days * 86400)) * 1000000.0));
    mYearDay += int(days);
    RollOverYears();
}

void TDate::Add(const TTime& time) {
    mTimeToday += time;
    int64_t value = mTimeToday.GetValue();
    if (value < kMicroSecondsPerDay) return;
    int64_t days = value / kMicroSecondsPerDay;
    mTimeToday = TTime(value - days * kMicroSecondsPerDay);
    mYearDay += int(days);
    RollOverYears();
}

void TDate::RollOverYears() {
    while (mYearDay >= DaysInYear(mYear)) {
        mYearDay -= DaysInYear(mYear);
        ++mYear;
    }
}

bool TDate::operator<(const TDate& other) const {
    if (mYear != other.mYear) return mYear < other.mYear;
    if (mYearDay != other.mYearDay) return mYearDay < other.mYearDay;
    return mTimeToday < other.mTimeToday;
}

TDate TDate::Diff(const TDate& other) const {
    const TDate& later = *this < other ? other : *this;
    const TDate& earlier = *this < other ? *this : other;
    int years = later.mYear - earlier.mYear;
    int days = later.mYearDay - earlier.mYearDay;
    TTime time = later.mTimeToday - earlier.mTimeToday;
    if (time < TTime::Zero) {
        time += TTime(kMicroSecondsPerDay);
        days -= 1;
    }
    // Borrowing a year counts the days of the earlier date's year, so that
    // the end of a leap year is not a day short.
    if (days < 0) {
        days += DaysInYear(earlier.mYear);
        years -= 1;
    }
    TDate result;
    result.mTimeToday = time;
    result.mYearDay = days;
    result.mYear = years;
    return result;
}

TString TDate::Format(const char* format) const {
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (!*++p) break; // a percent sign at the very end is dropped
        switch (*p) {
        case '%': out += '%'; break;
        case 'A': out += WeekDay[GetWeekday()].GetData(); break;
        case 'a': out.append(WeekDay[GetWeekday()].GetData(), 3); break;
        case 'B': out += Month[GetMonth()].GetData(); break;
        case 'b': out.append(Month[GetMonth()].GetData(), 3); break;
        case 'd': AppendNumber(out, "%d", GetDay()); break;
        case 'm': AppendNumber(out, "%d", GetMonth()); break;
        case 'Y': AppendNumber(out, "%d", mYear); break;
        case 'y': AppendNumber(out, "%d", mYear % 100); break;
        case 'H': AppendNumber(out, "%.2d", GetHour()); break;
        case 'M': AppendNumber(out, "%.2d", GetMinute()); break;
        case 'S': AppendNumber(out, "%.2d", GetSeconds().GetIntSeconds()); break;
        default: break;
        }
    }
    return TString(out.c_str());
}
