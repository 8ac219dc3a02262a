#pragma once
// The lock that keeps the resource manager's and the banks' tables (bank
// lists, entries and their loaded objects, compiled headers, string tables,
// storages' name tables) consistent between the game thread and the
// importer thread "AsyncImpt". The manager takes it for every operation
// that touches banks, the importer for the parts of an import that touch
// them. It is recursive: a resource that loads another while it is being
// loaded takes it again. While a resource reads or writes its own data the
// loading thread lets go of it completely (TResourceDataUnguard), so that
// the other thread is not held up by a long load.
class TResourceDataLock {
public:
    void Lock();
    void Release();
    // Lets go of every level held by the calling thread; returns the depth.
    int ReleaseAll();
    // Takes the lock again to the depth ReleaseAll returned.
    void Reacquire(int depth);
};

TResourceDataLock& GetResourceDataLock();

class TResourceDataGuard {
public:
    TResourceDataGuard() { GetResourceDataLock().Lock(); }
    ~TResourceDataGuard() { GetResourceDataLock().Release(); }
    TResourceDataGuard(const TResourceDataGuard&) = delete;
    TResourceDataGuard& operator=(const TResourceDataGuard&) = delete;
};

class TResourceDataUnguard {
public:
    TResourceDataUnguard() : mDepth(GetResourceDataLock().ReleaseAll()) {}
    ~TResourceDataUnguard() { GetResourceDataLock().Reacquire(mDepth); }
    TResourceDataUnguard(const TResourceDataUnguard&) = delete;
    TResourceDataUnguard& operator=(const TResourceDataUnguard&) = delete;

private:
    int mDepth;
};
