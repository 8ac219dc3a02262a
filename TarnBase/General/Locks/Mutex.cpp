/*
 * Maps Windows waits on one mutex handle to result codes; if creation failed, Lock, TryLock,
 * Release and IsLocked all return the failure code. The owning thread can lock again without
 * waiting, and each successful Lock or TryLock needs its own Release.
 */
#include "TarnBase/General/Locks/Mutex.h"

#include "Platform/Win32/windows.h"

namespace {
const TError kFailed = TError(0x10000);
}

// Members initialise in declaration order, so GetLastError is read right after CreateMutexA;
// mHandle must stay declared before mAlreadyExisted.
TMutex::TMutex(const TString& name)
    : mName(name), mHandle(CreateMutexA(nullptr, FALSE, name.GetData())),
      mAlreadyExisted(mHandle && GetLastError() == ERROR_ALREADY_EXISTS) {}

TMutex::~TMutex() {
    if (mHandle) CloseHandle(mHandle);
}

TError TMutex::Lock() {
    if (!mHandle) return kFailed;
    DWORD result = WaitForSingleObject(mHandle, INFINITE);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED ? TError(0) : kFailed;
}

TError TMutex::TryLock(bool& taken) {
    if (!mHandle) return kFailed;
    // A zero timeout makes the wait return at once.
    DWORD result = WaitForSingleObject(mHandle, 0);
    if (result == WAIT_FAILED) return kFailed;
    taken = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    return 0;
}

TError TMutex::Release() {
    if (!mHandle || !ReleaseMutex(mHandle)) return kFailed;
    return 0;
}

TError TMutex::IsLocked(bool& locked) {
    if (!mHandle) return kFailed;
    DWORD result = WaitForSingleObject(mHandle, 0);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
        ReleaseMutex(mHandle); // undoes this wait only: an owner keeps its own levels
        locked = false;
    } else if (result == WAIT_TIMEOUT) {
        locked = true;
    }
    return 0;
}
