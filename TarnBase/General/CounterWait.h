#pragma once
// A busy wait of a fraction of a second on the performance counter, for
// measuring the processor's clock against it. The tick count bounds the
// wait: a counter that is held (a scripted run's fixed frame time, a test's
// frozen counter) cannot keep the caller for ever; the wait then ends once
// the tick count has seen twice the time pass.
#include <cstdint>

class TCounterWait {
public:
    // Reads both clocks: the wait is measured from here.
    explicit TCounterWait(uint32_t fractionOfSecond);

    // Spins until the counter has moved on by 1/fractionOfSecond of a second,
    // or the tick count's bound has passed.
    void Run();
    bool CounterReached() const { return mCounterReached; }
    // How many of `count` (things counted during the wait) make a second, by
    // the clock that ended the wait.
    uint64_t PerSecond(uint64_t count) const;

private:
    uint32_t mFraction;
    int64_t mCounterStart;
    int64_t mCounterSpan;
    uint32_t mTickStart;
    uint32_t mTickElapsed = 0;
    bool mCounterReached = false;
};
