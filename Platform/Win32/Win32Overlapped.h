#pragma once
// Overlapped file reads with completion routines, asynchronous procedure
// calls and the alertable waits that deliver them.
//
// ReadFileEx hands the read to one process-wide I/O thread, which reads at
// the OVERLAPPED's offset and then queues the completion routine as an
// asynchronous procedure call to the thread that issued the read. As on
// Windows, queued calls run only on their own thread and only while it waits
// alertably (SleepEx or WaitForSingleObjectEx with alertable TRUE); such a
// wait then returns WAIT_IO_COMPLETION.
#include "Platform/Win32/Win32File.h"
#include "Platform/Win32/Win32Types.h"

#define WAIT_IO_COMPLETION 0x000000C0L
#define ERROR_OPERATION_ABORTED 995L
#define ERROR_IO_INCOMPLETE 996L
#define ERROR_IO_PENDING 997L
// OVERLAPPED::Internal while the read is under way; afterwards it holds the
// read's error code (0 on success) and InternalHigh the bytes read.
#define STATUS_PENDING 0x00000103L

typedef void (*PAPCFUNC)(ULONG_PTR parameter);
typedef void (*LPOVERLAPPED_COMPLETION_ROUTINE)(DWORD errorCode, DWORD bytesTransferred, LPOVERLAPPED overlapped);

// Queues function(parameter) to the thread; 0 for an unknown thread.
DWORD QueueUserAPC(PAPCFUNC function, HANDLE thread, ULONG_PTR parameter);
// Alertable: runs the caller's queued calls and returns WAIT_IO_COMPLETION
// when there were any, else sleeps until one arrives or the time ends (0).
DWORD SleepEx(DWORD milliseconds, BOOL alertable);
// As WaitForSingleObject; alertable, queued calls also end the wait (they
// run and the result is WAIT_IO_COMPLETION).
DWORD WaitForSingleObjectEx(HANDLE object, DWORD milliseconds, BOOL alertable);

// Starts a read of toRead bytes at the overlapped offset; the routine gets
// the error (0, or ERROR_OPERATION_ABORTED after CancelIo), the bytes read
// and the overlapped block. The buffer and the block must live until then.
BOOL ReadFileEx(HANDLE file, LPVOID buffer, DWORD toRead, LPOVERLAPPED overlapped,
                LPOVERLAPPED_COMPLETION_ROUTINE completion);
// FALSE with ERROR_IO_INCOMPLETE while the read is under way and wait is
// FALSE; wait TRUE waits for its end. FALSE with the read's error when it
// failed.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);
// Cancels the calling thread's reads of the file that have not started yet;
// their routines are queued with ERROR_OPERATION_ABORTED.
BOOL CancelIo(HANDLE file);

// Test seam: while held, the I/O thread starts no read, so tests can see
// reads pending and cancel them.
void Win32HoldOverlappedReads(bool hold);
