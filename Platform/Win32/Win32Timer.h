#pragma once
// The high-resolution performance counter and the multimedia timer.
#include "Platform/Win32/Win32Types.h"

// The counter runs on the monotonic clock in nanoseconds.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Multimedia timer: callbacks run on a thread of the stand-in's own.
typedef UINT MMRESULT;
typedef void (*LPTIMECALLBACK)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);

#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97
#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
#define TIME_CALLBACK_FUNCTION 0x0000

DWORD timeGetTime();
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
// Returns the timer's ID, or 0 when it could not be started.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Stops the timer; once it returns the callback is not running and will not
// run again (unless called from the callback itself).
MMRESULT timeKillEvent(UINT timerId);

// Test seams: freeze the performance counter, move it by hand, and let it run
// again (it carries on from where it was, so it never goes back).
void Win32FreezePerformanceCounter();
void Win32AdvancePerformanceCounter(LONGLONG ticks);
void Win32ThawPerformanceCounter();
// Makes QueryPerformanceFrequency report no counter (the tick-count fallback).
void Win32SetPerformanceCounterAvailable(bool available);
