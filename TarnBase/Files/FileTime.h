#pragma once
// TFileTime: a file time stamp, 100-nanosecond units since 1 January 1601
// UTC, held as the two halves of a FILETIME (low half first) so that it
// converts to and from FILETIME by copying.
#include <cstdint>

#include "Platform/Win32/windows.h"

#include "TarnBase/General/Strings/StringFwd.h"
class TAsciiInFilter;
class TAsciiOutFilter;
class TBinaryInFilter;
class TBinaryOutFilter;

class TFileTime {
public:
    TFileTime() = default;
    TFileTime(const FILETIME& time) { SetFileTime(time); }
    // From a raw 64-bit count.
    explicit TFileTime(uint64_t time) { SetTime(time); }
    TFileTime(const TFileTime&) = default;
    TFileTime& operator=(const TFileTime&) = default;

    void GetFileTime(FILETIME& out) const {
        out.dwLowDateTime = mLow;
        out.dwHighDateTime = mHigh;
    }
    void SetFileTime(const FILETIME& in) {
        mLow = in.dwLowDateTime;
        mHigh = in.dwHighDateTime;
    }
    uint64_t GetTime() const { return (static_cast<uint64_t>(mHigh) << 32) | mLow; }
    void SetTime(uint64_t time) {
        mLow = static_cast<uint32_t>(time);
        mHigh = static_cast<uint32_t>(time >> 32);
    }

    bool operator==(const TFileTime& other) const { return mLow == other.mLow && mHigh == other.mHigh; }
    bool operator!=(const TFileTime& other) const { return !(*this == other); }
    bool IsZero() const { return mLow == 0 && mHigh == 0; }

    TFileTime& SetToOldest() {
        mLow = mHigh = 0;
        return *this;
    }
    TFileTime& SetToNewest() {
        mLow = mHigh = 0xFFFFFFFFu;
        return *this;
    }

    // Later than other by more than tolerance milliseconds.
    bool IsNewerThan(const TFileTime& other, unsigned int tolerance) const;
    // Within tolerance milliseconds of other, both ends included.
    bool IsEqual(const TFileTime& other, unsigned int tolerance) const;

    // "YYYY-MM-DD hh:mm:ss.mmm" in UTC; when the time has no calendar form,
    // "**Could not calculate FileTimeToSystemTime**" with ok false.
    TString GetTimeString(bool* ok = nullptr) const;
    // "on D/M/YYYY at hh:mm:ss" in local time; false (string unchanged) when
    // a conversion fails.
    bool GetBuildTimeAsciiString(TString& out) const;

    // The current UTC time.
    static TFileTime Now();

    // Text form: "Y M D at h m s ms" and a line feed, each item followed by
    // the filter's append character.
    void WriteAscii(TAsciiOutFilter& out) const;
    void ReadAscii(TAsciiInFilter& in);
    // Binary form: the 8 bytes, low half first, little-endian.
    void WriteBinary(TBinaryOutFilter& out) const;
    void ReadBinary(TBinaryInFilter& in);

private:
    uint32_t mLow = 0;
    uint32_t mHigh = 0;
};
