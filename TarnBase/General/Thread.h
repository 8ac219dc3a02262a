#pragma once
// Starting threads and waiting for their end, suspending and resuming them,
// naming them for the debugger, pinning the caller to processors, and the
// computer's name. Thread handles are plain ints: small keys of a
// process-wide table that keeps the full Windows handle and the thread
// function's full result.
#include "TarnBase/General/Error.h"
#include "TarnBase/General/Strings/StringInt.h"

#include "Platform/Win32/windows.h"

#include <cstdint>

typedef void* (*TThreadFunction)(void* argument, int threadHandle);

// The new thread calls function(nullptr, its own handle); the function's
// result is kept for WaitForThreadEnd. 0x10000 when the thread cannot start.
TError SpawnThread(TThreadFunction function, int* threadHandle = nullptr, uint32_t* threadId = nullptr);
// Waits without limit for the thread's end and stores its result. The handle
// stays valid.
TError WaitForThreadEnd(int threadHandle, void** result = nullptr);
// The previous suspend count, 0xFFFFFFFF on failure.
uint32_t SuspendThreadHandle(int threadHandle);
uint32_t ResumeThreadHandle(int threadHandle);

// Announces the name to an attached debugger; names longer than 9
// characters are not announced. threadId -1 means the calling thread.
void SetThreadName(int threadId, const char* name);
// Restricts the calling thread to the processors of the mask.
void SetThreadAffinity(uint32_t processorMask);
void GetLocalComputerName(TString& name);

// The Windows handle behind a thread handle (null for an unknown one).
HANDLE GetThreadWin32Handle(int threadHandle);
