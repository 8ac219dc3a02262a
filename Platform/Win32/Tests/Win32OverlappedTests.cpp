// The stand-in's overlapped reads and asynchronous procedure calls: queued
// calls run only on their own thread and only while it waits alertably.
#include "Platform/Win32/windows.h"

#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Filled by Record on whichever thread runs the call, with no lock. The tests keep this orderly
// through events: while the second thread runs, the test thread leaves the vector alone.
std::vector<ULONG_PTR> gCalls;
void Record(ULONG_PTR value) { gCalls.push_back(value); }

// The waiter signals ready when it has started. Nothing sets go, so a queued call is what ends the
// wait on it.
struct TWaiterArgs {
    HANDLE ready;
    HANDLE go;
    DWORD result;
    std::vector<ULONG_PTR> seen;
};

DWORD AlertableWaiter(LPVOID parameter) {
    auto* args = static_cast<TWaiterArgs*>(parameter);
    // Cleared before ready is signalled, because the test queues its call right after that signal.
    // Clearing later could wipe out the recorded 9.
    gCalls.clear();
    SetEvent(args->ready);
    args->result = WaitForSingleObjectEx(args->go, INFINITE, TRUE);
    args->seen = gCalls;
    return 0;
}

TEST(Win32Overlapped, ApcsRunOnlyInAlertableWaitsOfTheirThread) {
    gCalls.clear();
    ASSERT_EQ(QueueUserAPC(Record, GetCurrentThread(), 7), 1u);
    // A sleep that isn't alertable must leave the queued 7 in place. The alertable one further
    // down then runs both calls in the order they were queued.
    EXPECT_EQ(SleepEx(0, FALSE), 0u);
    EXPECT_TRUE(gCalls.empty());
    QueueUserAPC(Record, GetCurrentThread(), 8);
    EXPECT_EQ(SleepEx(0, TRUE), DWORD(WAIT_IO_COMPLETION));
    EXPECT_EQ(gCalls, (std::vector<ULONG_PTR>{7, 8}));
    EXPECT_EQ(SleepEx(0, TRUE), 0u); // nothing left

    // Another thread's alertable wait ends with the call it was sent.
    TWaiterArgs args{CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr), 0, {}};
    HANDLE thread = CreateThread(nullptr, 0, AlertableWaiter, &args, 0, nullptr);
    WaitForSingleObject(args.ready, INFINITE);
    // This may happen before the waiter has reached its wait. The call then stays pending and ends
    // the wait as soon as it begins.
    QueueUserAPC(Record, thread, 9);
    WaitForSingleObject(thread, INFINITE);
    EXPECT_EQ(args.result, DWORD(WAIT_IO_COMPLETION));
    EXPECT_EQ(args.seen, (std::vector<ULONG_PTR>{9}));
    EXPECT_EQ(QueueUserAPC(Record, nullptr, 1), 0u);
    for (HANDLE h : {args.ready, args.go, thread}) CloseHandle(h);
}

struct TDone {
    // Starts as a value other than 0, so a later 0 shows that Completed wrote it.
    DWORD error = 1234;
    DWORD bytes = 0;
    int calls = 0;
};
TDone gDone;
void Completed(DWORD error, DWORD bytes, LPOVERLAPPED) {
    gDone.error = error;
    gDone.bytes = bytes;
    ++gDone.calls;
}

TEST(Win32Overlapped, ReadFileExCompletesAndCancels) {
    TScratchDir dir;
    dir.WriteFile("f.bin", "0123456789");
    HANDLE file = CreateFileA((dir / "f.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[8] = {};
    OVERLAPPED overlapped = {};
    // Offset 4 and a length of 4 pick "4567" out of the ten digits.
    overlapped.Offset = 4;
    DWORD got = 0;

    gDone = TDone();
    // Held before the read is issued, so the read can't finish before the ERROR_IO_INCOMPLETE
    // check.
    Win32HoldOverlappedReads(true);
    ASSERT_TRUE(ReadFileEx(file, buffer, 4, &overlapped, Completed));
    EXPECT_FALSE(GetOverlappedResult(file, &overlapped, &got, FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_INCOMPLETE));
    Win32HoldOverlappedReads(false);
    EXPECT_TRUE(GetOverlappedResult(file, &overlapped, &got, TRUE));
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(buffer, 4), "4567");
    EXPECT_EQ(gDone.calls, 0); // the routine waits for an alertable wait
    EXPECT_EQ(SleepEx(INFINITE, TRUE), DWORD(WAIT_IO_COMPLETION));
    EXPECT_EQ(gDone.calls, 1);
    EXPECT_EQ(gDone.error, 0u);
    EXPECT_EQ(gDone.bytes, 4u);

    gDone = TDone();
    Win32HoldOverlappedReads(true);
    ASSERT_TRUE(ReadFileEx(file, buffer, 4, &overlapped, Completed));
    // Cancelled while still held, so the read can't have completed first. The routine is still
    // called, with the abort as its error.
    EXPECT_TRUE(CancelIo(file));
    Win32HoldOverlappedReads(false);
    EXPECT_FALSE(GetOverlappedResult(file, &overlapped, &got, TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(SleepEx(0, TRUE), DWORD(WAIT_IO_COMPLETION));
    EXPECT_EQ(gDone.error, DWORD(ERROR_OPERATION_ABORTED));
    CloseHandle(file);
}

TEST(Win32Native, CallsAnswerNotAvailable) {
    // Both outputs start with values the checks reject, which proves that the failing calls
    // overwrite them.
    DWORD returned = 1;
    EXPECT_FALSE(DeviceIoControl(nullptr, FSCTL_GET_RETRIEVAL_POINTERS, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(returned, 0u);
    HANDLE token = INVALID_HANDLE_VALUE;
    EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    EXPECT_EQ(token, nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "NtQuerySystemInformation"), nullptr);
}

} // namespace
