/*
 * Converts between 64-bit file times, calendar fields and host time. Calculations run on one
 * unsigned count of 100-nanosecond units, which ToUInt joins from the two halves of a FILETIME and
 * FromUInt splits again. Calendar conversion divides that count into whole days, which the
 * civil-date helpers turn into year, month and day, and a rest that gives the time of day. The
 * helpers count days from 1970 and file times start at 1601, so a fixed number of days links them.
 * Local times are the same count shifted by the host zone's offset.
 */
#include "Platform/Win32/Win32FileTime.h"

#include <ctime>

namespace {

constexpr ULONGLONG kUnitsPerSecond = 10000000ull;
constexpr ULONGLONG kUnitsPerDay = kUnitsPerSecond * 86400ull;
constexpr LONGLONG kSecondsFrom1601To1970 = 11644473600ll;

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
ULONGLONG ToUInt(const FILETIME* t) { return (static_cast<ULONGLONG>(t->dwHighDateTime) << 32) | t->dwLowDateTime; }

void FromUInt(ULONGLONG v, LPFILETIME t) {
    t->dwLowDateTime = static_cast<DWORD>(v);
    t->dwHighDateTime = static_cast<DWORD>(v >> 32);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
    // January and February count as the last months of the year before, so a leap day falls at the
    // end of a year. For 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080,
    // and 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

void CivilFromDays(LONGLONG z, LONGLONG* y, unsigned* m, unsigned* d) {
    z += 719468;
    LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the year within the
    // era: doe 135080 gives 134991 / 365 = 369.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<LONGLONG>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table.
unsigned DaysInMonth(unsigned y, unsigned m) {
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1601-01-01 to 1970-01-01.
constexpr LONGLONG kDaysFrom1601To1970 = 134774;

// Seconds east of UTC, daylight saving included; 0 when the host cannot convert the time, which
// leaves it unshifted.
LONGLONG LocalOffsetSeconds(time_t at) {
    struct tm local;
    if (!localtime_r(&at, &local)) return 0;
    return local.tm_gmtoff;
}

// Moves a file time by the local zone's offset at that moment: +1 towards
// local time, -1 back. Fails where the result would fall before 1601.
BOOL ShiftByLocalOffset(const FILETIME* from, LPFILETIME to, int direction) {
    if (!from || !to) return FALSE;
    ULONGLONG v = ToUInt(from);
    LONGLONG s;
    LONG ns;
    Win32FileTimeToUnix(v, &s, &ns);
    LONGLONG shifted = static_cast<LONGLONG>(v) +
                       direction * LocalOffsetSeconds(static_cast<time_t>(s)) * static_cast<LONGLONG>(kUnitsPerSecond);
    if (shifted < 0) return FALSE;
    FromUInt(static_cast<ULONGLONG>(shifted), to);
    return TRUE;
}

} // namespace

// Times before 1601 become 0, and anything below 100 nanoseconds is dropped: 250 gives 2 units.
ULONGLONG Win32FileTimeFromUnix(LONGLONG seconds, LONG nanoseconds) {
    LONGLONG s = seconds + kSecondsFrom1601To1970;
    if (s < 0) return 0;
    return static_cast<ULONGLONG>(s) * kUnitsPerSecond + static_cast<ULONGLONG>(nanoseconds / 100);
}

// Times before 1970 give negative seconds, while the nanoseconds stay between 0 and 999999900.
void Win32FileTimeToUnix(ULONGLONG fileTime, LONGLONG* seconds, LONG* nanoseconds) {
    *seconds = static_cast<LONGLONG>(fileTime / kUnitsPerSecond) - kSecondsFrom1601To1970;
    *nanoseconds = static_cast<LONG>((fileTime % kUnitsPerSecond) * 100);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME st) {
    if (!fileTime || !st) return FALSE;
    ULONGLONG v = ToUInt(fileTime);
    if (v & 0x8000000000000000ull) return FALSE;
    LONGLONG days = static_cast<LONGLONG>(v / kUnitsPerDay);
    ULONGLONG rest = v % kUnitsPerDay;
    LONGLONG y;
    unsigned m, d;
    CivilFromDays(days - kDaysFrom1601To1970, &y, &m, &d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    // Sunday is 0; day 134774, which is 1970-01-01, gives 4, a Thursday.
    st->wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1601-01-01 was a Monday
    st->wHour = static_cast<WORD>(rest / (kUnitsPerSecond * 3600));
    st->wMinute = static_cast<WORD>(rest / (kUnitsPerSecond * 60) % 60);
    st->wSecond = static_cast<WORD>(rest / kUnitsPerSecond % 60);
    st->wMilliseconds = static_cast<WORD>(rest / 10000 % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime) {
    if (!st || !fileTime) return FALSE;
    // The month is checked before DaysInMonth uses it as an index. 30827 is the last whole year
    // whose file times keep the top bit clear, so FileTimeToSystemTime accepts each result.
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
        st->wMilliseconds > 999)
        return FALSE;
    LONGLONG days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kDaysFrom1601To1970;
    ULONGLONG v = static_cast<ULONGLONG>(days) * kUnitsPerDay +
                  (st->wHour * 3600ull + st->wMinute * 60ull + st->wSecond) * kUnitsPerSecond +
                  st->wMilliseconds * 10000ull;
    FromUInt(v, fileTime);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    return ShiftByLocalOffset(fileTime, localFileTime, +1);
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    return ShiftByLocalOffset(localFileTime, fileTime, -1);
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    ULONGLONG x = ToUInt(a), y = ToUInt(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void GetSystemTimeAsFileTime(LPFILETIME fileTime) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    FromUInt(Win32FileTimeFromUnix(now.tv_sec, static_cast<LONG>(now.tv_nsec)), fileTime);
}

void GetSystemTime(LPSYSTEMTIME systemTime) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    FileTimeToSystemTime(&now, systemTime);
}

void GetLocalTime(LPSYSTEMTIME systemTime) {
    FILETIME now, local;
    GetSystemTimeAsFileTime(&now);
    FileTimeToLocalFileTime(&now, &local);
    FileTimeToSystemTime(&local, systemTime);
}
