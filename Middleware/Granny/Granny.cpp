#include "Middleware/Granny/Granny.h"

#include <chrono>
#include <mutex>

namespace {

struct TSystemClock {
    std::mutex lock;
    bool frozen = false;
    int64_t frozenAt = 0; // the reading while frozen
    int64_t offset = 0;   // added to the steady clock while running
};

TSystemClock& Clock() {
    static TSystemClock clock;
    return clock;
}

int64_t SteadyNanoseconds() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

int64_t ReadLocked(TSystemClock& clock) { return clock.frozen ? clock.frozenAt : SteadyNanoseconds() + clock.offset; }

} // namespace

void GrannyGetSystemSeconds(granny_system_clock* result) {
    if (!result) return;
    TSystemClock& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.lock);
    result->Nanoseconds = ReadLocked(clock);
}

float GrannyGetSecondsElapsed(const granny_system_clock* start, const granny_system_clock* end) {
    if (!start || !end) return 0.0f;
    return static_cast<float>(static_cast<double>(end->Nanoseconds - start->Nanoseconds) * 1e-9);
}

void GrannyFreezeSystemClock() {
    TSystemClock& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.lock);
    if (clock.frozen) return;
    clock.frozenAt = ReadLocked(clock);
    clock.frozen = true;
}

void GrannyAdvanceSystemClock(double seconds) {
    if (!(seconds > 0.0)) return;
    TSystemClock& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.lock);
    int64_t step = static_cast<int64_t>(seconds * 1e9 + 0.5);
    if (clock.frozen)
        clock.frozenAt += step;
    else
        clock.offset += step;
}

void GrannyThawSystemClock() {
    TSystemClock& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.lock);
    if (!clock.frozen) return;
    clock.offset = clock.frozenAt - SteadyNanoseconds();
    clock.frozen = false;
}
