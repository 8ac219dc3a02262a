#pragma once
// TThreadSynch: a barrier for a set of threads that advance through numbered
// steps. A thread that reaches a step waits until every other running thread
// of the set has reached it; outside threads can wait for the whole set to
// reach a step. Every operation waits until Setup has named the set.
//
// Waiting threads block on a semaphore of their own rather than suspending
// themselves, so a wake-up given before the thread has started to wait is
// kept, not lost.
#include "TarnBase/General/CriticalSection.h"

#include "Platform/Win32/windows.h"

class TThreadSynch : public TCriticalSection {
public:
    TThreadSynch();
    ~TThreadSynch() override;

    // The first call names the set (thread handles as SpawnThread gives
    // them), every step 0 and every thread running; later calls do nothing.
    void Setup(const int* threadHandles, int count);
    // The caller, a thread of the set, has reached step. Returns once every
    // other running thread of the set has reached it: 0, 0x10000 when the
    // caller is not of the set or waiting failed, 0x30000 when waking a
    // waiting thread failed.
    TError ReachedWaitForOthers(int threadHandle, int step);
    // The caller (named by threadHandle) waits until every thread of the set
    // has reached step.
    TError WaitForAllToReach(int threadHandle, int step);

private:
    struct TWaiter;
    void WaitForSetup();
    bool AnyBelow(int step, int except, bool runningOnly) const;
    TError WakeUpTo(int step, int except);

    int* mThreads;
    int* mSteps;
    bool* mRunning;
    HANDLE* mWakeUps; // one semaphore per thread of the set
    int mCount;
    TWaiter* mWaiters;
    bool mSetUp;
    HANDLE mSetUpEvent;
};
