#pragma once
// The timer threads of the output devices sleep one period at a time; the
// meter times each sleep and keeps the last few, from which the real update
// rate is worked out. Written by the device's thread, read by any thread.
#include "Platform/Win32/windows.h"

#include <atomic>
#include <cstdint>

class TSleepMeter {
public:
    static constexpr int kRing = 16;

    // Sleeps the given milliseconds and records how long it really took.
    void Sleep(DWORD milliSeconds);
    // Periods per second from the mean of the recorded sleeps; 0 before the
    // first one is recorded.
    int GetRate() const;

private:
    int mIndex = 0;
    std::atomic<uint32_t> mTimes[kRing] = {};
    std::atomic<int> mMeasured{0};
};
