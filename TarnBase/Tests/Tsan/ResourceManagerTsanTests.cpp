// Runs under ThreadSanitizer: resources load on the importer thread while
// the game thread loads, compiles and releases others through the same
// manager and bank. Any data race fails the run.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "TarnBase/Resources/AsyncImporter.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"

namespace {
using mgrtest::AsNote;
using mgrtest::WaitUntil;

class ResourceManagerTsanTest : public mgrtest::TManagerFixture {};
} // namespace

TEST_F(ResourceManagerTsanTest, ImporterAndGameThreadLoadSideBySide) {
    constexpr int kCount = 12;
    for (int i = 0; i < kCount; ++i) {
        std::string n = std::to_string(i);
        Write("async" + n, "use:shared" + n); // each also loads a resource of its own
        Write("shared" + n, "shared " + n);
        Write("sync" + n, "sync " + n);
    }
    ASSERT_NE(Mount(), nullptr);

    // The first import is held until the game thread has started on its own
    // loads, so both threads certainly work at the same time.
    std::promise<void> workerInLoad, gameStarted;
    std::shared_future<void> gameStartedFuture = gameStarted.get_future().share();
    bool first = true; // touched by the worker only
    mgrtest::LoadHook() = [&](const std::string& tag) {
        if (tag == "async0" && first) {
            first = false;
            workerInLoad.set_value();
            gameStartedFuture.wait();
        }
    };

    std::vector<TResource*> queued;
    for (int i = 0; i < kCount; ++i)
        queued.push_back(mManager.GetResource(("async" + std::to_string(i)).c_str(), ResourceLoadAsync));
    workerInLoad.get_future().wait();
    gameStarted.set_value();

    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kCount; ++i) {
            std::string n = std::to_string(i);
            TResource* sync = mManager.GetResource(("sync" + n).c_str(), 0);
            ASSERT_NE(sync, nullptr);
            EXPECT_EQ(AsNote(sync)->mText, "sync " + n);
            mManager.IsResourceLoaded(TResource::StrToID(("async" + n).c_str()));
            TAsyncImporter::IsResourceInAsyncQueue(TResource::StrToID(("async" + n).c_str()));
            mManager.ReleaseResource(sync);
        }
    }

    for (int i = 0; i < kCount; ++i) {
        TResource* resource = queued[static_cast<size_t>(i)];
        ASSERT_NE(resource, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return resource->GetAsyncState() == AsyncStateLoaded; }));
        EXPECT_EQ(AsNote(resource)->mText, "use:shared" + std::to_string(i));
        EXPECT_NE(AsNote(resource)->mUsed, nullptr);
        mManager.ReleaseResource(resource);
    }
}

// Each worker starts on what the last one left (its affinity, the wake
// event's state) and each stop joins it: no two generations of the worker
// may touch the importer's state unordered.
TEST(AsyncImporterTsan, StartingAndStoppingTheWorkerRepeatedly) {
    bool wasRunning = TAsyncImporter::ThreadHandle != 0;
    TAsyncImporter::ShutDown();
    for (uint32_t round = 0; round < 50; ++round) {
        TAsyncImporter::SetAffinity(round % 2 ? 1u : 0u);
        TAsyncImporter::StartUp();
        ASSERT_NE(TAsyncImporter::GetThreadID(), 0u) << round;
        TAsyncImporter::ShutDown();
        ASSERT_EQ(TAsyncImporter::GetThreadID(), 0u) << round;
    }
    TAsyncImporter::SetAffinity(0);
    if (wasRunning) TAsyncImporter::StartUp();
}
