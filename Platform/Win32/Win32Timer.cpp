/*
 * Provides a nanosecond performance counter that can be frozen and shifted, and millisecond timers
 * that each run on a detached thread. The counter is the steady clock plus an offset, or a held
 * value while frozen, with one lock guarding that state. A timer is shared between a map keyed by
 * ID and its own thread, so it outlives removal from the map. Killing a timer takes it out of the
 * map, signals its thread and then waits for that thread to finish.
 */
#include "Platform/Win32/Win32Timer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// ---- performance counter --------------------------------------------------

struct TCounterState {
    std::mutex lock;
    bool frozen = false;
    LONGLONG frozenValue = 0;
    LONGLONG offset = 0;
    bool available = true;
};

TCounterState& Counter() {
    static TCounterState state;
    return state;
}

LONGLONG RealNanoseconds() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

// ---- multimedia timer -----------------------------------------------------

struct TMediaTimer {
    // Guards stop, exited and thread; wake signals both directions, stop to the timer thread and
    // exited back to the killer.
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    bool exited = false;
    std::thread::id thread;
};

struct TMediaTimers {
    std::mutex lock;
    std::map<UINT, std::shared_ptr<TMediaTimer>> timers;
    UINT nextId = 1;
};

TMediaTimers& MediaTimers() {
    static TMediaTimers* timers = new TMediaTimers; // outlives detached timer threads
    return *timers;
}

void ForgetTimer(UINT id) {
    TMediaTimers& all = MediaTimers();
    std::lock_guard<std::mutex> guard(all.lock);
    all.timers.erase(id);
}

// Body of a timer thread. It holds its own reference to the timer, so the lock and condition
// variable stay valid after the map entry is erased.
void RunTimer(std::shared_ptr<TMediaTimer> timer, UINT id, UINT delay, LPTIMECALLBACK callback, DWORD_PTR user,
              bool periodic) {
    auto period = std::chrono::milliseconds(delay);
    auto due = std::chrono::steady_clock::now() + period;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(timer->lock);
            // True only when stop is set; a timeout with stop still clear falls through to the
            // callback.
            if (timer->wake.wait_until(guard, due, [&] { return timer->stop; })) break;
        }
        // Called with no lock held, so the callback may itself set or kill timers.
        callback(id, 0, user, 0, 0);
        if (!periodic) {
            ForgetTimer(id);
            break;
        }
        // Steps from the previous due time, so callback duration adds no drift. With a 10 ms
        // delay, a callback due at 10 that ends at 35 gives 20, which is raised to 35: one
        // immediate call, then 45.
        due += period;
        auto now = std::chrono::steady_clock::now();
        if (due < now) due = now; // fell behind: do not fire a burst
    }
    std::lock_guard<std::mutex> guard(timer->lock);
    timer->exited = true;
    timer->wake.notify_all();
}

} // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    TCounterState& state = Counter();
    std::lock_guard<std::mutex> guard(state.lock);
    count->QuadPart = state.frozen ? state.frozenValue : RealNanoseconds() + state.offset;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    TCounterState& state = Counter();
    std::lock_guard<std::mutex> guard(state.lock);
    frequency->QuadPart = state.available ? 1000000000LL : 0;
    return state.available ? TRUE : FALSE;
}

void Win32FreezePerformanceCounter() {
    TCounterState& state = Counter();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.frozen) return;
    state.frozenValue = RealNanoseconds() + state.offset;
    state.frozen = true;
}

void Win32AdvancePerformanceCounter(LONGLONG ticks) {
    TCounterState& state = Counter();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.frozen)
        state.frozenValue += ticks;
    else
        state.offset += ticks;
}

void Win32ThawPerformanceCounter() {
    TCounterState& state = Counter();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.frozen) return;
    // Picks the offset that makes the running clock resume at the held value: held 1500 with the
    // clock at 1200 gives 300.
    state.offset = state.frozenValue - RealNanoseconds();
    state.frozen = false;
}

void Win32SetPerformanceCounterAvailable(bool available) {
    TCounterState& state = Counter();
    std::lock_guard<std::mutex> guard(state.lock);
    state.available = available;
}

DWORD timeGetTime() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

MMRESULT timeBeginPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }
MMRESULT timeEndPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    if (!callback) return 0;
    auto timer = std::make_shared<TMediaTimer>();
    TMediaTimers& all = MediaTimers();
    std::lock_guard<std::mutex> guard(all.lock);
    UINT id = all.nextId++;
    // Zero means failure to the caller, so the ID counter skips it on wrapping.
    if (all.nextId == 0) all.nextId = 1;
    bool periodic = (flags & TIME_PERIODIC) != 0;
    all.timers[id] = timer;
    // Holds the new thread at its first wait until its ID is stored, which timeKillEvent compares.
    std::lock_guard<std::mutex> timerGuard(timer->lock);
    std::thread worker(RunTimer, timer, id, delay, callback, user, periodic);
    timer->thread = worker.get_id();
    worker.detach();
    return id;
}

MMRESULT timeKillEvent(UINT timerId) {
    std::shared_ptr<TMediaTimer> timer;
    {
        TMediaTimers& all = MediaTimers();
        std::lock_guard<std::mutex> guard(all.lock);
        auto found = all.timers.find(timerId);
        if (found == all.timers.end()) return TIMERR_NOCANDO;
        timer = found->second;
        all.timers.erase(found);
    }
    // The map lock is already released here, since a one-shot thread needs it in ForgetTimer
    // before it can exit.
    std::unique_lock<std::mutex> guard(timer->lock);
    timer->stop = true;
    timer->wake.notify_all();
    // A callback killing its own timer must not wait for its own exit; the loop sees stop once the
    // callback returns.
    if (timer->thread != std::this_thread::get_id()) timer->wake.wait(guard, [&] { return timer->exited; });
    return TIMERR_NOERROR;
}
