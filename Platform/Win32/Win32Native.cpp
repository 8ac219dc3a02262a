#include "Platform/Win32/Win32Native.h"

#include "Platform/Win32/Win32Error.h"

namespace {

BOOL NotAvailable() {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

} // namespace

FARPROC GetProcAddress(HMODULE, LPCSTR) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL DeviceIoControl(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD returned, LPOVERLAPPED) {
    if (returned) *returned = 0;
    return NotAvailable();
}

BOOL OpenProcessToken(HANDLE, DWORD, HANDLE* token) {
    if (token) *token = nullptr;
    return NotAvailable();
}

BOOL LookupPrivilegeValueA(LPCSTR, LPCSTR, LUID*) { return NotAvailable(); }

BOOL AdjustTokenPrivileges(HANDLE, BOOL, TOKEN_PRIVILEGES*, DWORD, TOKEN_PRIVILEGES*, LPDWORD returnLength) {
    if (returnLength) *returnLength = 0;
    return NotAvailable();
}
