/*
 * Keeps a table of the set's threads, with each one's highest step, whether it is running and its
 * own semaphore, plus a list of waiters for the whole set. A thread that still has running threads
 * behind it marks itself parked and blocks; one that finds none behind it wakes the parked threads
 * and waiters up to its step. The inherited lock guards the table and the list, and is released
 * before blocking because the waker needs it.
 */
#include "TarnBase/General/Locks/ThreadSynch.h"

#include "TarnBase/General/LibAllocator.h"

#include "Platform/Win32/windows.h"

struct TThreadSynch::TWaiter : public TBaseAllocator {
    int thread;
    int step;
    HANDLE wakeUp;
    TWaiter* next;
};

namespace {
const TError kFailed = TError(0x10000);
const TError kResumeFailed = TError(0x30000);

// A count of 0 still gets room for one element. No constructors run, so Setup must fill each
// element before it is read.
template <class T>
T* AllocArray(int count) {
    return reinterpret_cast<T*>(GetAllocatorInstance().Alloc(uint32_t(sizeof(T) * (count > 0 ? count : 1))));
}
void FreeArray(void* array) {
    if (array) GetAllocatorInstance().Unalloc(static_cast<unsigned char*>(array));
}
} // namespace

// The event is manual-reset: once Setup signals it, it stays signalled and later operations pass
// WaitForSetup at once.
TThreadSynch::TThreadSynch()
    : mThreads(nullptr), mSteps(nullptr), mRunning(nullptr), mWakeUps(nullptr), mCount(0), mWaiters(nullptr),
      mSetUp(false), mSetUpEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

TThreadSynch::~TThreadSynch() {
    for (int i = 0; i < mCount; ++i) CloseHandle(mWakeUps[i]);
    FreeArray(mThreads);
    FreeArray(mSteps);
    FreeArray(mRunning);
    FreeArray(mWakeUps);
    while (mWaiters) {
        TWaiter* next = mWaiters->next;
        CloseHandle(mWaiters->wakeUp);
        delete mWaiters;
        mWaiters = next;
    }
    CloseHandle(mSetUpEvent);
}

// Every operation waits here until the set is named (from any thread).
void TThreadSynch::WaitForSetup() { WaitForSingleObject(mSetUpEvent, INFINITE); }

void TThreadSynch::Setup(const int* threadHandles, int count) {
    Lock();
    if (!mSetUp) {
        mCount = count;
        mThreads = AllocArray<int>(count);
        mSteps = AllocArray<int>(count);
        mRunning = AllocArray<bool>(count);
        mWakeUps = AllocArray<HANDLE>(count);
        for (int i = 0; i < count; ++i) {
            mThreads[i] = threadHandles[i];
            mSteps[i] = 0;
            mRunning[i] = true;
            mWakeUps[i] = CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, nullptr);
        }
        mSetUp = true;
        SetEvent(mSetUpEvent);
    }
    Release();
}

// An except of -1 leaves no thread out, since it matches no index. An empty set has nobody below,
// so the answer is false.
bool TThreadSynch::AnyBelow(int step, int except, bool runningOnly) const {
    for (int i = 0; i < mCount; ++i)
        if (i != except && mSteps[i] < step && (!runningOnly || mRunning[i])) return true;
    return false;
}

// Called holding the lock by the last thread to reach step.
TError TThreadSynch::WakeUpTo(int step, int except) {
    for (int i = 0; i < mCount; ++i) {
        if (i == except || mSteps[i] > step || mRunning[i]) continue;
        if (!ReleaseSemaphore(mWakeUps[i], 1, nullptr)) return kResumeFailed;
        // Marked by the waker, not by the woken thread, so that it counts as running at once.
        // Otherwise the waker could report the next step, find nobody running behind it and pass
        // without waiting.
        mRunning[i] = true;
    }
    for (TWaiter** link = &mWaiters; *link;) {
        TWaiter* waiter = *link;
        if (waiter->step > step) {
            link = &waiter->next;
            continue;
        }
        // Unlinked before the wake-up: the woken waiter frees its own node at
        // once, without the lock, so the node is not touched after it.
        *link = waiter->next;
        if (!ReleaseSemaphore(waiter->wakeUp, 1, nullptr)) {
            *link = waiter;
            return kResumeFailed;
        }
    }
    return 0;
}

TError TThreadSynch::ReachedWaitForOthers(int threadHandle, int step) {
    WaitForSetup();
    if (!Lock()) return kFailed;
    int self = -1;
    for (int i = 0; i < mCount && self < 0; ++i)
        if (mThreads[i] == threadHandle) self = i;
    if (self < 0) {
        Release();
        return kFailed;
    }
    // Steps only rise, so repeating an earlier step does not set the thread back.
    if (step > mSteps[self]) mSteps[self] = step;
    // With three threads at step 0, the first two to report step 1 park here, as the third is
    // still running at 0; the third finds nobody behind it and wakes both.
    if (AnyBelow(step, self, true)) {
        mRunning[self] = false;
        HANDLE wakeUp = mWakeUps[self];
        if (!Release()) return kFailed;
        return WaitForSingleObject(wakeUp, INFINITE) == WAIT_OBJECT_0 ? TError(0) : kFailed;
    }
    TError result = WakeUpTo(step, self);
    if (!Release()) return kFailed;
    return result;
}

TError TThreadSynch::WaitForAllToReach(int threadHandle, int step) {
    WaitForSetup();
    if (!Lock()) return kFailed;
    if (!AnyBelow(step, -1, false)) return Release() ? TError(0) : kFailed;
    TWaiter* waiter = new TWaiter;
    waiter->thread = threadHandle;
    waiter->step = step;
    waiter->wakeUp = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    waiter->next = mWaiters;
    mWaiters = waiter;
    if (!Release()) return kFailed;
    bool woken = WaitForSingleObject(waiter->wakeUp, INFINITE) == WAIT_OBJECT_0;
    CloseHandle(waiter->wakeUp);
    delete waiter;
    return woken ? TError(0) : kFailed;
}
