/*
 * Keeps the code in thread-local storage, so threads cannot overwrite each other's.
 */
#include "Platform/Win32/Win32Error.h"

namespace {
thread_local DWORD tLastError = 0;
}

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD code) { tLastError = code; }
