#include "TarnBase/General/Locks/ReadWriteLock.h"

#include "TarnBase/General/LibAllocator.h"

#include "Platform/Win32/windows.h"

struct TReadWriteLock::TWaitList : public TBaseAllocator {
    explicit TWaitList(TReadWriteLock* owner)
        : waiting(0), semaphore(CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, nullptr)), lock(owner) {}
    ~TWaitList() { CloseHandle(semaphore); }
    int waiting;
    HANDLE semaphore;
    TReadWriteLock* lock;
};

TReadWriteLock::TReadWriteLock()
    : mGuard(CreateMutexA(nullptr, FALSE, nullptr)), mActiveReaders(0), mWriter(0), mWaitingReaders(0),
      mWaitingWriters(0), mReaders(new TWaitList(this)), mWriters(new TWaitList(this)) {}

TReadWriteLock::~TReadWriteLock() {
    delete mReaders;
    delete mWriters;
    CloseHandle(mGuard);
}

// Called holding the guard; returns holding it again. The guard is released
// before the wait, and the caller re-checks its condition afterwards.
void TReadWriteLock::WaitOn(TWaitList& list, int& waitingCount) {
    ++waitingCount;
    ++list.waiting;
    ReleaseMutex(mGuard);
    WaitForSingleObject(list.semaphore, INFINITE);
    WaitForSingleObject(mGuard, INFINITE);
}

// Called holding the guard: lets every thread counted on the list go. The
// counts are handed over with the wake-ups; a woken thread that still cannot
// proceed counts itself again.
void TReadWriteLock::WakeAll(TWaitList& list, int& waitingCount) {
    if (list.waiting == 0) return;
    ReleaseSemaphore(list.semaphore, list.waiting, nullptr);
    waitingCount -= list.waiting;
    list.waiting = 0;
}

TError TReadWriteLock::LockRead() {
    WaitForSingleObject(mGuard, INFINITE);
    while (mWriter || mWaitingWriters > 0) WaitOn(*mReaders, mWaitingReaders);
    ++mActiveReaders;
    ReleaseMutex(mGuard);
    return 0;
}

TError TReadWriteLock::LockWrite() {
    WaitForSingleObject(mGuard, INFINITE);
    while (mWriter || mActiveReaders > 0) WaitOn(*mWriters, mWaitingWriters);
    mWriter = 1;
    ReleaseMutex(mGuard);
    return 0;
}

TError TReadWriteLock::UnlockRead() {
    WaitForSingleObject(mGuard, INFINITE);
    if (mActiveReaders == 0) {
        ReleaseMutex(mGuard);
        return TError(0x10000);
    }
    if (--mActiveReaders == 0 && mWaitingWriters > 0) WakeAll(*mWriters, mWaitingWriters);
    ReleaseMutex(mGuard);
    return 0;
}

TError TReadWriteLock::UnlockWrite() {
    WaitForSingleObject(mGuard, INFINITE);
    if (!mWriter) {
        ReleaseMutex(mGuard);
        return TError(0x10000);
    }
    mWriter = 0;
    if (mWaitingWriters > 0)
        WakeAll(*mWriters, mWaitingWriters);
    else if (mWaitingReaders > 0)
        WakeAll(*mReaders, mWaitingReaders);
    ReleaseMutex(mGuard);
    return 0;
}
