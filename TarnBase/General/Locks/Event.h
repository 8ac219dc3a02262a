#pragma once
// TEvent: an unnamed Windows event, not signalled when built.
#include "TarnBase/General/Error.h"

#include "Platform/Win32/windows.h"

class TEvent {
public:
    explicit TEvent(bool manualReset);
    ~TEvent();
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    // 0x10000 when the event does not exist.
    TError Set();
    // Waits without limit. Returns 0.
    TError Wait();

private:
    HANDLE mHandle;
};
