/*
 * Wraps Windows threads behind small integer handles. SpawnThread reserves a table entry, starts
 * the thread and stores its Windows handle; ThreadStart waits for that handle, runs the caller's
 * function and stores the result, which WaitForThreadEnd picks up. The other calls look the
 * Windows handle up in the same table. One mutex guards the growth of the table and the handles.
 */
#include "TarnBase/General/Thread.h"

#include "TarnBase/General/LibAllocator.h"

#include "Platform/Win32/windows.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

const TError kFailed = TError(0x10000);

// Thread handles are indexes + 1 into this table; entries live as long as
// the process, as the handles stay open.
struct TThreadEntry {
    HANDLE handle = nullptr;
    void* result = nullptr;
};

struct TThreadTable {
    std::mutex lock;
    std::condition_variable stored;
    // Entry returns pointers that are used after the lock is released, so adding an entry must not
    // move the others.
    std::deque<TThreadEntry> entries; // deque: entries never move
};

TThreadTable& Threads() {
    static TThreadTable* table = new TThreadTable; // outlives detached threads
    return *table;
}

// Null for zero, negative or never issued handles. Handle 1 is entries[0], which keeps 0 free as
// an invalid value.
TThreadEntry* Entry(int threadHandle) {
    TThreadTable& table = Threads();
    std::lock_guard<std::mutex> guard(table.lock);
    if (threadHandle <= 0 || size_t(threadHandle) > table.entries.size()) return nullptr;
    return &table.entries[size_t(threadHandle) - 1];
}

struct TStartRecord {
    TThreadFunction function;
    int threadHandle;
};

// Copies the record's fields first, since the record is freed before the function runs.
DWORD ThreadStart(LPVOID parameter) {
    TStartRecord* start = static_cast<TStartRecord*>(parameter);
    TThreadFunction function = start->function;
    int threadHandle = start->threadHandle;
    {
        // The spawner stores the Windows handle after creation; wait for it
        // so that the function may use its own handle at once.
        TThreadTable& table = Threads();
        std::unique_lock<std::mutex> guard(table.lock);
        TThreadEntry& entry = table.entries[size_t(threadHandle) - 1];
        // The condition is tested under the lock, so a handle stored before this thread gets here
        // is not missed.
        table.stored.wait(guard, [&] { return entry.handle != nullptr; });
    }
    GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(start));
    void* result = function(nullptr, threadHandle);
    // Stored before the thread ends, so a waiter that has seen the end can read it.
    Entry(threadHandle)->result = result;
    // The exit code has just 32 bits; a full pointer survives only in the table.
    return DWORD(reinterpret_cast<uintptr_t>(result));
}

} // namespace

TError SpawnThread(TThreadFunction function, int* threadHandle, uint32_t* threadId) {
    TThreadTable& table = Threads();
    int handle;
    {
        // The entry is made before the thread, because its number travels in the start record. If
        // creation fails, the number is used up: after a failed 3, the next thread gets 4.
        std::lock_guard<std::mutex> guard(table.lock);
        table.entries.emplace_back();
        handle = int(table.entries.size());
    }
    auto* start = reinterpret_cast<TStartRecord*>(GetAllocatorInstance().Alloc(sizeof(TStartRecord)));
    start->function = function;
    start->threadHandle = handle;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, ThreadStart, start, 0, &id);
    if (!thread) {
        // No thread exists to free the record in this case, so it is freed here.
        GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(start));
        return kFailed; // the table entry stays unused
    }
    {
        std::lock_guard<std::mutex> guard(table.lock);
        table.entries[size_t(handle) - 1].handle = thread;
        table.stored.notify_all();
    }
    if (threadHandle) *threadHandle = handle;
    if (threadId) *threadId = id;
    return TError(0);
}

HANDLE GetThreadWin32Handle(int threadHandle) {
    TThreadEntry* entry = Entry(threadHandle);
    if (!entry) return nullptr;
    // Entry has already released the lock; the mutex is not recursive, so the two locks must
    // follow each other and not nest.
    std::lock_guard<std::mutex> guard(Threads().lock);
    return entry->handle;
}

// Must not be called by a thread on its own handle, as the wait would never end. Fails for a
// handle without a Windows thread behind it.
TError WaitForThreadEnd(int threadHandle, void** result) {
    HANDLE handle = GetThreadWin32Handle(threadHandle);
    if (!handle || WaitForSingleObject(handle, INFINITE) != WAIT_OBJECT_0) return kFailed;
    DWORD exitCode = 0;
    if (!GetExitCodeThread(handle, &exitCode)) return kFailed;
    if (result) *result = Entry(threadHandle)->result;
    return TError(0);
}

uint32_t SuspendThreadHandle(int threadHandle) {
    HANDLE handle = GetThreadWin32Handle(threadHandle);
    return handle ? SuspendThread(handle) : 0xFFFFFFFF;
}

uint32_t ResumeThreadHandle(int threadHandle) {
    HANDLE handle = GetThreadWin32Handle(threadHandle);
    return handle ? ResumeThread(handle) : 0xFFFFFFFF;
}

void SetThreadName(int threadId, const char* name) {
    if (!name || std::strlen(name) > 9) return;
    const ULONG_PTR arguments[4] = {0x1000, reinterpret_cast<ULONG_PTR>(name), ULONG_PTR(DWORD(threadId)), 0};
    // Without a debugger the exception is continued and nothing happens.
    RaiseException(0x406D1388, 0, 4, arguments);
}

void SetThreadAffinity(uint32_t processorMask) {
    OSVERSIONINFOA version;
    version.dwOSVersionInfoSize = sizeof version;
    // Leaves the affinity unchanged when the version cannot be read or is below 4.
    if (!GetVersionExA(&version) || version.dwMajorVersion < 4) return;
    SetThreadAffinityMask(GetCurrentThread(), processorMask);
}

void GetLocalComputerName(TString& name) {
    // Room for the 15 characters of a NetBIOS computer name and the terminator.
    char buffer[16] = {};
    DWORD size = sizeof buffer;
    if (!GetComputerNameA(buffer, &size)) buffer[0] = 0; // an empty name when it cannot be read
    name = buffer;
}
