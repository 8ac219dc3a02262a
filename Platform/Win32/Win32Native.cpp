/*
 * Serves a few native Windows calls with figures from Linux and refuses the token and privilege
 * calls as not supported. For DeviceIoControl, ReadRuns collects a file's extents, AddExtent turns
 * them into cluster runs, and WriteRetrievalPointers copies out the runs from the requested
 * cluster on. GetProcAddress hands out two functions, for the system module only, that report on
 * the page cache and empty it. The peak cache size and the flush hook are the only state kept
 * between calls.
 */
#include "Platform/Win32/Win32Native.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Win32/Win32Error.h"
#include "Platform/Win32/Win32FileInternal.h"
#include "Platform/Win32/Win32WindowInternal.h"

namespace {

// Returns FALSE so that a caller can set the error and fail in a single return statement.
BOOL NotAvailable() {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

// ---- cluster maps from the file system's extent map ----

struct TRun {
    int64_t vcn;      // first cluster of the run within the file
    int64_t clusters; // its length
    int64_t lcn;      // first cluster on the volume; -1 for a hole
};

// The size in bytes, or 0 when the file system cannot be queried, which GetRetrievalPointers
// treats as not supported.
int64_t ClusterSizeOf(int fd) {
    struct statvfs vfs;
    if (::fstatvfs(fd, &vfs) != 0) return 0;
    return static_cast<int64_t>(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
}

// Appends one extent as a run, with a hole run before it where the file's
// clusters jump. False for an extent whose place on the volume is unknown.
bool AddExtent(const fiemap_extent& extent, int64_t cluster, std::vector<TRun>& runs) {
    // With any of these flags the physical offset is missing or is not a plain block position, so
    // no cluster number can be derived from it.
    constexpr uint32_t kNoPlace = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_DATA_INLINE |
                                  FIEMAP_EXTENT_DATA_TAIL | FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_NOT_ALIGNED;
    if (extent.fe_flags & kNoPlace) return false;
    const int64_t vcn = static_cast<int64_t>(extent.fe_logical) / cluster;
    // Rounds up so that a partly filled last cluster counts. With 4096-byte clusters, an extent at
    // 8192 of 5000 bytes starts at cluster 2 and ends before (8192 + 5000 + 4095) / 4096 = 4, a
    // run of 2 clusters.
    const int64_t end = static_cast<int64_t>(extent.fe_logical + extent.fe_length + cluster - 1) / cluster;
    const int64_t previousEnd = runs.empty() ? 0 : runs.back().vcn + runs.back().clusters;
    // If that extent is the file's first, clusters 0 and 1 become a hole run {0, 2, -1}. A hole
    // after the last extent gets no run.
    if (vcn > previousEnd) runs.push_back({previousEnd, vcn - previousEnd, -1});
    if (end > vcn) runs.push_back({vcn, end - vcn, static_cast<int64_t>(extent.fe_physical) / cluster});
    return true;
}

// The whole file's runs; false when the file system keeps no extent map or
// cannot place the data (the caller answers "not supported").
bool ReadRuns(int fd, int64_t cluster, std::vector<TRun>& runs) {
    constexpr uint32_t kBatch = 128;
    // One block holds the header and the extent array behind it, as the ioctl expects.
    std::vector<unsigned char> buffer(sizeof(fiemap) + kBatch * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    uint64_t start = 0;
    for (;;) {
        // The same buffer serves every round, so the last round's results and the reserved fields
        // are cleared first.
        std::memset(buffer.data(), 0, buffer.size());
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        // Has the kernel write the file out first, so that data still waiting for allocation gets
        // a place on the volume.
        map->fm_flags = FIEMAP_FLAG_SYNC;
        map->fm_extent_count = kBatch;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) return false;
        // A file without extents ends here with no runs, which later reads as end of file.
        if (map->fm_mapped_extents == 0) return true;
        for (uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            if (!AddExtent(extent, cluster, runs)) return false;
            if (extent.fe_flags & FIEMAP_EXTENT_LAST) return true;
            // The next batch starts where this extent ends, so files with more than 128 extents
            // are read in several rounds.
            start = extent.fe_logical + extent.fe_length;
        }
    }
}

// Both sizes are taken from the structure's own layout, so any padding before the extent array is
// counted.
constexpr size_t kRetrievalHeader = offsetof(RETRIEVAL_POINTERS_BUFFER, Extents);
constexpr size_t kRetrievalExtent = sizeof(RETRIEVAL_POINTERS_BUFFER::Extents[0]);

// Writes the runs from the one that holds the starting cluster, as many as
// the output has room for.
BOOL WriteRetrievalPointers(const std::vector<TRun>& runs, int64_t startingVcn, LPVOID out, DWORD outSize,
                            LPDWORD returned) {
    // Finds the first run that ends after the starting cluster. With runs {0, 2, -1} and {2, 2,
    // 100}, a start of 3 picks the second, as 2 + 2 > 3; a start of 4 is past the end.
    auto first = std::find_if(runs.begin(), runs.end(),
                              [startingVcn](const TRun& run) { return run.vcn + run.clusters > startingVcn; });
    if (first == runs.end()) {
        SetLastError(ERROR_HANDLE_EOF);
        return FALSE;
    }
    // The subtraction cannot wrap: GetRetrievalPointers has already refused buffers without room
    // for the header and one extent.
    const size_t room = (outSize - kRetrievalHeader) / kRetrievalExtent;
    const size_t count = std::min(room, static_cast<size_t>(runs.end() - first));
    auto* bytes = static_cast<unsigned char*>(out);
    const DWORD extentCount = static_cast<DWORD>(count);
    // Only a negative start is raised here, to the first run's cluster.
    const int64_t starting = std::max(first->vcn, startingVcn);
    // Copied byte by byte with memcpy, so the caller's buffer may have any alignment.
    std::memcpy(bytes, &extentCount, sizeof extentCount);
    std::memcpy(bytes + offsetof(RETRIEVAL_POINTERS_BUFFER, StartingVcn), &starting, sizeof starting);
    unsigned char* extent = bytes + kRetrievalHeader;
    for (size_t i = 0; i < count; ++i, extent += kRetrievalExtent) {
        const TRun& run = first[static_cast<std::ptrdiff_t>(i)];
        const int64_t next = run.vcn + run.clusters;
        // A run entered in the middle has its volume cluster moved on by the same distance: a
        // start of 3 in {2, 2, 100} gives 100 + (3 - 2) = 101. Holes keep -1.
        const int64_t lcn = run.lcn < 0 || run.vcn >= starting ? run.lcn : run.lcn + (starting - run.vcn);
        std::memcpy(extent, &next, sizeof next);
        std::memcpy(extent + sizeof next, &lcn, sizeof lcn);
    }
    if (returned) *returned = static_cast<DWORD>(kRetrievalHeader + count * kRetrievalExtent);
    // The extents written are valid even though the call fails; the caller asks again from the
    // last next-cluster value it received.
    if (count < static_cast<size_t>(runs.end() - first)) {
        SetLastError(ERROR_MORE_DATA);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetRetrievalPointers(HANDLE file, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned) {
    if (!in || inSize < sizeof(STARTING_VCN_INPUT_BUFFER) || !out || outSize < kRetrievalHeader + kRetrievalExtent) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int fd = Win32FileDescriptor(file);
    // The last error stays as Win32FileDescriptor left it.
    if (fd < 0) return FALSE;
    const int64_t cluster = ClusterSizeOf(fd);
    std::vector<TRun> runs;
    if (cluster <= 0 || !ReadRuns(fd, cluster, runs)) return NotAvailable();
    STARTING_VCN_INPUT_BUFFER start;
    std::memcpy(&start, in, sizeof start);
    return WriteRetrievalPointers(runs, start.StartingVcn.QuadPart, out, outSize, returned);
}

// ---- the file cache, from the kernel's page cache figures ----

constexpr LONG kStatusSuccess = 0;
constexpr LONG kStatusInvalidInfoClass = static_cast<LONG>(0xC0000003u);
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004u);
constexpr LONG kStatusInvalidParameter = static_cast<LONG>(0xC000000Du);
constexpr LONG kStatusAccessDenied = static_cast<LONG>(0xC0000022u);
// The one information class that both functions below answer; others give kStatusInvalidInfoClass.
constexpr int kFileCacheInformation = 21;

// The layout callers pass in and read back, copied as raw bytes, so field order and widths must
// not change.
struct TFileCacheInformation {
    uint32_t currentSize;
    uint32_t peakSize;
    uint32_t pageFaultCount;
    uint32_t minimumWorkingSet;
    uint32_t maximumWorkingSet;
    uint32_t reserved[4];
};

// One "name value" line of a /proc table; 0 when missing.
uint64_t ProcValue(const char* path, const char* name) {
    FILE* file = std::fopen(path, "r");
    if (!file) return 0;
    char line[256];
    uint64_t value = 0;
    const size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, name, length) != 0) continue;
        const char* at = line + length;
        if (*at == ':') ++at;
        // Requires a separator after the name, so that a longer name with the same beginning is
        // not taken for it.
        if (*at != ' ' && *at != '\t') continue;
        value = std::strtoull(at, nullptr, 10);
        break;
    }
    std::fclose(file);
    return value;
}

// Caps instead of wrapping: a cache of 5 GiB reports 0xFFFFFFFF, not 1 GiB.
uint32_t Clamp32(uint64_t value) { return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(value); }

std::atomic<uint32_t> gPeakCache{0};

// The page cache's size in bytes, the largest seen by this process, and the
// major faults (reads that went to the disk). Linux sets no working-set
// limits on the cache: both are 0.
LONG QueryFileCache(void* buffer, ULONG length, ULONG* returned) {
    // Set before the length check, so a caller whose buffer is too small still learns the size it
    // needs.
    if (returned) *returned = sizeof(TFileCacheInformation);
    if (!buffer || length < sizeof(TFileCacheInformation)) return kStatusInfoLengthMismatch;
    TFileCacheInformation info = {};
    // /proc/meminfo counts in units of 1024 bytes: "Cached: 2048 kB" becomes 2097152.
    info.currentSize = Clamp32(ProcValue("/proc/meminfo", "Cached") * 1024);
    uint32_t peak = gPeakCache.load();
    // Raises the shared peak without a lock. A failed exchange reloads peak, so the loop ends once
    // this value is stored or another thread's is at least as large.
    while (info.currentSize > peak && !gPeakCache.compare_exchange_weak(peak, info.currentSize)) {}
    // After a successful exchange peak still holds the old value, hence the maximum.
    info.peakSize = std::max(peak, info.currentSize);
    info.pageFaultCount = static_cast<uint32_t>(ProcValue("/proc/vmstat", "pgmajfault"));
    std::memcpy(buffer, &info, sizeof info);
    return kStatusSuccess;
}

LONG NtQuerySystemInformationStandIn(int informationClass, void* buffer, ULONG length, ULONG* returned) {
    if (informationClass != kFileCacheInformation) return kStatusInvalidInfoClass;
    return QueryFileCache(buffer, length, returned);
}

// Guards gFlush, which tests may replace while another thread is flushing.
std::mutex gFlushLock;
std::function<NTSTATUS()> gFlush;

// Working sets of -1 and -1 empty the cache: written data goes to the disk
// and the kernel drops its clean pages, which only a privileged process may
// ask for.
LONG NtSetSystemInformationStandIn(int informationClass, void* buffer, ULONG length, ULONG*) {
    if (informationClass != kFileCacheInformation) return kStatusInvalidInfoClass;
    if (!buffer || length < sizeof(TFileCacheInformation)) return kStatusInfoLengthMismatch;
    TFileCacheInformation info;
    std::memcpy(&info, buffer, sizeof info);
    // Other limits are refused, as there is no cache limit to set.
    if (info.minimumWorkingSet != 0xFFFFFFFFu || info.maximumWorkingSet != 0xFFFFFFFFu) return kStatusInvalidParameter;
    std::function<NTSTATUS()> flush;
    {
        std::lock_guard<std::mutex> lock(gFlushLock);
        // Copied out and called without the lock, so the hook may itself call
        // Win32SetFileCacheFlush.
        flush = gFlush;
    }
    // A hook replaces the whole flush, and its status is returned as it is.
    if (flush) return flush();
    ::sync();
    // The sync has to come first, because the kernel drops only clean pages. Without the right to
    // open this file the data has been synced, but the cache stays.
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return kStatusAccessDenied;
    const bool dropped = ::write(fd, "1", 1) == 1;
    ::close(fd);
    return dropped ? kStatusSuccess : kStatusAccessDenied;
}

} // namespace

