#pragma once
// TCriticalSection: the everyday recursive lock, a thin class over a Windows
// critical section taken from the C run-time heap (never the library
// allocator, which itself locks with one of these).
#include "Platform/Win32/windows.h"
#include "TarnBase/General/Error.h"

class TCriticalSection {
public:
    TCriticalSection();
    virtual ~TCriticalSection();
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    // Defined here so that a caller that knows the exact class (the library
    // heap) can call them without the virtual dispatch.
    virtual TError Release() {
        LeaveCriticalSection(mSection);
        return 0;
    }
    virtual TError Lock() {
        EnterCriticalSection(mSection);
        return 0;
    }

private:
    CRITICAL_SECTION* mSection;
};
