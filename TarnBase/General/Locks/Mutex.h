#pragma once
// TMutex: a named, process-wide mutex (a Windows named mutex).
#include "TarnBase/General/Error.h"
#include "TarnBase/General/Strings/StringInt.h"

#include "Platform/Win32/windows.h"

class TMutex {
public:
    explicit TMutex(const TString& name);
    ~TMutex();
    TMutex(const TMutex&) = delete;
    TMutex& operator=(const TMutex&) = delete;

    // Waits without limit; an abandoned mutex counts as taken.
    TError Lock();
    TError TryLock(bool& taken);
    // 0x10000 when the caller does not own the mutex.
    TError Release();
    // locked: another thread owns it. The caller's own ownership is left as
    // it was.
    TError IsLocked(bool& locked);

    const TString& GetName() const { return mName; }
    // Whether the name existed already when this mutex was created.
    bool AlreadyExisted() const { return mAlreadyExisted; }

private:
    TString mName;
    HANDLE mHandle;
    bool mAlreadyExisted;
};
