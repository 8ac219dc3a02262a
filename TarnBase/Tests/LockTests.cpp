/*
 * Checks the lock classes, the event and the step barrier with real threads, and a named mutex
 * across two processes. TTestThread runs a callable and joins in its destructor, so locals
 * captured by reference must be declared before it. Where order matters, the tests wait for a
 * state they can observe instead of sleeping for a fixed time. Calls report through a result code,
 * 0 for success; the tests expect 0x10000 when a caller releases what it does not hold or names an
 * unknown thread.
 */
#include "TarnBase/General/Locks/CheckableCriticalSection.h"
#include "TarnBase/General/Locks/Event.h"
#include "TarnBase/General/Locks/Mutex.h"
#include "TarnBase/General/Locks/ReadWriteLock.h"
#include "TarnBase/General/Locks/ThreadSynch.h"
#include "TarnBase/General/Thread.h"

#include "Platform/Win32/windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Gives the tests the number of threads waiting on a lock, which is the only sign that another
// thread has really queued up.
struct TReadWriteLockProbe {
    static int WaitingWriters(TReadWriteLock& lock) { return Read(lock, lock.mWaitingWriters); }
    static int WaitingReaders(TReadWriteLock& lock) { return Read(lock, lock.mWaitingReaders); }
    // The field comes in by reference so that it is read after the guard is taken; passed by
    // value, it would be read before.
    static int Read(TReadWriteLock& lock, int& field) {
        WaitForSingleObject(lock.mGuard, INFINITE);
        int value = field;
        ReleaseMutex(lock.mGuard);
        return value;
    }
};

