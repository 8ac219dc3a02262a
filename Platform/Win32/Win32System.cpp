/*
 * Answers Windows questions about version, names, processors, memory, affinity and drives from
 * Linux calls, /proc and environment variables. Version, memory and processor queries first look
 * at one shared, locked set of overrides and ask the host only when the matching flag is off. The
 * override setters fill that set, and the simulated process affinity and the priority class live
 * there too. The drive functions share one test for which letters exist.
 */
#include "Platform/Win32/Win32System.h"

#include "Platform/Win32/Win32Error.h"
#include "Platform/Win32/Win32Path.h"
#include "Platform/Win32/Win32Thread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Each flag says whether the values after it replace the host's; the lock guards them all. The
// priority class has no flag because this field is its only store.
struct TSystemOverrides {
    std::mutex lock;
    bool version = false;
    OSVERSIONINFOA versionInfo{};
    bool memory = false;
    MEMORYSTATUS memoryStatus{};
    bool processors = false;
    DWORD processorCount = 0;
    DWORD_PTR systemMask = 0;
    DWORD_PTR processMask = 0;
    DWORD priorityClass = NORMAL_PRIORITY_CLASS;
};

// Built on first use, so it is ready even for callers that run during static initialisation.
TSystemOverrides& Overrides() {
    static TSystemOverrides overrides;
    return overrides;
}

HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// Saturates instead of wrapping: 6 GB cut to 32 bits would read as 2 GB.
DWORD Clamp32(unsigned long long value) { return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(value); }

// The drive letter of a root such as "c:\", or 0.
char DriveOf(LPCSTR rootPath) {
    // The letter is tested before the second character is read, so an empty string ends here. Only
    // these two characters count: "C:\Games" gives 'c'.
    if (!rootPath || !std::isalpha(static_cast<unsigned char>(rootPath[0])) || rootPath[1] != ':') return 0;
    return char(std::tolower(static_cast<unsigned char>(rootPath[0])));
}

// Expects a lower-case letter. C: needs no setting; D: exists when DRAVEX_DRIVE_D is set, even to
// nothing.
bool DriveExists(char drive) {
    if (drive == 'c') return true;
    std::string variable = std::string("DRAVEX_DRIVE_") + char(std::toupper(drive));
    return std::getenv(variable.c_str()) != nullptr;
}

// The file system type of the mount that holds path, from /proc/mounts.
std::string FileSystemOf(const std::string& path) {
    std::ifstream mounts("/proc/mounts");
    std::string device, mountPoint, type, rest, best, bestType;
    while (mounts >> device >> mountPoint >> type && std::getline(mounts, rest)) {
        // The prefix must end at a path component: "/home" holds "/home/games" but not
        // "/homework". The root mount is named apart because its own slash is already the
        // separator.
        bool contains = path.compare(0, mountPoint.size(), mountPoint) == 0 &&
                        (mountPoint == "/" || path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
        // The longest mount point is the innermost one. With equal lengths the later line wins,
        // since a later mount on the same point covers the earlier.
        if (contains && mountPoint.size() >= best.size()) {
            best = mountPoint;
            bestType = type;
        }
    }
    return bestType;
}

// Copies the whole text with its terminator or nothing. A null buffer succeeds only with size 0,
// which is how a caller says it does not want the text.
bool CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer) return size == 0;
    if (text.size() + 1 > size) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    // The caller states the size of its structure; a smaller one is refused before anything is
    // written to it.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    TSystemOverrides& overrides = Overrides();
    {
        std::lock_guard<std::mutex> guard(overrides.lock);
        if (overrides.version) {
            *info = overrides.versionInfo;
            // The stored copy carries whatever size its supplier set, so the true one is put back.
            info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
            return TRUE;
        }
    }
    struct utsname name;
    unsigned major = 0, minor = 0, build = 0;
    // "6.1.0-13" gives 6, 1 and 0; parts that do not parse keep their 0.
    if (uname(&name) == 0) std::sscanf(name.release, "%u.%u.%u", &major, &minor, &build);
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", name.sysname);
    return TRUE;
}

