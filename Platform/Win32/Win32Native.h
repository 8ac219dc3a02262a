#pragma once
// Windows' native and administrative calls: procedures looked up by name in
// a module, device controls of the file system (cluster maps) and the
// privileges of a process's access token. A file's cluster map comes from
// the host file system's extent map (none where the file system keeps none:
// ERROR_NOT_SUPPORTED); "ntdll.dll" offers the file cache's query and flush,
// answered from the kernel's page cache. Tokens and privileges do not exist
// here: those calls answer "not available" (FALSE, ERROR_NOT_SUPPORTED).
#include "Platform/Win32/Win32Types.h"

#include <functional>

#define ERROR_NOT_SUPPORTED 50L
#define ERROR_MORE_DATA 234L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NOT_ALL_ASSIGNED 1300L

typedef LONG NTSTATUS;
typedef intptr_t (*FARPROC)();
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// ---- device controls ----
typedef struct _OVERLAPPED* LPOVERLAPPED;
#define FSCTL_GET_RETRIEVAL_POINTERS 0x00090073u

typedef struct {
    LARGE_INTEGER StartingVcn;
} STARTING_VCN_INPUT_BUFFER;

typedef struct {
    DWORD ExtentCount;
    LARGE_INTEGER StartingVcn;
    struct {
        LARGE_INTEGER NextVcn;
        LARGE_INTEGER Lcn;
    } Extents[1];
} RETRIEVAL_POINTERS_BUFFER;

BOOL DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize,
                     LPDWORD returned, LPOVERLAPPED overlapped);

// ---- access tokens and privileges ----
#define TOKEN_ADJUST_PRIVILEGES 0x0020u
#define TOKEN_QUERY 0x0008u
#define SE_PRIVILEGE_ENABLED 0x00000002u

typedef struct _LUID {
    DWORD LowPart;
    LONG HighPart;
} LUID;

typedef struct _LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
} LUID_AND_ATTRIBUTES;

typedef struct _TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
} TOKEN_PRIVILEGES;

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token);
BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, LUID* luid);
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState, DWORD bufferLength,
                           TOKEN_PRIVILEGES* previousState, LPDWORD returnLength);

// Test seam: while set, emptying the file cache asks this in place of the
// kernel (which would drop the page cache of every process on the machine)
// and returns its status; an empty function goes back to the kernel.
void Win32SetFileCacheFlush(std::function<NTSTATUS()> flush);