namespace {

// Runs a callable on a thread of its own.
class TTestThread {
public:
    explicit TTestThread(std::function<void()> body) : mBody(std::move(body)) {
        // The thread gets this object's address and may start at once, so mBody has to be set
        // already, and the object must stay in place until the thread ends.
        mHandle = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~TTestThread() {
        Join();
        CloseHandle(mHandle);
    }
    // A finished thread's handle stays signalled, so the destructor may join again after an
    // explicit Join.
    void Join() { WaitForSingleObject(mHandle, INFINITE); }
    HANDLE Handle() const { return mHandle; }

private:
    static DWORD Run(LPVOID self) {
        static_cast<TTestThread*>(self)->mBody();
        return 0;
    }
    std::function<void()> mBody;
    HANDLE mHandle;
};

// Polls a condition that another thread will make true; no deadline, so the
// result never depends on the machine's load.
void AwaitTrue(const std::function<bool()>& condition) {
    while (!condition()) Sleep(1);
}

TEST(TReadWriteLock, UnlockWithoutHolderFailsAndChangesNothing) {
    TReadWriteLock lock;
    EXPECT_EQ(lock.UnlockRead().GetCode(), 0x10000);
    EXPECT_EQ(lock.UnlockWrite().GetCode(), 0x10000);
    // Would block or fail if the two refused unlocks had disturbed the holder counts.
    ASSERT_EQ(lock.LockWrite().GetCode(), 0); // still free
    EXPECT_EQ(lock.UnlockRead().GetCode(), 0x10000);
    EXPECT_EQ(lock.UnlockWrite().GetCode(), 0);
    ASSERT_EQ(lock.LockRead().GetCode(), 0);
    ASSERT_EQ(lock.LockRead().GetCode(), 0); // readers share
    EXPECT_EQ(lock.UnlockWrite().GetCode(), 0x10000);
    EXPECT_EQ(lock.UnlockRead().GetCode(), 0);
    EXPECT_EQ(lock.UnlockRead().GetCode(), 0);
    EXPECT_EQ(lock.UnlockRead().GetCode(), 0x10000);
}

TEST(TReadWriteLock, WaitingWriterHoldsBackNewReaders) {
    TReadWriteLock lock;
    std::mutex orderLock;
    std::string order;
    auto note = [&](char c) {
        std::lock_guard<std::mutex> guard(orderLock);
        order += c;
    };
    ASSERT_EQ(lock.LockRead().GetCode(), 0);
    TTestThread writer([&] {
        lock.LockWrite();
        note('W');
        lock.UnlockWrite();
    });
    // Without this wait the reader below could arrive before the writer is queued and be let in at
    // once.
    AwaitTrue([&] { return TReadWriteLockProbe::WaitingWriters(lock) == 1; });
    TTestThread reader([&] {
        lock.LockRead();
        note('R');
        lock.UnlockRead();
    });
    AwaitTrue([&] { return TReadWriteLockProbe::WaitingReaders(lock) == 1; });
    // Noted before the unlock, because the writer may run the moment the lock is free. The reader
    // could share with the current holder but has to queue behind the writer, which gives "UWR".
    note('U');
    EXPECT_EQ(lock.UnlockRead().GetCode(), 0);
    writer.Join();
    reader.Join();
    EXPECT_EQ(order, "UWR");
}

TEST(TReadWriteLock, ManyThreadsNeverOverlapAWriter) {
    TReadWriteLock lock;
    std::atomic<int> readers{0}, writers{0}, violations{0};
    std::vector<std::unique_ptr<TTestThread>> threads;
    for (int t = 0; t < 6; ++t) {
        threads.push_back(std::make_unique<TTestThread>([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Adding t shifts the pattern from thread to thread, so writes meet reads. Each
                // thread writes in 100 of its 300 rounds.
                if ((i + t) % 3 == 0) {
                    lock.LockWrite();
                    if (writers.fetch_add(1) != 0 || readers.load() != 0) ++violations;
                    writers.fetch_sub(1);
                    lock.UnlockWrite();
                } else {
                    lock.LockRead();
                    readers.fetch_add(1);
                    // Readers may overlap one another, so only writers are checked here; a writer
                    // checks for both.
                    if (writers.load() != 0) ++violations;
                    readers.fetch_sub(1);
                    lock.UnlockRead();
                }
            }
        }));
    }
    // Destroying the threads joins them, so the count below is final.
    threads.clear();
    EXPECT_EQ(violations.load(), 0);
}

TEST(TCheckableCriticalSection, HolderAndOthersSeeTheLockDifferently) {
    TCheckableCriticalSection lock;
    bool flag = true;
    EXPECT_EQ(lock.IsLocked(flag).GetCode(), 0);
    EXPECT_FALSE(flag);
    lock.Lock();
    // The holder may take the lock again, which makes the depth 2 and calls for two Release calls
    // further down. IsLocked answers whether the lock is closed to the caller, so the holder gets
    // false.
    EXPECT_EQ(lock.TryLock(flag).GetCode(), 0);
    EXPECT_TRUE(flag); // one level deeper
    lock.IsLocked(flag);
    EXPECT_FALSE(flag);

    auto fromOtherThread = [&](bool& tried, bool& locked) {
        // The thread is joined when the lambda returns, so both flags are set by then.
        TTestThread other([&] {
            EXPECT_EQ(lock.TryLock(tried).GetCode(), 0);
            EXPECT_EQ(lock.IsLocked(locked).GetCode(), 0);
            // Released on the thread that took it, since the lock belongs to a thread.
            if (tried) lock.Release();
        });
    };
    bool tried = true, locked = false;
    fromOtherThread(tried, locked);
    EXPECT_FALSE(tried);
    EXPECT_TRUE(locked);
    lock.Release();
    fromOtherThread(tried, locked); // still held once
    EXPECT_FALSE(tried);
    lock.Release();
    fromOtherThread(tried, locked);
    EXPECT_TRUE(tried);
    EXPECT_FALSE(locked);
}

TEST(TMutex, OwnerSeesItUnlockedAndKeepsIt) {
    TString name("DravexTestMutexOwner");
    TMutex mutex(name);
    EXPECT_FALSE(mutex.AlreadyExisted());
    ASSERT_EQ(mutex.Lock().GetCode(), 0);
    bool locked = true;
    EXPECT_EQ(mutex.IsLocked(locked).GetCode(), 0);
    EXPECT_FALSE(locked);

    TMutex sameName(name);
    EXPECT_TRUE(sameName.AlreadyExisted());
    // A separate thread is needed: both objects stand for one named mutex, which its owning thread
    // could simply take again.
    TTestThread other([&] {
        bool taken = true, otherLocked = false;
        EXPECT_EQ(sameName.TryLock(taken).GetCode(), 0);
        EXPECT_FALSE(taken);
        EXPECT_EQ(sameName.IsLocked(otherLocked).GetCode(), 0);
        EXPECT_TRUE(otherLocked);
        EXPECT_EQ(sameName.Release().GetCode(), 0x10000); // not the owner
    });
    other.Join();
    EXPECT_EQ(mutex.Release().GetCode(), 0);
    // One Release undid the one Lock, so IsLocked above left no extra level behind.
    EXPECT_EQ(mutex.Release().GetCode(), 0x10000);
}

TEST(TMutex, AbandonedMutexCountsAsTaken) {
    TMutex mutex(TString("DravexTestMutexAbandoned"));
    // The mutex passes to the next taker when its owner ends without releasing it. The successful
    // Release below shows that this thread really owns it.
    TTestThread owner([&] { mutex.Lock(); }); // ends holding it
    owner.Join();
    bool taken = false;
    EXPECT_EQ(mutex.TryLock(taken).GetCode(), 0);
    EXPECT_TRUE(taken);
    EXPECT_EQ(mutex.Release().GetCode(), 0);
}

TEST(CreateMutexA, SecondProcessSeesTheName) {
    std::string name = "DravexTestInstance" + std::to_string(getpid());
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child holds the name while the parent looks for it. The two pipes set the order: the
        // child reports after creating the mutex and exits only when told.
        HANDLE mine = CreateMutexA(nullptr, FALSE, name.c_str());
        char c = mine && GetLastError() != ERROR_ALREADY_EXISTS ? 'y' : 'n';
        (void)!write(toParent[1], &c, 1);
        (void)!read(toChild[0], &c, 1); // hold the name until told
        // Ends the child without returning into the test runner or running the exit handlers
        // copied from the parent.
        _exit(0);
    }
    char created = 0;
    ASSERT_EQ(read(toParent[0], &created, 1), 1);
    EXPECT_EQ(created, 'y');
    HANDLE second = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // Closed before the child ends, so that this handle does not keep the name in use for the
    // check after waitpid.
    CloseHandle(second);
    char go = 'x';
    (void)!write(toChild[1], &go, 1);
    int status = 0;
    // The name is free only once the child is gone, so the third creation has to wait for its end.
    waitpid(child, &status, 0);
    HANDLE afterExit = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    CloseHandle(afterExit);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
    unlink(("/tmp/dravex-mutex-" + name + ".lock").c_str());
}

