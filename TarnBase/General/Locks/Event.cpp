/*
 * Turns calls on one event handle into result codes; unless built for manual reset, the event
 * clears itself once one waiter is let through.
 */
#include "TarnBase/General/Locks/Event.h"

#include "Platform/Win32/windows.h"

TEvent::TEvent(bool manualReset) : mHandle(CreateEventA(nullptr, manualReset, FALSE, nullptr)) {}

TEvent::~TEvent() {
    if (mHandle) CloseHandle(mHandle);
}

TError TEvent::Set() {
    if (!mHandle || !SetEvent(mHandle)) return TError(0x10000);
    return 0;
}

TError TEvent::Wait() {
    if (mHandle) WaitForSingleObject(mHandle, INFINITE);
    return 0;
}
