// The Windows stand-in's kernel objects, as the lock classes rely on them.
#include "Platform/Win32/windows.h"
#include "Platform/Win32/Win32Error.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <thread>

namespace {

TEST(Win32Wait, AnyAllAndTimeouts) {
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 2, nullptr);
    HANDLE both[2] = {manual, automatic};

    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 1), DWORD(WAIT_TIMEOUT));
    SetEvent(automatic);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), DWORD(WAIT_TIMEOUT)); // all: manual still clear
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), DWORD(WAIT_OBJECT_0 + 1));
    EXPECT_EQ(WaitForSingleObject(automatic, 0), DWORD(WAIT_TIMEOUT)); // reset by the wait
    SetEvent(manual);
    SetEvent(automatic);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_OBJECT_0)); // a manual event stays set
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_TIMEOUT));

    EXPECT_EQ(WaitForSingleObject(semaphore, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), DWORD(WAIT_TIMEOUT));
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr)); // past the maximum
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TOO_MANY_POSTS));

    EXPECT_EQ(WaitForSingleObject(nullptr, 0), DWORD(WAIT_FAILED));
    EXPECT_EQ(CreateSemaphoreA(nullptr, 3, 2, nullptr), nullptr);
    for (HANDLE h : {manual, automatic, semaphore}) CloseHandle(h);
}

TEST(Win32Mutex, RecursiveOwnershipAndNames) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, "DravexWin32MutexTest");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), DWORD(WAIT_OBJECT_0)); // the owner again
    HANDLE same = CreateMutexA(nullptr, TRUE, "DravexWin32MutexTest");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(ReleaseMutex(same)); // one object: two levels held
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
    CloseHandle(same);
    CloseHandle(mutex);
    HANDLE fresh = CreateMutexA(nullptr, FALSE, "DravexWin32MutexTest");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)); // the name went with its last handle
    CloseHandle(fresh);
}

// What a thread does after its own record is gone, as an exit handler of the
// main thread does: the object below is made before the record, so it is
// destroyed after it.
struct TLateLocker {
    HANDLE mutex = nullptr;
    DWORD taken = 0;
    BOOL released = FALSE;
    ~TLateLocker() {
        if (!mutex) return;
        taken = WaitForSingleObject(mutex, 0);
        released = ReleaseMutex(mutex);
        *result = {taken, released};
    }
    struct TResult {
        DWORD taken;
        BOOL released;
    }* result = nullptr;
};

TEST(Win32Mutex, ALateCallerOfAThreadStillOwnsWhatItTakes) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    TLateLocker::TResult result{0, FALSE};
    std::thread worker([&] {
        thread_local TLateLocker late;
        late.mutex = mutex;
        late.result = &result;
        GetCurrentThreadId(); // the thread's record, made after the locker
    });
    worker.join();
    EXPECT_EQ(result.taken, DWORD(WAIT_OBJECT_0));
    EXPECT_TRUE(result.released);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), DWORD(WAIT_OBJECT_0)) << "the mutex is free again";
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

DWORD ExitWithParameter(LPVOID parameter) { return DWORD(reinterpret_cast<uintptr_t>(parameter)); }

TEST(Win32Thread, CreateSuspendedRunsAfterResume) {
    DWORD id = 0;
    HANDLE thread =
        CreateThread(nullptr, 0, ExitWithParameter, reinterpret_cast<LPVOID>(uintptr_t(7)), CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(GetThreadId(thread), id);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(thread, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), DWORD(WAIT_OBJECT_0));
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
    EXPECT_NE(GetCurrentThreadId(), id);
}

TEST(Win32System, ComputerNameBufferIsChecked) {
    char small[2];
    DWORD size = sizeof small;
    char name[64];
    DWORD full = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &full));
    if (full >= sizeof small) {
        EXPECT_FALSE(GetComputerNameA(small, &size));
        EXPECT_EQ(size, full + 1);
    }
    OSVERSIONINFOA version = {};
    EXPECT_FALSE(GetVersionExA(&version)); // the size field must be set
    version.dwOSVersionInfoSize = sizeof version;
    EXPECT_TRUE(GetVersionExA(&version));
    EXPECT_EQ(version.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
}

// Affinity is recorded for the thread that asks, and the thread keeps running
// on every processor it could: many copies of the game each pinning itself to
// the first processor would share that one.
TEST(Win32Thread, AffinityIsRecordedForTheCallerAndDoesNotPinIt) {
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    const DWORD_PTR lowest = process & (~process + 1);
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), lowest), process);
    DWORD_PTR now = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &now, &system));
    EXPECT_EQ(now, lowest);
    std::thread other([&] {
        DWORD_PTR theirs = 0, all = 0;
        GetProcessAffinityMask(GetCurrentProcess(), &theirs, &all);
        EXPECT_EQ(theirs, process) << "another thread keeps its own mask";
    });
    other.join();
    cpu_set_t after;
    CPU_ZERO(&after);
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &after)) << "the thread is not pinned";
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), 0), 0u) << "a mask of no processor";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &now, &system));
    EXPECT_EQ(now, process);
}

} // namespace