TEST(TEvent, SetReleasesAWaiter) {
    TEvent automatic(false);
    TTestThread waiter([&] { EXPECT_EQ(automatic.Wait().GetCode(), 0); });
    // It does not matter whether the waiter is already waiting: the event stays signalled until
    // one wait takes it.
    EXPECT_EQ(automatic.Set().GetCode(), 0);
    waiter.Join();

    TEvent manual(true);
    manual.Set();
    manual.Wait();
    manual.Wait(); // stays signalled
}

// Each thread logs every step it reaches; no thread may log step k + 1
// before every thread has logged step k.
struct TBarrierRun {
    TThreadSynch synch;
    std::mutex logLock;
    std::vector<int> reached; // how many threads reached each step
    std::atomic<int> violations{0};
    static constexpr int kSteps = 200;
    static constexpr int kThreads = 3;
};
// BarrierThread finds the run through this pointer, so it must be set before the first thread is
// spawned.
TBarrierRun* gRun;

void* BarrierThread(void*, int self) {
    for (int step = 1; step <= TBarrierRun::kSteps; ++step) {
        {
            std::lock_guard<std::mutex> guard(gRun->logLock);
            // With 3 threads, reached[step - 1] must be 3 before anyone logs the next step; a
            // lower number means the barrier let a thread through early. Step 1 has no step before
            // it.
            if (step > 1 && gRun->reached[size_t(step - 1)] != TBarrierRun::kThreads) ++gRun->violations;
            ++gRun->reached[size_t(step)];
        }
        if (gRun->synch.ReachedWaitForOthers(self, step).GetCode() != 0) ++gRun->violations;
    }
    return nullptr;
}

TEST(TThreadSynch, ThreadsAdvanceStepByStepWithoutLosingWakeUps) {
    TBarrierRun run;
    // One extra slot, because steps count from 1 and index the vector directly.
    run.reached.assign(TBarrierRun::kSteps + 1, 0);
    gRun = &run;
    int handles[TBarrierRun::kThreads];
    for (int& handle : handles) ASSERT_EQ(SpawnThread(BarrierThread, &handle).GetCode(), 0);
    // The handles exist only after spawning, so threads may already be at the barrier here; its
    // operations wait for Setup.
    run.synch.Setup(handles, TBarrierRun::kThreads);
    EXPECT_EQ(run.synch.WaitForAllToReach(0, TBarrierRun::kSteps / 2).GetCode(), 0);
    {
        std::lock_guard<std::mutex> guard(run.logLock);
        // Threads log a step before reporting it, so once step 100 is reported by the three, its
        // count is already complete.
        EXPECT_EQ(run.reached[TBarrierRun::kSteps / 2], TBarrierRun::kThreads);
    }
    // The threads use run through gRun, so they must end before it goes out of scope.
    for (int handle : handles) WaitForThreadEnd(handle);
    EXPECT_EQ(run.violations.load(), 0);
    EXPECT_EQ(run.reached[TBarrierRun::kSteps], TBarrierRun::kThreads);
    EXPECT_EQ(run.synch.WaitForAllToReach(0, TBarrierRun::kSteps).GetCode(), 0); // at once
    EXPECT_EQ(run.synch.ReachedWaitForOthers(-5, 1).GetCode(), 0x10000);
}

TEST(TThreadSynch, OperationsWaitForSetupFromAnotherThread) {
    TThreadSynch synch;
    std::atomic<bool> setUp{false};
    TTestThread caller([&] {
        // No threads are registered, so only the missing Setup can hold this call back.
        EXPECT_EQ(synch.WaitForAllToReach(0, 0).GetCode(), 0);
        EXPECT_TRUE(setUp.load());
    });
    TTestThread setter([&] {
        int none = 0;
        // Set before Setup, because the caller may go on as soon as Setup has run and then expects
        // to see true.
        setUp = true;
        synch.Setup(&none, 0);
    });
}

} // namespace
