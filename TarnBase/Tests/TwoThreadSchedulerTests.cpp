/*
 * Drives the scheduler that lets one of two threads run at a time, so that thread 1 gets a set
 * share of the counted time. With the periodic timer turned off, each Tick call charges the time
 * passed to the thread that ran and then picks the next one. The running thread and the counted
 * times are read through static functions, and a second scheduler can't start while one is active.
 * The last test covers the multimedia timer by itself, with real time.
 */
#include "TarnBase/General/Locks/TwoThreadScheduler.h"
#include "TarnBase/General/Thread.h"

#include "Platform/Win32/windows.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

std::atomic<bool> gStopWorkers{false};

// A worker that keeps passing suspension points until told to stop.
void* Worker(void*, int) {
    while (!gStopWorkers.load()) SwitchToThread();
    return nullptr;
}

void* EndsAtOnce(void*, int) { return nullptr; }

// Ticks are driven by hand against a frozen performance counter, so the
// counted times are exact.
class TTwoThreadSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gStopWorkers = false;
        Win32FreezePerformanceCounter();
        TTwoThreadScheduler::SetTimerEnabled(false);
    }
    // The order matters: Stop comes first because a worker left suspended could never see the
    // flag, and the wait for it would not return. Only after both have ended are the timer and the
    // counter given back to other tests.
    void TearDown() override {
        scheduler.Stop();
        gStopWorkers = true;
        for (int handle : {thread1, thread2})
            if (handle) WaitForThreadEnd(handle);
        TTwoThreadScheduler::SetTimerEnabled(true);
        Win32ThawPerformanceCounter();
    }
    static void TickAfter(int seconds) {
        Win32AdvancePerformanceCounter(LONGLONG(seconds) * 1000000000);
        TTwoThreadScheduler::Tick();
    }
    static double Counted(int thread) { return TTwoThreadScheduler::GetCountedTime(thread).GetDoubleSeconds(); }

    TTwoThreadScheduler scheduler;
    // Zero means not spawned; TearDown skips such a handle.
    int thread1 = 0, thread2 = 0;
};

TEST_F(TTwoThreadSchedulerTest, SharesTimeInProportion) {
    ASSERT_EQ(SpawnThread(Worker, &thread1).GetCode(), 0);
    ASSERT_EQ(SpawnThread(Worker, &thread2).GetCode(), 0);
    ASSERT_EQ(scheduler.Start(thread1, thread2, 0.75f).GetCode(), 0);
    TTwoThreadScheduler other;
    EXPECT_EQ(other.Start(thread1, thread2, 0.5f).GetCode(), 0x10000);

    // Thread 1 is picked while its share is below 0.75. After the first tick the counts go 1:0
    // (share 1, run 2), 1:1 (0.5, run 1), 2:1 (0.67, run 1) and 3:1 (exactly 0.75, run 2).
    const int expectedRunner[] = {1, 2, 1, 1, 2};
    for (int tick = 0; tick < 5; ++tick) {
        TickAfter(tick == 0 ? 0 : 1);
        EXPECT_EQ(TTwoThreadScheduler::GetRunningThread(), expectedRunner[tick]) << "tick " << tick;
    }
    EXPECT_DOUBLE_EQ(Counted(1), 3.0);
    EXPECT_DOUBLE_EQ(Counted(2), 1.0);
    // The 4 seconds counted so far are divided anew at the new share, 1 and 3. Had 3 and 1 been
    // kept, thread 1 would sit out until thread 2 reached 9 seconds.
    scheduler.SetProportion1(0.25f);
    EXPECT_DOUBLE_EQ(Counted(1), 1.0);
    EXPECT_DOUBLE_EQ(Counted(2), 3.0);
    TickAfter(1); // thread 2 ran: 1 and 4, share 0.2 < 0.25
    EXPECT_EQ(TTwoThreadScheduler::GetRunningThread(), 1);
}

TEST_F(TTwoThreadSchedulerTest, RunsTheOtherThreadWhenOneHasEnded) {
    ASSERT_EQ(SpawnThread(EndsAtOnce, &thread1).GetCode(), 0);
    // Makes sure the thread has ended before the scheduler gets it; otherwise the first tick might
    // still find it alive.
    ASSERT_EQ(WaitForThreadEnd(thread1).GetCode(), 0);
    ASSERT_EQ(SpawnThread(Worker, &thread2).GetCode(), 0);
    ASSERT_EQ(scheduler.Start(thread1, thread2, 0.9f).GetCode(), 0);
    TickAfter(0);
    EXPECT_EQ(TTwoThreadScheduler::GetRunningThread(), 2);
    TickAfter(1);
    EXPECT_EQ(TTwoThreadScheduler::GetRunningThread(), 2);
    // The first tick came after 0 seconds, so only the second one charges time, all of it to
    // thread 2.
    EXPECT_DOUBLE_EQ(Counted(2), 1.0);
}

TEST_F(TTwoThreadSchedulerTest, StopLeavesBothThreadsRunning) {
    ASSERT_EQ(SpawnThread(Worker, &thread1).GetCode(), 0);
    ASSERT_EQ(SpawnThread(Worker, &thread2).GetCode(), 0);
    ASSERT_EQ(scheduler.Start(thread1, thread2, 0.5f).GetCode(), 0);
    TickAfter(0); // thread 2 preferred at 0.5: thread 1 is suspended
    EXPECT_EQ(TTwoThreadScheduler::GetRunningThread(), 2);
    scheduler.Stop();
    // Both end once told to, so neither is left suspended.
    gStopWorkers = true;
    EXPECT_EQ(WaitForThreadEnd(thread1).GetCode(), 0);
    EXPECT_EQ(WaitForThreadEnd(thread2).GetCode(), 0);
    EXPECT_EQ(SuspendThreadHandle(thread1), 0xFFFFFFFFu);
}

std::atomic<int> gTicks{0};
HANDLE gTicked;

void CountTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    // The increment is atomic and its result is compared directly, so exactly one tick sees 5 and
    // sets the event.
    if (++gTicks == 5) SetEvent(gTicked);
    EXPECT_EQ(user, DWORD_PTR(42));
}

TEST(MultimediaTimer, PeriodicCallbacksStopWhenKilled) {
    gTicked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    gTicks = 0;
    UINT id = timeSetEvent(1, 0, CountTick, 42, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    WaitForSingleObject(gTicked, INFINITE);
    EXPECT_EQ(timeKillEvent(id), UINT(TIMERR_NOERROR));
    int afterKill = gTicks.load();
    // Long enough for several 1 ms periods, so a timer still running would be likely to show up in
    // the count.
    Sleep(5);
    EXPECT_EQ(gTicks.load(), afterKill); // no tick after the kill returned
    EXPECT_EQ(timeKillEvent(id), UINT(TIMERR_NOCANDO));
    CloseHandle(gTicked);
}

} // namespace
