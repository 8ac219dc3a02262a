#pragma once
// Free disk space: GetDiskFreeSpaceExA. Paths go through Win32ResolvePath.
#include "Platform/Win32/Win32Types.h"

#include <cstdint>

typedef union _ULARGE_INTEGER {
    struct {
        uint32_t LowPart;
        uint32_t HighPart;
    } u;
    uint64_t QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

// The bytes free to the caller, the total bytes and the total free bytes of
// the volume holding directoryName; any output may be null. FALSE when the
// directory does not exist.
BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailable, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFreeBytes);

// Test seam: the free bytes every later call reports (the call still fails
// for a missing directory); a negative value goes back to the real figure.
void Win32SetDiskFreeSpaceOverride(int64_t bytes);
