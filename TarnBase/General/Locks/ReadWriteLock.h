#pragma once
// TReadWriteLock: many readers or one writer; waiting writers go before new
// readers.
#include "TarnBase/General/Error.h"

#include "Platform/Win32/windows.h"

class TReadWriteLock {
public:
    TReadWriteLock();
    ~TReadWriteLock();
    TReadWriteLock(const TReadWriteLock&) = delete;
    TReadWriteLock& operator=(const TReadWriteLock&) = delete;

    TError LockRead();
    // 0x10000, changing nothing, when no reader holds the lock.
    TError UnlockRead();
    TError LockWrite();
    // 0x10000, changing nothing, when no writer holds the lock.
    TError UnlockWrite();

private:
    friend struct TReadWriteLockProbe; // tests read the counters
    struct TWaitList;
    void WaitOn(TWaitList& list, int& waitingCount);
    static void WakeAll(TWaitList& list, int& waitingCount);

    HANDLE mGuard;
    int mActiveReaders;
    int mWriter;
    int mWaitingReaders;
    int mWaitingWriters;
    TWaitList* mReaders;
    TWaitList* mWriters;
};
