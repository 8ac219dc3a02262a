/*
 * Measures time in microseconds. A TTimer owns a clock that reports the time since it was last
 * asked and adds those spans, scaled by its rate, to a running total; the clock uses the
 * performance counter where there is one and the tick count otherwise. TStopWatch needs no clock
 * of its own and works from differences of GetTimeNow.
 */
#include "TarnBase/General/Time.h"

#include "Platform/Win32/windows.h"

#include <cstring>

const TTime TTime::Zero(0);
const TTime TTime::Max(INT64_MAX);

// ---- clock sources --------------------------------------------------------

class TTimerClock {
public:
    virtual ~TTimerClock() = default;
    // Takes the current reading as the reference.
    virtual void Restart() = 0;
    // The time since the reference; the current reading becomes the reference.
    virtual TTime GetElapsed() = 0;
};

namespace {

// Asked once per process, the first time any timer is built.
bool gFrequencyAsked = false;
bool gCounterAvailable = false;
int64_t gCounterFrequency = 0;

// A frequency of zero counts as no counter, so TPerformanceCounterClock, which divides by it,
// never meets zero.
void AskFrequency() {
    if (gFrequencyAsked) return;
    LARGE_INTEGER frequency;
    gCounterAvailable = QueryPerformanceFrequency(&frequency) != FALSE && frequency.QuadPart > 0;
    gCounterFrequency = gCounterAvailable ? frequency.QuadPart : 0;
    gFrequencyAsked = true;
}

class TPerformanceCounterClock : public TTimerClock {
public:
    void Restart() override { mReference = Read(); }
    TTime GetElapsed() override {
        int64_t now = Read();
        int64_t d = now - mReference;
        mReference = now;
        int64_t f = gCounterFrequency;
        // Whole seconds are split off so that only the remainder is scaled, which avoids overflow
        // and keeps precision. With f = 3,000,000 and d = 7,500,000, whole is 2 and rest
        // 1,500,000, giving 2,500,000 microseconds.
        int64_t whole = d / f;
        int64_t rest = d - whole * f;
        return TTime(whole * 1000000 + int(double(rest) * 1000000.0 / double(f)));
    }

private:
    static int64_t Read() {
        LARGE_INTEGER count;
        QueryPerformanceCounter(&count);
        return count.QuadPart;
    }
    int64_t mReference = 0;
};

class TTickCountClock : public TTimerClock {
public:
    void Restart() override { mReference = GetTickCount(); }
    TTime GetElapsed() override {
        DWORD now = GetTickCount();
        // From 0xFFFFFFF0 to 0x10 the unsigned difference is 0x20, or 32 ms, returned as 32,000
        // microseconds.
        int32_t d = int32_t(now - mReference); // harmless across the tick count's wrap
        mReference = now;
        return TTime(int64_t(d) * 1000);
    }

private:
    DWORD mReference = 0;
};

TTimerClock* MakeClock() {
    AskFrequency();
    TTimerClock* clock = gCounterAvailable ? static_cast<TTimerClock*>(new TPerformanceCounterClock)
                                           : static_cast<TTimerClock*>(new TTickCountClock);
    clock->Restart();
    return clock;
}

// Compares bits, so exactly 1.0 takes the path that adds whole microseconds without a trip through
// double.
bool IsExactlyOne(float rate) {
    const float one = 1.0f;
    return std::memcmp(&rate, &one, sizeof rate) == 0;
}

} // namespace

// ---- TTimer ---------------------------------------------------------------

TTimer::TTimer() : mPaused(false), mRate(1.0f), mTotal(0), mClock(MakeClock()) {}

// The copy gets a clock of its own, started now, because each timer deletes its clock.
TTimer::TTimer(const TTimer& other)
    : mPaused(other.mPaused), mRate(other.mRate), mTotal(other.mTotal), mClock(MakeClock()) {}

TTimer& TTimer::operator=(const TTimer& other) {
    if (this == &other) return *this;
    mPaused = other.mPaused;
    mRate = other.mRate;
    mTotal = other.mTotal;
    // Made before the old one is deleted, so a failed allocation leaves mClock valid.
    TTimerClock* clock = MakeClock();
    delete mClock;
    mClock = clock;
    return *this;
}

TTimer::~TTimer() { delete mClock; }

// Reading the clock also resets its reference, so no span is added twice. At rate 0.5, 2000
// elapsed microseconds add 1000; fractions are dropped.
void TTimer::Accumulate() {
    TTime elapsed = mClock->GetElapsed();
    if (IsExactlyOne(mRate))
        mTotal += elapsed;
    else
        mTotal += TTime(int64_t(double(elapsed.GetValue()) * double(mRate)));
}

// While paused, the total is returned as it stands.
TTime TTimer::GetTime() {
    if (!mPaused) Accumulate();
    return mTotal;
}

void TTimer::SetTime(const TTime& time) {
    mTotal = time;
    // Drops the span since the last reading, which would otherwise be added to the new time.
    mClock->Restart();
}

void TTimer::AddTime(const TTime& time) { mTotal += time; }

void TTimer::SetRate(float rate) {
    // Time already passed is booked at the old rate before the new one applies.
    if (!mPaused) Accumulate();
    mRate = rate;
}

void TTimer::Pause() {
    if (!mPaused) Accumulate();
    mPaused = true;
}

void TTimer::Unpause() {
    mPaused = false;
    // Moves the reference to now, so the paused span is never counted.
    mClock->Restart();
}

// ---- global timer ---------------------------------------------------------

namespace TTimerSingleton {
TTimer* rObject = nullptr;
bool bInitialised = false;
} // namespace TTimerSingleton

TTimer& NotInlinedSingletonTTimer() {
    static TTimer timer;
    return timer;
}

// ---- TStopWatch -----------------------------------------------------------

void TStopWatch::Start() {
    mStart = GetTimeNow();
    mAccumulated = TTime::Zero;
    mPaused = false;
}

// While running, this only reads: the watch goes on, and repeated calls give growing times. A
// paused watch returns what was gathered up to the pause.
TTime TStopWatch::Stop() {
    if (mPaused) {
        mPaused = false;
        return mAccumulated;
    }
    return GetTimeNow() - mStart + mAccumulated;
}

TTime TStopWatch::StopStart() {
    TTime elapsed = Stop();
    Start();
    return elapsed;
}

void TStopWatch::Pause() {
    mPaused = true;
    // Banks the stretch since mStart; UnPause then sets a new mStart. Running 3 seconds, pausing 2
    // and running 4 more gives 7.
    mAccumulated += GetTimeNow() - mStart;
}

void TStopWatch::UnPause() {
    mPaused = false;
    mStart = GetTimeNow();
}
