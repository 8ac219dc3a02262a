/*
 * Answers free-space queries from statvfs on the resolved host path; an atomic override can
 * replace both free figures while the total stays real.
 */
#include "Platform/Win32/Win32DiskSpace.h"

#include "Platform/Win32/Win32Path.h"

#include <atomic>
#include <string>
#include <sys/statvfs.h>

namespace {

// Negative means no override, which leaves 0 usable for a full disk.
std::atomic<int64_t> gFreeOverride{-1};

} // namespace

BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailable, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFreeBytes) {
    // A null or empty name stands for the current directory.
    std::string path = Win32ResolvePath(directoryName && *directoryName ? directoryName : ".");
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) return FALSE;
    // Counts are in units of f_frsize and are widened first, so the product is computed in 64
    // bits.
    uint64_t available = uint64_t(info.f_bavail) * info.f_frsize;
    uint64_t total = uint64_t(info.f_blocks) * info.f_frsize;
    uint64_t free = uint64_t(info.f_bfree) * info.f_frsize;
    int64_t forced = gFreeOverride.load();
    if (forced >= 0) available = free = uint64_t(forced);
    if (freeBytesAvailable) freeBytesAvailable->QuadPart = available;
    if (totalBytes) totalBytes->QuadPart = total;
    if (totalFreeBytes) totalFreeBytes->QuadPart = free;
    return TRUE;
}

void Win32SetDiskFreeSpaceOverride(int64_t bytes) { gFreeOverride.store(bytes); }
