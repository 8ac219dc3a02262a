#pragma once
// What the system asks of the machine: Windows version, computer and user
// names, processors and memory, process affinity and priority, and the
// drives. Linux answers; tests may fix the answers through the seams below.
#include "Platform/Win32/Win32Types.h"

typedef struct _OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, *LPOSVERSIONINFOA;

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

// The kernel's release ("6.1.0-13") gives the major, minor and build numbers;
// the platform is NT.
BOOL GetVersionExA(LPOSVERSIONINFOA info);

#define MAX_COMPUTERNAME_LENGTH 15
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_INSUFFICIENT_BUFFER 122L
// The host name, cut at the first dot. FALSE with ERROR_BUFFER_OVERFLOW (and
// the size needed) when it does not fit; size is the buffer's length in and
// the name's length out.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
// The login name. size counts the terminator in and out.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);

typedef struct _SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF
#define PROCESSOR_INTEL_PENTIUM 586

void GetSystemInfo(LPSYSTEM_INFO info);

// Sizes in bytes as 32-bit numbers: larger amounts read as 0xFFFFFFFF, and
// the virtual address space is that of a 32-bit process (2 GB).
typedef struct _MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

void GlobalMemoryStatus(LPMEMORYSTATUS status);

// Process affinity and priority. Linux binds threads, not processes: the
// calling thread stands for the process. The priority class is remembered
// but not applied (a real-time class needs privileges).
#define NORMAL_PRIORITY_CLASS 0x00000020
#define IDLE_PRIORITY_CLASS 0x00000040
#define HIGH_PRIORITY_CLASS 0x00000080
#define REALTIME_PRIORITY_CLASS 0x00000100

HANDLE GetCurrentProcess(); // a pseudo-handle
BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask);
BOOL SetProcessAffinityMask(HANDLE process, DWORD_PTR mask);
DWORD GetPriorityClass(HANDLE process);
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);

// Drives: only those mapped to a host directory (see Win32SetDriveRoot) and
// C: exist; each is a fixed disk.
#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define FS_VOL_IS_COMPRESSED 0x00008000
DWORD GetLogicalDrives();
UINT GetDriveTypeA(LPCSTR rootPath);
BOOL GetVolumeInformationA(LPCSTR rootPath, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serialNumber,
                           LPDWORD maximumComponentLength, LPDWORD fileSystemFlags, LPSTR fileSystemName,
                           DWORD fileSystemNameSize);

// Test seams; a null pointer goes back to the host's answers.
void Win32SetVersionOverride(const OSVERSIONINFOA* version);
void Win32SetMemoryOverride(const MEMORYSTATUS* status);
// Fixes the processors: their number and the system affinity mask. While set,
// the process affinity is simulated (starting as the whole mask) and the
// thread is not bound.
void Win32SetProcessorOverride(DWORD count, DWORD_PTR systemMask);
void Win32ClearProcessorOverride();
