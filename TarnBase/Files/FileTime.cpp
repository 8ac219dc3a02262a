/*
 * Compares file times and converts them to and from text and binary forms. Comparisons work on the
 * joined 64-bit count, while the calendar forms go through FILETIME and SYSTEMTIME, a conversion
 * that can fail. Each method meets such a failure differently: with a message, false, a substitute
 * date or the oldest time.
 */
#include "TarnBase/Files/FileTime.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/BinaryFilter.h"
#include "TarnBase/General/Strings/StringInt.h"

bool TFileTime::IsNewerThan(const TFileTime& other, unsigned int tolerance) const {
    // One millisecond is 10000 units, so a tolerance of 2 adds 20000, and a time exactly that much
    // later is not newer yet. Widening before the multiplication keeps large tolerances from
    // overflowing 32 bits.
    uint64_t limit = other.GetTime() + static_cast<uint64_t>(tolerance) * 10000u;
    if (limit < other.GetTime()) return false; // nothing is later than the largest time
    return GetTime() > limit;
}

bool TFileTime::IsEqual(const TFileTime& other, unsigned int tolerance) const {
    uint64_t a = GetTime(), b = other.GetTime();
    // The counts are unsigned, so subtracting the larger from the smaller would wrap.
    uint64_t difference = a > b ? a - b : b - a;
    return difference <= static_cast<uint64_t>(tolerance) * 10000u;
}

TString TFileTime::GetTimeString(bool* ok) const {
    FILETIME ft;
    GetFileTime(ft);
    SYSTEMTIME st;
    TString text;
    if (!FileTimeToSystemTime(&ft, &st)) {
        if (ok) *ok = false;
        text = "**Could not calculate FileTimeToSystemTime**";
        return text;
    }
    if (ok) *ok = true;
    text.SPrintf("%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
                 st.wMilliseconds);
    return text;
}

bool TFileTime::GetBuildTimeAsciiString(TString& out) const {
    FILETIME ft, local;
    GetFileTime(ft);
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st)) return false;
    out.SPrintf("on %d/%d/%d at %.2d:%.2d:%.2d", st.wDay, st.wMonth, st.wYear, st.wHour, st.wMinute, st.wSecond);
    return true;
}

TFileTime TFileTime::Now() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return TFileTime(ft);
}

void TFileTime::WriteAscii(TAsciiOutFilter& out) const {
    FILETIME ft;
    GetFileTime(ft);
    SYSTEMTIME st;
    // In the substitute below the third value is the weekday, so 31 is the day of the month.
    if (!FileTimeToSystemTime(&ft, &st)) {
        // Beyond the calendar (the newest time): the last calendar moment, so
        // that it still reads back as later than any real file time.
        st = SYSTEMTIME{30827, 12, 0, 31, 23, 59, 59, 999};
    }
    out << st.wYear << " " << st.wMonth << " " << st.wDay << " at " << st.wHour << " " << st.wMinute << " "
        << st.wSecond << " " << st.wMilliseconds << "\n";
}

void TFileTime::ReadAscii(TAsciiInFilter& in) {
    // Zeroed because the text carries no weekday; the conversion to FILETIME ignores that field.
    SYSTEMTIME st{};
    in >> st.wYear >> st.wMonth >> st.wDay;
    char word[80];
    // Consumes the "at" that WriteAscii puts between date and time, so that the hour is next.
    in.ReadChars(word, sizeof word, nullptr);
    in >> st.wHour >> st.wMinute >> st.wSecond >> st.wMilliseconds;
    FILETIME ft;
    if (SystemTimeToFileTime(&st, &ft))
        SetFileTime(ft);
    else
        SetToOldest(); // no such date
}

void TFileTime::WriteBinary(TBinaryOutFilter& out) const {
    out << static_cast<unsigned int>(mLow) << static_cast<unsigned int>(mHigh);
}

void TFileTime::ReadBinary(TBinaryInFilter& in) {
    unsigned int low = mLow, high = mHigh;
    in >> low >> high;
    mLow = low;
    mHigh = high;
}
