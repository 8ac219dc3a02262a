/*
 * Closes a handle by deleting its object through the virtual destructor.
 */
#include "Platform/Win32/Win32Handle.h"

BOOL CloseHandle(HANDLE handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE) return FALSE;
    delete static_cast<Win32KernelObject*>(handle);
    return TRUE;
}