// Names must match exactly, case included. The result has lost its type, so the caller has to cast
// it back to the function's real signature before calling it.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (module && module == win32::SystemModule() && procName) {
        if (std::strcmp(procName, "NtQuerySystemInformation") == 0)
            return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&NtQuerySystemInformationStandIn));
        if (std::strcmp(procName, "NtSetSystemInformation") == 0)
            return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&NtSetSystemInformationStandIn));
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize,
                     LPDWORD returned, LPOVERLAPPED) {
    // Cleared up front, so a request that fails early reports no bytes; the retrieval request sets
    // it again once it has written extents.
    if (returned) *returned = 0;
    if (controlCode == FSCTL_GET_RETRIEVAL_POINTERS)
        return GetRetrievalPointers(device, inBuffer, inSize, outBuffer, outSize, returned);
    return NotAvailable();
}

BOOL OpenProcessToken(HANDLE, DWORD, HANDLE* token) {
    // Nulls the output so that the caller is not left with an uninitialised handle.
    if (token) *token = nullptr;
    return NotAvailable();
}

BOOL LookupPrivilegeValueA(LPCSTR, LPCSTR, LUID*) { return NotAvailable(); }

BOOL AdjustTokenPrivileges(HANDLE, BOOL, TOKEN_PRIVILEGES*, DWORD, TOKEN_PRIVILEGES*, LPDWORD returnLength) {
    if (returnLength) *returnLength = 0;
    return NotAvailable();
}

// An empty function removes the hook and brings back the real flush.
void Win32SetFileCacheFlush(std::function<NTSTATUS()> flush) {
    std::lock_guard<std::mutex> lock(gFlushLock);
    gFlush = std::move(flush);
}
