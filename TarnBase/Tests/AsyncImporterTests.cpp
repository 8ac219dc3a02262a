#include "TarnBase/Resources/AsyncImporter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "TarnBase/General/NotificationManager.h"
#include "TarnBase/General/NotificationRecords.h"
#include "TarnBase/General/Thread.h"
#include "TarnBase/Resources/ResourceLock.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"

#include "Platform/Win32/windows.h"

namespace {
using mgrtest::AsNote;
using mgrtest::WaitUntil;

uint32_t ID(const char* name) { return TResource::StrToID(name); }

// The first load of "a" is held until the test lets it go, so the test
// knows what the importer is doing while it acts.
class AsyncImporterTest : public mgrtest::TManagerFixture {
protected:
    void SetUp() override {
        TManagerFixture::SetUp();
        for (const char* name : {"a", "b", "c"}) Write(name, std::string("text of ") + name);
        ASSERT_NE(Mount(false), nullptr);
        mgrtest::LoadHook() = [this](const std::string& tag) {
            {
                std::lock_guard<std::mutex> guard(mOrderLock);
                mOrder.push_back(tag);
            }
            if (tag == "a") {
                mAStarted.set_value();
                mReleaseA.get_future().wait();
            }
        };
    }
    std::vector<std::string> Order() {
        std::lock_guard<std::mutex> guard(mOrderLock);
        return mOrder;
    }

    std::mutex mOrderLock;
    std::vector<std::string> mOrder;
    std::promise<void> mAStarted;
    std::promise<void> mReleaseA;
};
} // namespace

TEST_F(AsyncImporterTest, ImportsInRequestOrderAndACancelledRequestEndsInNone) {
    TResource* a = mManager.GetResource("a", ResourceLoadAsync);
    TResource* b = mManager.GetResource("b", ResourceLoadAsync);
    TResource* c = mManager.GetResource("c", ResourceLoadAsync);
    ASSERT_TRUE(a && b && c);
    mAStarted.get_future().wait();

    EXPECT_EQ(TAsyncImporter::GetCurrentAsyncResource(), ID("a"));
    EXPECT_EQ(TAsyncImporter::IsResourceInAsyncQueue(ID("a")), nullptr); // taken by the worker
    EXPECT_EQ(TAsyncImporter::IsResourceInAsyncQueue(ID("c")), c);
    EXPECT_EQ(c->GetAsyncState(), AsyncStateQueued);
    EXPECT_EQ(mManager.GetResource("c", 0), nullptr);           // still queued
    EXPECT_EQ(mManager.GetResource("c", ResourceLoadAsync), c); // the queued object itself
    c->ReleaseRef();
    EXPECT_NE(TAsyncImporter::GetThreadID(), 0u);

    TAsyncImporter::QuitAsyncRead(ID("b")); // queued: cancelled at once
    EXPECT_EQ(b->GetAsyncState(), AsyncStateNone);
    EXPECT_EQ(TAsyncImporter::IsResourceInAsyncQueue(ID("b")), nullptr);
    EXPECT_FALSE(TAsyncImporter::RemoveFromQueue(ID("b")));

    mReleaseA.set_value();
    ASSERT_TRUE(WaitUntil([&] { return c->GetAsyncState() == AsyncStateLoaded; }));
    TAsyncImporter::QuitAsyncRead(ID("c")); // neither queued nor importing any more
    EXPECT_EQ(a->GetAsyncState(), AsyncStateLoaded);
    EXPECT_EQ(AsNote(a)->mText, "text of a");
    EXPECT_EQ(AsNote(c)->mText, "text of c");
    EXPECT_EQ(Order(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(a->GetRefCount(), 1u); // the queue's reference is gone again
    for (TResource* resource : {a, b, c}) resource->ReleaseRef();
}

TEST_F(AsyncImporterTest, QuitAsyncReadWaitsForTheImportInProgress) {
    TResource* a = mManager.GetResource("a", ResourceLoadAsync);
    ASSERT_NE(a, nullptr);
    mAStarted.get_future().wait();
    auto quit = std::async(std::launch::async, [] { TAsyncImporter::QuitAsyncRead(ID("a")); });
    mReleaseA.set_value();
    quit.get();
    EXPECT_NE(TAsyncImporter::GetCurrentAsyncResource(), ID("a"));
    ASSERT_TRUE(WaitUntil([&] { return a->GetAsyncState() == AsyncStateLoaded; }));
    a->ReleaseRef();
}

// The import of "a" loads "b" inside its own read, which takes the resource
// data lock; the game thread quits the read while it holds that lock, as a
// resource's release under the manager does. The wait must let go of it.
TEST_F(AsyncImporterTest, QuitAsyncReadUnderTheDataLockLetsTheImportTakeIt) {
    TResource* b = nullptr;
    mgrtest::LoadHook() = [this, &b](const std::string& tag) {
        if (tag != "a") return;
        mAStarted.set_value();
        mReleaseA.get_future().wait();
        b = mManager.GetResource("b", 0);
    };
    TResource* a = mManager.GetResource("a", ResourceLoadAsync);
    ASSERT_NE(a, nullptr);
    mAStarted.get_future().wait();
    auto quit = std::async(std::launch::async, [this] {
        TResourceDataGuard guard;
        mReleaseA.set_value();
        TAsyncImporter::QuitAsyncRead(ID("a"));
        EXPECT_EQ(GetResourceDataLock().ReleaseAll(), 1) << "the lock is held again after the wait";
        GetResourceDataLock().Reacquire(1);
    });
    ASSERT_EQ(quit.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "deadlocked";
    quit.get();
    ASSERT_TRUE(WaitUntil([&] { return a->GetAsyncState() == AsyncStateLoaded; }));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(AsNote(b)->mText, "text of b");
    b->ReleaseRef();
    a->ReleaseRef();
}

namespace {
// Notes the state of every object whose compiled copy is about to be stored.
class TExportStateListener : public TNotificationListener_I {
public:
    explicit TExportStateListener(std::vector<int>& states) : mStates(states) {}
    void OnNotification(const void* record) override {
        mStates.push_back(static_cast<const TNotification_OnAutocompileExport*>(record)->mResource->GetAsyncState());
    }
    uintptr_t GetOwner() override { return reinterpret_cast<uintptr_t>(&mStates); }

private:
    std::vector<int>& mStates;
};
} // namespace

// The game thread may use an object as soon as it shows "loaded", so the
// importer must not show it while it still stores the compiled copy.
TEST_F(AsyncImporterTest, AnImportShowsLoadedOnlyOnceItsCompiledCopyIsStored) {
    mgrtest::LoadHook() = nullptr;
    std::vector<int> states; // written on the worker, read once it is done
    GetNotificationManager().AddListener(typeid(TNotification_OnAutocompileExport), new TExportStateListener(states));
    TResource* b = mManager.GetResource("b", ResourceLoadAsync);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return b->GetAsyncState() == AsyncStateLoaded; }));
    { TResourceDataGuard importerDone; }
    GetNotificationManager().RemoveListener(typeid(TNotification_OnAutocompileExport),
                                            reinterpret_cast<uintptr_t>(&states));
    EXPECT_EQ(states, (std::vector<int>{AsyncStateImporting}));
    b->ReleaseRef();
}

