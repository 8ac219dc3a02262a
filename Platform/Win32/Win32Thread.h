#pragma once
// Threads, waiting on kernel objects, and the kernel synchronisation objects
// (events, semaphores, named mutexes), on POSIX threads.
//
// Suspension: a thread that suspends itself stops at once. A thread suspended
// by another stops at its next suspension point: entering or waking in
// WaitForSingleObject / WaitForMultipleObjects, SwitchToThread, or
// Win32SuspensionPoint. The stand-in never stops a thread at an arbitrary
// instruction, where it might hold a lock that the suspender then needs.
#include "Platform/Win32/Win32Handle.h"
#include "Platform/Win32/Win32Types.h"

#include <cstddef>

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
typedef struct _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFF
#define MAXIMUM_WAIT_OBJECTS 64
#define STILL_ACTIVE 259
#define CREATE_SUSPENDED 0x00000004

#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define ERROR_NOT_OWNER 288L
#define ERROR_TOO_MANY_POSTS 298L

// ---- threads ----
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId);
HANDLE GetCurrentThread(); // a pseudo-handle meaning "the calling thread"
DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode); // STILL_ACTIVE while it runs
DWORD SuspendThread(HANDLE thread);                      // previous suspend count, 0xFFFFFFFF on failure
DWORD ResumeThread(HANDLE thread);                       // previous suspend count, 0xFFFFFFFF on failure
BOOL SwitchToThread();
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// Only the calling thread's mask can be set. Returns the previous mask, 0 on failure.
DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);
// The calling thread's affinity as last set (at first, the processors it may
// run on), and setting it (false for a mask of no processor of this machine).
// Masks are recorded, not applied: the game pins its threads to the first
// processor, which on a shared machine put every running copy of the game on
// one processor, and the counters pinning kept consistent there are the same
// on every processor here.
DWORD_PTR Win32GetThreadAffinity();
// One bit for each processor of this machine that is online.
DWORD_PTR Win32OnlineProcessorMask();
bool Win32SetThreadAffinity(DWORD_PTR mask, DWORD_PTR* previous);

// Exceptions: without a debugger the stand-in has no handler to search; the
// debugger's thread-naming exception 0x406D1388 continues (and names the
// POSIX thread), any other code ends the process.
#define EXCEPTION_NONCONTINUABLE 0x1
void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const ULONG_PTR* arguments);

// ---- waiting ----
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);

// ---- events, semaphores, mutexes ----
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);
// A named mutex is shared by every handle of that name in the process; when
// it exists already GetLastError gives ERROR_ALREADY_EXISTS. A second process
// creating the same name sees ERROR_ALREADY_EXISTS too (a lock file in the
// temporary directory marks the name while a process holds it); ownership is
// not shared between processes.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// Test seams.
void Win32SuspensionPoint(); // stop here while another thread has suspended this one
struct Win32ExceptionRecord {
    DWORD code;
    DWORD argumentCount;
    ULONG_PTR arguments[15];
};
typedef void (*Win32ExceptionHook)(const Win32ExceptionRecord& record);
Win32ExceptionHook Win32SetExceptionHook(Win32ExceptionHook hook); // returns the previous one
