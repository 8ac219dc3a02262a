#pragma once
// The lock that keeps the resource manager's and the banks' tables (bank
// lists, entries, their loaded objects and compiled headers, storages'
// name tables) consistent between the game thread and the importer thread
// "AsyncImpt". The manager takes it for every operation that touches banks;
// the importer takes it for the parts of an import that touch them and
// lets go while the resource reads its own file. It is recursive, so a
// resource that loads another while it is being loaded takes it again.
#include "TarnBase/General/CriticalSection.h"

TCriticalSection& GetResourceDataLock();

class TResourceDataGuard {
public:
    TResourceDataGuard() { GetResourceDataLock().Lock(); }
    ~TResourceDataGuard() { GetResourceDataLock().Release(); }
    TResourceDataGuard(const TResourceDataGuard&) = delete;
    TResourceDataGuard& operator=(const TResourceDataGuard&) = delete;
};

// Lets go of the lock for a scope in which the caller holds it exactly once
// (the importer around a resource's own load operation).
class TResourceDataUnguard {
public:
    TResourceDataUnguard() { GetResourceDataLock().Release(); }
    ~TResourceDataUnguard() { GetResourceDataLock().Lock(); }
    TResourceDataUnguard(const TResourceDataUnguard&) = delete;
    TResourceDataUnguard& operator=(const TResourceDataUnguard&) = delete;
};