// The two meanings of size differ by one: for host "node7.lan" success returns "NODE7" with 5,
// while a buffer that is too small gets 6, the length with the terminator.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char host[256] = {};
    // One byte less than the array is offered, so the zero at the end survives a name that fills
    // it.
    if (gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "localhost");
    std::string name(host);
    // Without a dot find gives npos, and substr then keeps the whole name.
    name = name.substr(0, name.find('.'));
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::toupper(c)); });
    if (!buffer || name.size() + 1 > *size) {
        *size = DWORD(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = DWORD(name.size());
    return TRUE;
}

// USER is asked first and the password database only when it is unset or empty. If neither knows a
// name, the call succeeds with an empty one and size 1.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name;
    if (const char* user = std::getenv("USER")) name = user;
    if (name.empty()) {
        struct passwd entry, *found = nullptr;
        char text[1024];
        // The found entry points into the local text buffer, so the name is copied out here.
        if (getpwuid_r(getuid(), &entry, text, sizeof text, &found) == 0 && found) name = found->pw_name;
    }
    if (!buffer || name.size() + 1 > *size) {
        *size = DWORD(name.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = DWORD(name.size() + 1);
    return TRUE;
}

// Describes a fixed Intel machine with a 32-bit address space; only the page size and the
// processors come from the host, and only the processors can be overridden.
void GetSystemInfo(LPSYSTEM_INFO info) {
    std::memset(info, 0, sizeof *info);
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? DWORD(page) : 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFEFFFF);
    info->dwAllocationGranularity = 65536;
    info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
    info->wProcessorLevel = 6;
    TSystemOverrides& overrides = Overrides();
    std::lock_guard<std::mutex> guard(overrides.lock);
    if (overrides.processors) {
        info->dwNumberOfProcessors = overrides.processorCount;
        info->dwActiveProcessorMask = overrides.systemMask;
        return;
    }
    DWORD_PTR mask = Win32OnlineProcessorMask();
    info->dwActiveProcessorMask = mask;
    // Counted from the mask so that the two answers agree, even where the host has more processors
    // than the mask has bits.
    info->dwNumberOfProcessors = DWORD(__builtin_popcountll(mask));
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
    TSystemOverrides& overrides = Overrides();
    {
        std::lock_guard<std::mutex> guard(overrides.lock);
        if (overrides.memory) {
            *status = overrides.memoryStatus;
            status->dwLength = sizeof(MEMORYSTATUS);
            return;
        }
    }
    // Cleared first, so a failing sysinfo leaves zeros with just the length set.
    std::memset(status, 0, sizeof *status);
    status->dwLength = sizeof(MEMORYSTATUS);
    struct sysinfo info;
    if (sysinfo(&info) != 0) return;
    // sysinfo counts in units of mem_unit bytes; the products are made in 64 bits and clamped only
    // when stored.
    unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
    unsigned long long total = info.totalram * unit;
    unsigned long long available = (info.freeram + info.bufferram) * unit;
    // The share in use, in percent: 2 GB available of 8 GB gives 100 - 25 = 75. A total of 0 would
    // divide by zero and reads as no load.
    status->dwMemoryLoad = total ? DWORD(100 - available * 100 / total) : 0;
    status->dwTotalPhys = Clamp32(total);
    status->dwAvailPhys = Clamp32(available);
    // The page file figures are physical memory plus swap, not swap alone.
    status->dwTotalPageFile = Clamp32(total + info.totalswap * unit);
    status->dwAvailPageFile = Clamp32(available + info.freeswap * unit);
    status->dwTotalVirtual = 0x7FFE0000;
    status->dwAvailVirtual = 0x7FFE0000;
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }

// Both output pointers are required. From the host, the process mask is the calling thread's, and
// its bits are added to the system mask so that the process mask is always a subset of it.
BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask) {
    if (process != kCurrentProcess || !processMask || !systemMask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TSystemOverrides& overrides = Overrides();
    {
        std::lock_guard<std::mutex> guard(overrides.lock);
        if (overrides.processors) {
            *processMask = overrides.processMask;
            *systemMask = overrides.systemMask;
            return TRUE;
        }
    }
    *processMask = Win32GetThreadAffinity();
    *systemMask = Win32OnlineProcessorMask() | *processMask;
    return TRUE;
}

BOOL SetProcessAffinityMask(HANDLE process, DWORD_PTR mask) {
    if (process != kCurrentProcess || mask == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TSystemOverrides& overrides = Overrides();
    {
        std::lock_guard<std::mutex> guard(overrides.lock);
        if (overrides.processors) {
            // The simulated system mask is the limit: with system mask 0x3, a mask of 0x4 or 0x6
            // is refused and 0x2 is accepted.
            if (mask & ~overrides.systemMask) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            overrides.processMask = mask;
            return TRUE;
        }
    }
    if (!Win32SetThreadAffinity(mask, nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// Returns 0 for a handle other than the pseudo-handle. Until SetPriorityClass is called the answer
// is the normal class.
DWORD GetPriorityClass(HANDLE process) {
    if (process != kCurrentProcess) return 0;
    std::lock_guard<std::mutex> guard(Overrides().lock);
    return Overrides().priorityClass;
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
    if (process != kCurrentProcess) return FALSE;
    std::lock_guard<std::mutex> guard(Overrides().lock);
    Overrides().priorityClass = priorityClass;
    return TRUE;
}

// Bit 0 stands for A:, so a machine with nothing but C: returns 4.
DWORD GetLogicalDrives() {
    DWORD drives = 0;
    for (char drive = 'a'; drive <= 'z'; ++drive)
        if (DriveExists(drive)) drives |= DWORD(1) << (drive - 'a');
    return drives;
}

UINT GetDriveTypeA(LPCSTR rootPath) {
    char drive = DriveOf(rootPath);
    return drive && DriveExists(drive) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

// Each number pointer may be null. The numbers are written before the texts are copied, so they
// can be filled in although the call then fails with ERROR_BUFFER_OVERFLOW.
BOOL GetVolumeInformationA(LPCSTR rootPath, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serialNumber,
                           LPDWORD maximumComponentLength, LPDWORD fileSystemFlags, LPSTR fileSystemName,
                           DWORD fileSystemNameSize) {
    char drive = DriveOf(rootPath);
    if (!drive || !DriveExists(drive)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string root = Win32GetDriveRoot(drive);
    struct statvfs info;
    if (statvfs(root.c_str(), &info) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (serialNumber) *serialNumber = DWORD(info.f_fsid);
    if (maximumComponentLength) *maximumComponentLength = DWORD(info.f_namemax);
    if (fileSystemFlags) *fileSystemFlags = 0;
    // The volume name is reported as empty, yet a buffer given for it still needs room for the
    // terminator.
    if (!CopyOut("", volumeName, volumeNameSize) || !CopyOut(FileSystemOf(root), fileSystemName, fileSystemNameSize)) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    return TRUE;
}

// The structure is copied under the lock, so the caller's may go away afterwards.
void Win32SetVersionOverride(const OSVERSIONINFOA* version) {
    std::lock_guard<std::mutex> guard(Overrides().lock);
    Overrides().version = version != nullptr;
    if (version) Overrides().versionInfo = *version;
}

void Win32SetMemoryOverride(const MEMORYSTATUS* status) {
    std::lock_guard<std::mutex> guard(Overrides().lock);
    Overrides().memory = status != nullptr;
    if (status) Overrides().memoryStatus = *status;
}

// Also resets the simulated process mask to the whole system mask. The count is stored as given
// and not compared with the bits in the mask.
void Win32SetProcessorOverride(DWORD count, DWORD_PTR systemMask) {
    std::lock_guard<std::mutex> guard(Overrides().lock);
    TSystemOverrides& overrides = Overrides();
    overrides.processors = true;
    overrides.processorCount = count;
    overrides.systemMask = systemMask;
    overrides.processMask = systemMask;
}

// Only the flag is cleared; the old numbers stay but are not read until the next override, which
// replaces them all.
void Win32ClearProcessorOverride() {
    std::lock_guard<std::mutex> guard(Overrides().lock);
    Overrides().processors = false;
}
