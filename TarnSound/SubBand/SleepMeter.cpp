/*
 * Times each sleep into a ring of 16 microsecond figures and works the rate out of their mean.
 */
#include "TarnSound/SubBand/SleepMeter.h"

#include "TarnSound/SubBand/SoundLibrary.h"

void TSleepMeter::Sleep(DWORD milliSeconds) {
    TSoundStopWatch watch;
    ::Sleep(milliSeconds);
    mTimes[mIndex].store(uint32_t(watch.ElapsedMicroSeconds()), std::memory_order_relaxed);
    mIndex = (mIndex + 1) % kRing;
    if (mMeasured.load(std::memory_order_relaxed) < kRing) mMeasured.fetch_add(1, std::memory_order_relaxed);
}

int TSleepMeter::GetRate() const {
    int measured = mMeasured.load(std::memory_order_relaxed);
    if (measured == 0) return 0;
    uint64_t sum = 0;
    for (int i = 0; i < measured; ++i) sum += mTimes[i].load(std::memory_order_relaxed);
    uint64_t mean = sum / uint64_t(measured);
    // A mean of 10000 microseconds gives 100 periods per second; a mean of 0 gives 0 and avoids
    // the division.
    return mean ? int(1000000 / mean) : 0;
}
