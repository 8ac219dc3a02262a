/*
 * Defines the Windows error numbers that callers set and compare.
 */
#pragma once
// The calling thread's last-error code.
#include "Platform/Win32/Win32Types.h"

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_HANDLE_EOF 38L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_ALREADY_EXISTS 183L

// Reading does not clear the code; it stays until the same thread sets another.
DWORD GetLastError();
void SetLastError(DWORD code);
