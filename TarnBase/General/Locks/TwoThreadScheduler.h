#pragma once
// TTwoThreadScheduler: shares the processor between two threads in a given
// proportion. A 1 ms multimedia timer counts the time each thread has run and
// lets the thread that is behind its share run, holding the other one
// suspended. The state is process-wide: one scheduler runs at a time.
//
// The threads are suspended through the Windows stand-in, which stops a
// thread suspended by another only at its suspension points (waits and
// SwitchToThread), never in the middle of work where it may hold a lock.
// Scheduled threads therefore call SwitchToThread (or wait) now and then.
#include "TarnBase/General/Error.h"
#include "TarnBase/General/Time.h"

#include <cstdint>

class TTwoThreadScheduler {
public:
    TTwoThreadScheduler() : mTimerId(0) {}
    ~TTwoThreadScheduler() { Stop(); }
    TTwoThreadScheduler(const TTwoThreadScheduler&) = delete;
    TTwoThreadScheduler& operator=(const TTwoThreadScheduler&) = delete;

    // Thread handles as SpawnThread gives them. 0x10000 when a scheduler runs
    // already.
    TError Start(int thread1, int thread2, float proportion1);
    // Kills the timer and lets both threads run.
    void Stop();
    // Redistributes the time counted so far to the new proportion.
    void SetProportion1(float proportion1);

    // One tick of the schedule; the timer calls it every millisecond.
    static void Tick();
    // What the scheduler has counted: thread 1 or 2.
    static TTime GetCountedTime(int thread);
    // The thread that runs now: 0 none, 1 or 2.
    static int GetRunningThread();
    // Test seam: when off, Start starts no timer and tests call Tick.
    static void SetTimerEnabled(bool enabled);

private:
    uint32_t mTimerId;
};
