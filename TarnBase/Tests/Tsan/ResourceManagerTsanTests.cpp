// Runs under ThreadSanitizer: resources load on the importer thread while
// the game thread loads, compiles and releases others through the same
// manager and bank. Any data race fails the run.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "TarnBase/General/NotificationManager.h"
#include "TarnBase/General/NotificationRecords.h"
#include "TarnBase/Resources/AsyncImporter.h"
#include "TarnBase/Resources/ResourceLock.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"

namespace {
using mgrtest::AsNote;
using mgrtest::WaitUntil;

class ResourceManagerTsanTest : public mgrtest::TManagerFixture {};

// Runs a function on every lookup the manager starts, inside the lookup and
// under the resource data lock, for as long as it lives.
class TLookupListener : public TNotificationListener_I {
public:
    typedef std::function<void(const TNotification_OnStartImportResource&)> TCall;
    static void Install(TCall call) {
        GetNotificationManager().AddListener(typeid(TNotification_OnStartImportResource),
                                             new TLookupListener(std::move(call)));
    }
    static void Remove() {
        GetNotificationManager().RemoveListener(typeid(TNotification_OnStartImportResource), kOwner);
    }
    void OnNotification(const void* record) override {
        mCall(*static_cast<const TNotification_OnStartImportResource*>(record));
    }
    uintptr_t GetOwner() override { return kOwner; }

private:
    explicit TLookupListener(TCall call) : mCall(std::move(call)) {}
    static constexpr uintptr_t kOwner = 0x5eed;
    TCall mCall;
};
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

// The game thread lets go of the last reference to a resource while the
// importer thread, holding the data lock in the middle of an import, looks
// the same resource up. The lookup is held at its start until the release
// has begun. Whichever comes first, the resource is handed out once and
// destroyed once: here the lookup wins, so the object stays loaded in its
// entry with the importer's reference, and the release only counts down.
TEST_F(ResourceManagerTsanTest, ALastReleaseRacingALookupOnTheImporterNeverHandsOutADyingResource) {
    Write("shared", "shared text");
    Write("user", "use:shared");
    TResourceBank* bank = Mount();
    ASSERT_NE(bank, nullptr);
    const uint32_t sharedID = TResource::StrToID("shared");
    TResource* shared = mManager.GetResource("shared", 0);
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->GetRefCount(), 1u);

    std::promise<void> importerInLookup, releaseBegun;
    std::shared_future<void> releaseBegunFuture = releaseBegun.get_future().share();
    const std::thread::id game = std::this_thread::get_id();
    TLookupListener::Install([&, held = false](const TNotification_OnStartImportResource& record) mutable {
        if (record.mID != sharedID || std::this_thread::get_id() == game || held) return;
        held = true;
        importerInLookup.set_value();
        releaseBegunFuture.wait();
    });

    TResource* user = mManager.GetResource("user", ResourceLoadAsync);
    ASSERT_NE(user, nullptr);
    importerInLookup.get_future().wait();
    releaseBegun.set_value();
    mManager.ReleaseResource(shared);
    ASSERT_TRUE(WaitUntil([&] { return user->GetAsyncState() == AsyncStateLoaded; }));
    // The importer keeps its own reference to "user" until its import has
    // returned, which it does under the data lock: taking the lock here waits
    // for that, so the last release below is the game thread's.
    { TResourceDataGuard importerDone; }
    TLookupListener::Remove();

    ASSERT_TRUE(mManager.IsResourceLoaded(sharedID)) << "the released object was destroyed under the importer";
    TResource* kept = bank->GetResource(sharedID, ResourceLoadNoReference);
    EXPECT_EQ(AsNote(user)->mUsed, kept);
    EXPECT_EQ(kept->GetRefCount(), 1u) << "only the importer's user holds it";
    EXPECT_EQ(AsNote(kept)->mText, "shared text");
    mManager.ReleaseResource(user); // releases the shared one as well
    EXPECT_FALSE(mManager.IsResourceLoaded(sharedID));
}
