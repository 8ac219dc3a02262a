#pragma once
// File times (100-nanosecond units since 1 January 1601 UTC) and calendar
// times, with the conversions between them.
#include "Platform/Win32/Win32Types.h"

typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

// Fails (FALSE) for times with the top bit set, as Windows does.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
// Fails for fields outside their ranges or a date that does not exist; the
// day of the week is ignored.
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
// Between UTC and local file times, by the host's time zone at that moment.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

void GetSystemTime(LPSYSTEMTIME systemTime);
void GetLocalTime(LPSYSTEMTIME systemTime);
void GetSystemTimeAsFileTime(LPFILETIME fileTime);

// Between host times (seconds and nanoseconds since 1970) and file times.
ULONGLONG Win32FileTimeFromUnix(LONGLONG seconds, LONG nanoseconds);
void Win32FileTimeToUnix(ULONGLONG fileTime, LONGLONG* seconds, LONG* nanoseconds);
