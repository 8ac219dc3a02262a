#pragma once
// Time in the whole system: TTime (a signed 64-bit count of microseconds),
// TTimer (a pausable, rate-scaled clock), the process-wide global timer and
// TStopWatch, which measures against it. TTimeStamp is a cheap tick counter.
#include <cstdint>

class TTime {
public:
    TTime() = default;
    constexpr explicit TTime(int64_t microSeconds) : mValue(microSeconds) {}

    static const TTime Zero;
    static const TTime Max;

    static TTime MakeSecondsFromInt(int seconds) { return TTime(int64_t(seconds) * 1000000); }
    static TTime MakeMilliSecondsFromInt(int milliSeconds) { return TTime(int64_t(milliSeconds) * 1000); }
    // Seconds beyond what a time holds give the longest time (or its
    // negative); NaN gives none.
    static TTime MakeSecondsFromFloat(double seconds) {
        double micro = seconds * 1000000.0;
        if (micro != micro) return TTime(0);
        if (micro >= 9.2e18) return TTime(INT64_MAX);
        if (micro <= -9.2e18) return TTime(INT64_MIN);
        return TTime(int64_t(micro));
    }
    static TTime MakeMicroSecondsFromInt64(int64_t microSeconds) { return TTime(microSeconds); }

    void SetIntSeconds(int seconds) { mValue = int64_t(seconds) * 1000000; }
    void SetIntMilliSeconds(int milliSeconds) { mValue = int64_t(milliSeconds) * 1000; }
    void SetIntMicroSeconds(int microSeconds) { mValue = microSeconds; }
    void SetInt64Seconds(int64_t seconds) { mValue = seconds * 1000000; }
    void SetInt64MilliSeconds(int64_t milliSeconds) { mValue = milliSeconds * 1000; }
    void SetInt64MicroSeconds(int64_t microSeconds) { mValue = microSeconds; }
    void SetValue(int64_t microSeconds) { mValue = microSeconds; }
    void SetFloatSeconds(double seconds) { mValue = int64_t(seconds * 1000000.0); }

    int64_t GetValue() const { return mValue; }
    int64_t GetInt64MicroSeconds() const { return mValue; }
    int64_t GetInt64Seconds() const { return mValue / 1000000; }
    int64_t GetInt64MilliSeconds() const { return mValue / 1000; }
    int32_t GetIntSeconds() const { return int32_t(mValue / 1000000); }
    int32_t GetIntMilliSeconds() const { return int32_t(mValue / 1000); }
    int32_t GetIntMicroSeconds() const { return int32_t(uint32_t(uint64_t(mValue))); }
    double GetDoubleSeconds() const { return double(mValue) * 1e-6; }
    float GetFloatSeconds() const { return float(mValue) * 1e-6f; }

    bool operator==(const TTime& other) const { return mValue == other.mValue; }
    bool operator!=(const TTime& other) const { return mValue != other.mValue; }
    bool operator<(const TTime& other) const { return mValue < other.mValue; }
    bool operator>(const TTime& other) const { return mValue > other.mValue; }
    bool operator<=(const TTime& other) const { return mValue <= other.mValue; }
    bool operator>=(const TTime& other) const { return mValue >= other.mValue; }

    TTime operator+(const TTime& other) const { return TTime(mValue + other.mValue); }
    TTime operator-(const TTime& other) const { return TTime(mValue - other.mValue); }
    TTime operator*(const TTime& other) const { return TTime(mValue * other.mValue); }
    TTime operator/(const TTime& other) const { return TTime(mValue / other.mValue); }
    TTime operator%(const TTime& other) const { return TTime(mValue % other.mValue); }
    TTime operator-() const { return TTime(-mValue); }
    TTime operator+=(const TTime& other) {
        mValue += other.mValue;
        return *this;
    }
    TTime operator-=(const TTime& other) {
        mValue -= other.mValue;
        return *this;
    }
    TTime operator*=(const TTime& other) {
        mValue *= other.mValue;
        return *this;
    }
    TTime operator/=(const TTime& other) {
        mValue /= other.mValue;
        return *this;
    }
    TTime operator%=(const TTime& other) {
        mValue %= other.mValue;
        return *this;
    }

    TTime operator*(double factor) const { return TTime(int64_t(double(mValue) * factor)); }
    TTime operator/(double divisor) const { return TTime(int64_t(double(mValue) / divisor)); }
    TTime operator*=(double factor) {
        mValue = int64_t(double(mValue) * factor);
        return *this;
    }
    TTime operator/=(double divisor) {
        mValue = int64_t(double(mValue) / divisor);
        return *this;
    }

private:
    int64_t mValue;
};

class TTimerClock;

// A pausable clock: accumulates elapsed real time scaled by a rate.
class TTimer {
public:
    TTimer();
    TTimer(const TTimer& other);
    TTimer& operator=(const TTimer& other);
    virtual ~TTimer();

    TTime GetTime();
    void SetTime(const TTime& time);
    void AddTime(const TTime& time);
    void SetRate(float rate);
    void Pause();
    void Unpause();
    bool Paused() const { return mPaused; }
    float GetRate() const { return mRate; }

private:
    void Accumulate();

    bool mPaused;
    float mRate;
    TTime mTotal;
    TTimerClock* mClock;
};

// The one global timer of the process, built on first use.
TTimer& NotInlinedSingletonTTimer();

// Shared by every deliverable: the stored reference and its first-use flag.
namespace TTimerSingleton {
extern TTimer* rObject;
extern bool bInitialised;
} // namespace TTimerSingleton

inline TTimer& GetGlobalTime() {
    if (!TTimerSingleton::bInitialised) {
        TTimerSingleton::rObject = &NotInlinedSingletonTTimer();
        TTimerSingleton::bInitialised = true;
    }
    return *TTimerSingleton::rObject;
}

inline TTime GetTimeNow() { return GetGlobalTime().GetTime(); }

// Measures intervals against the global timer (its pause and rate apply).
class TStopWatch {
public:
    TStopWatch() : mPaused(false) {}

    void Start();
    TTime Stop();
    TTime StopStart();
    void Pause();
    void UnPause();

private:
    TTime mStart;
    TTime mAccumulated;
    bool mPaused;
};

// A cheap tick counter. Its source is not wired up in this build: every
// stamp is 0.
class TTimeStamp {
public:
    TTimeStamp() = default;

    static uint32_t GetTimeStamp() { return 0; }
    void Start() { mStart = GetTimeStamp(); }
    uint32_t Stop() const { return GetTimeStamp() - mStart; }
    uint32_t StopStart() {
        uint32_t now = GetTimeStamp();
        uint32_t elapsed = now - mStart;
        mStart = now;
        return elapsed;
    }

private:
    uint32_t mStart;
};
