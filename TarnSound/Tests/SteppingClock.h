#pragma once
// A processor clock for timing tests. It starts where the processor's counter
// is and stands still; once given a step, every look from the thread that
// made it moves it on by that step, so each interval a stop watch on that
// thread measures takes a known number of steps. Looks from other threads
// (a device's timer thread sleeping, the file reader) see the current count
// and move nothing, so they cannot lengthen the test thread's intervals.
#include <atomic>
#include <cstdint>
#include <thread>

#include "TarnBase/General/CPU.h"

namespace soundtest {

class TSteppingClock : public TCPUSource {
public:
    TSteppingClock() : mNow(TCPU::GetSource().ReadTimeStamp()), mOwner(std::this_thread::get_id()) {}
    void SetStep(uint64_t step) { mStep.store(step); }
    uint64_t ReadTimeStamp() override {
        if (std::this_thread::get_id() != mOwner) return mNow.load();
        const uint64_t step = mStep.load();
        return mNow.fetch_add(step) + step;
    }

private:
    std::atomic<uint64_t> mNow;
    std::atomic<uint64_t> mStep{0};
    const std::thread::id mOwner;
};

// Installs a clock for the life of the scope and puts the previous one back.
class TClockScope {
public:
    explicit TClockScope(TCPUSource& clock) : mPrevious(TCPU::GetSource()) { TCPU::SetSource(&clock); }
    ~TClockScope() { TCPU::SetSource(&mPrevious); }
    TClockScope(const TClockScope&) = delete;
    TClockScope& operator=(const TClockScope&) = delete;

private:
    TCPUSource& mPrevious;
};

} // namespace soundtest
