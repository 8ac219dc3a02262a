/*
 * Starts real threads through the handle-based thread functions and checks what comes back:
 * results, error codes, suspend counts, announced names and affinity. Thread bodies run outside
 * the test's own thread, so they report through the globals in this namespace, and a test reads
 * those after WaitForThreadEnd has returned. Tests that alter process-wide state, such as the
 * exception hook or the affinity mask, put the former value back at their end.
 */
#include "TarnBase/General/Thread.h"

#include "Platform/Win32/windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

namespace {

std::atomic<int> gSeenHandle{0};

// Folds both parameters into one number: a non-null argument is recorded as -1, which can't equal
// a handle already checked to be above 0.
void* ReturnsItsHandle(void* argument, int threadHandle) {
    gSeenHandle = argument == nullptr ? threadHandle : -1;
    return reinterpret_cast<void*>(uintptr_t(0x123456789ABCull)); // wider than an exit code
}

TEST(SpawnThread, PassesItsOwnHandleAndKeepsTheFullResult) {
    int handle = 0;
    uint32_t id = 0;
    ASSERT_EQ(SpawnThread(ReturnsItsHandle, &handle, &id).GetCode(), 0);
    EXPECT_GT(handle, 0);
    EXPECT_NE(id, 0u);
    void* result = nullptr;
    ASSERT_EQ(WaitForThreadEnd(handle, &result).GetCode(), 0);
    EXPECT_EQ(gSeenHandle.load(), handle);
    EXPECT_EQ(result, reinterpret_cast<void*>(uintptr_t(0x123456789ABCull)));
    // the handle stays valid after the end
    EXPECT_EQ(WaitForThreadEnd(handle, nullptr).GetCode(), 0);
}

TEST(SpawnThread, UnknownHandlesFail) {
    EXPECT_EQ(WaitForThreadEnd(0, nullptr).GetCode(), 0x10000);
    EXPECT_EQ(WaitForThreadEnd(1 << 30, nullptr).GetCode(), 0x10000);
    EXPECT_EQ(SuspendThreadHandle(-3), 0xFFFFFFFFu);
    EXPECT_EQ(ResumeThreadHandle(1 << 30), 0xFFFFFFFFu);
}

HANDLE gRelease;

void* WaitsForRelease(void*, int) {
    WaitForSingleObject(gRelease, INFINITE);
    return nullptr;
}

TEST(SpawnThread, SuspendAndResumeCount) {
    gRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    int handle = 0;
    ASSERT_EQ(SpawnThread(WaitsForRelease, &handle).GetCode(), 0);
    // Both calls return the count before the change: two suspends give 0 and 1, so two resumes are
    // needed, and a third finds 0 because the thread already runs.
    EXPECT_EQ(SuspendThreadHandle(handle), 0u);
    EXPECT_EQ(SuspendThreadHandle(handle), 1u);
    SetEvent(gRelease); // it stays held at its wait while suspended
    EXPECT_EQ(WaitForSingleObject(GetThreadWin32Handle(handle), 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(ResumeThreadHandle(handle), 2u);
    EXPECT_EQ(ResumeThreadHandle(handle), 1u);
    EXPECT_EQ(ResumeThreadHandle(handle), 0u);
    EXPECT_EQ(WaitForThreadEnd(handle, nullptr).GetCode(), 0);
    EXPECT_EQ(SuspendThreadHandle(handle), 0xFFFFFFFFu); // it has ended
    CloseHandle(gRelease);
}

std::string gAnnounced;
DWORD gAnnouncedThread;

void RecordNaming(const Win32ExceptionRecord& record) {
    if (record.code != 0x406D1388 || record.argumentCount != 4 || record.arguments[0] != 0x1000) return;
    // Copies the characters, so the test can compare them after the hook has returned.
    gAnnounced = reinterpret_cast<const char*>(record.arguments[1]);
    gAnnouncedThread = DWORD(record.arguments[2]);
}

TEST(SetThreadName, AnnouncesNamesOfAtMostNineCharacters) {
    Win32ExceptionHook previous = Win32SetExceptionHook(RecordNaming);
    gAnnounced.clear();
    SetThreadName(-1, "DskStream");
    EXPECT_EQ(gAnnounced, "DskStream");
    EXPECT_EQ(gAnnouncedThread, 0xFFFFFFFFu);
    SetThreadName(77, "AsyncImpt");
    EXPECT_EQ(gAnnouncedThread, 77u);
    // Without this the name from the call before would remain and hide whether the ten-character
    // one was announced.
    gAnnounced.clear();
    SetThreadName(-1, "TenLetters");
    EXPECT_EQ(gAnnounced, "");
    Win32SetExceptionHook(previous);
}

TEST(GetLocalComputerName, FitsTheSixteenCharacterBuffer) {
    TString name("unset");
    GetLocalComputerName(name);
    EXPECT_LE(name.GetLength(), 15);
    EXPECT_STRNE(name.GetData(), "unset");
}

TEST(SetThreadAffinity, TheCallingThreadTakesTheMaskAsked) {
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    // Isolates the lowest set bit: for a mask of binary 1100, the complement plus one ends in
    // 0100, and the AND leaves 0100. The mask asked for is thus one the process may use.
    DWORD_PTR lowest = process & (~process + 1);
    SetThreadAffinity(uint32_t(lowest));
    DWORD_PTR now = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &now, &system));
    EXPECT_EQ(now, lowest);
    SetProcessAffinityMask(GetCurrentProcess(), process);
}

} // namespace