TEST_F(AsyncImporterTest, ShutDownEndsTheWorker) {
    mgrtest::LoadHook() = nullptr;
    mManager.Shutdown();
    EXPECT_EQ(TAsyncImporter::GetThreadID(), 0u);
    mManager.Initialise();
    EXPECT_NE(TAsyncImporter::GetThreadID(), 0u);
}

namespace {
// Built before main, so destroyed after everything the library builds on
// first use. Armed in the exit test's child process: it ends that process
// with code 3 when the importer's worker still runs at this late point,
// where the worker's wake event and queue are gone.
struct TWorkerEndedAtExit {
    HANDLE mWorker = nullptr;
    ~TWorkerEndedAtExit() {
        if (mWorker && WaitForSingleObject(mWorker, 0) != WAIT_OBJECT_0) _exit(3);
    }
} gWorkerEndedAtExit;
} // namespace

TEST(AsyncImporterDeathTest, AProcessEndingWithTheWorkerRunningStopsItBeforeItsEventGoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TAsyncImporter::StartUp();
            gWorkerEndedAtExit.mWorker = GetThreadWin32Handle(TAsyncImporter::ThreadHandle);
            std::exit(gWorkerEndedAtExit.mWorker ? 0 : 4);
        },
        testing::ExitedWithCode(0), "");
}

TEST(AsyncImporterStartStop, EveryStopEndsTheWorkerThatItsStartBegan) {
    bool wasRunning = TAsyncImporter::ThreadHandle != 0;
    TAsyncImporter::ShutDown();
    for (int round = 0; round < 50; ++round) {
        TAsyncImporter::StartUp();
        HANDLE worker = GetThreadWin32Handle(TAsyncImporter::ThreadHandle);
        ASSERT_NE(worker, nullptr) << round;
        TAsyncImporter::ShutDown();
        ASSERT_EQ(WaitForSingleObject(worker, 0), WAIT_OBJECT_0) << round;
        ASSERT_EQ(TAsyncImporter::GetThreadID(), 0u) << round;
    }
    if (wasRunning) TAsyncImporter::StartUp();
}
