#include "TarnBase/General/Locks/CheckableCriticalSection.h"

#include "TarnBase/General/LibAllocator.h"

struct TCheckableCriticalSection::TBookkeeping : public TBaseAllocator {
    TCriticalSection guard;
    int threads = 0; // holding or waiting
    int depth = 0;
    DWORD holder = 0; // meaningful while depth > 0
};

TCheckableCriticalSection::TCheckableCriticalSection() : mBook(new TBookkeeping) {}

TCheckableCriticalSection::~TCheckableCriticalSection() { delete mBook; }

TError TCheckableCriticalSection::Lock() {
    mBook->guard.Lock();
    ++mBook->threads;
    mBook->guard.Release();

    TCriticalSection::Lock(); // waits without the bookkeeping lock

    mBook->guard.Lock();
    if (++mBook->depth == 1) mBook->holder = GetCurrentThreadId();
    mBook->guard.Release();
    return 0;
}

TError TCheckableCriticalSection::Release() {
    mBook->guard.Lock();
    --mBook->threads;
    if (--mBook->depth == 0) mBook->holder = 0;
    // Left while the bookkeeping is held, so that a TryLock that sees no
    // thread never has to wait for this one.
    TCriticalSection::Release();
    mBook->guard.Release();
    return 0;
}

TError TCheckableCriticalSection::TryLock(bool& taken) {
    mBook->guard.Lock();
    DWORD self = GetCurrentThreadId();
    if (mBook->threads > 0 && !(mBook->depth > 0 && mBook->holder == self)) {
        taken = false;
    } else {
        ++mBook->threads;
        if (++mBook->depth == 1) mBook->holder = self;
        TCriticalSection::Lock(); // free, or held by the caller: does not wait
        taken = true;
    }
    mBook->guard.Release();
    return 0;
}

TError TCheckableCriticalSection::IsLocked(bool& locked) {
    mBook->guard.Lock();
    locked = mBook->threads > 0 && !(mBook->depth > 0 && mBook->holder == GetCurrentThreadId());
    mBook->guard.Release();
    return 0;
}
