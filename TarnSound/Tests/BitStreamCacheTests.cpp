// The bit-stream cache: sizing, slot lookup and recycling, asynchronous block
// reads through a reader of the test's own, and the ways a read is refused
// or fails.
#include <gtest/gtest.h>

#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include "TarnBase/General/Memory.h"
#include "TestSupport/ScratchDir.h"
#include "TarnSound/SubBand/BitStreamCache.h"
#include "TarnSound/SubBand/WaveLocator.h"

namespace {

typedef TBitStreamCacheEntry TEntry;

// The clock the cache reads through SetTimeSource. It moves only when a test moves it, so slot
// ages and read times come out as exact numbers.
uint32_t gTestNow = 0;
uint32_t TestNow() { return gTestNow; }

// The first term alone repeats every 256 bytes; the i / 251 term breaks that, so data read from a
// wrong offset shows up. Byte 0 is 0, for example, while byte 256 is 1.
std::string Pattern(int size) {
    std::string bytes(size_t(size), '\0');
    for (int i = 0; i < size; ++i) bytes[size_t(i)] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class TTestLocator : public TWaveLocator {
public:
    // Adding a wave again overwrites its location. A std::map keeps its nodes in place, so
    // pointers from FindWave stay valid while other waves are added.
    void Add(uint32_t wave, const std::string& file, uint32_t position, uint32_t size) {
        mWaves[wave] = TLocation{TName(file.c_str()), position, size};
    }
    const TLocation* FindWave(uint32_t wave) override {
        auto found = mWaves.find(wave);
        return found == mWaves.end() ? nullptr : &found->second;
    }

private:
    std::map<uint32_t, TLocation> mWaves;
};

// Signals once; a callback that waits on it holds the reader's worker.
class TLatch {
public:
    void Open() {
        // The flag changes under the lock, so a waiter either sees it set or is already asleep
        // when the notification comes. It is never cleared: a latch serves once.
        std::lock_guard<std::mutex> guard(mLock);
        mOpen = true;
        mChanged.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> guard(mLock);
        // The predicate covers both a wake-up without cause and an Open that came before the Wait.
        mChanged.wait(guard, [&] { return mOpen; });
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mOpen = false;
};

class TLatchCallback : public TAsyncCallback {
public:
    // Reports its arrival before it blocks; the other way round, a test waiting on mReached would
    // never get to open mRelease.
    void OnCompletion(TAsyncRequest*, bool) override {
        mReached.Open();
        if (mHold) mRelease.Wait();
    }
    bool mHold = false;
    TLatch mReached;
    TLatch mRelease;
};

constexpr uint32_t kWave = 0x1234;
constexpr uint32_t kWavePosition = 100;
constexpr uint32_t kWaveSize = 20000;
// The wave follows 100 leading bytes and ends exactly where the file ends.
constexpr int kFileSize = 100 + 20000;

// Gives each test an allocated cache of 8 empty slots, a locator that knows one wave, and a clock
// standing at 1000. The locator, time source, statistics and memory status are shared by all
// caches, so SetUp replaces or resets them and TearDown puts back the locator and memory status.
class BitStreamCache : public testing::Test {
protected:
    void SetUp() override {
        mFile = Pattern(kFileSize);
        mDir.WriteFile("archive.bin", mFile);
        mLocator.Add(kWave, mDir / "archive.bin", kWavePosition, kWaveSize);
        mPreviousLocator = TBitStreamCache::SetWaveLocator(&mLocator);
        TBitStreamCache::SetTimeSource(&TestNow);
        gTestNow = 1000;
        TBitStreamCache::GetStatistics().Reset();
        mSavedMemory = TMemory::m_Status;
        TMemory::m_Status.dwTotalPhys = 128u << 20; // one unit
        mCache.SetReader(&mReader);
        // Has to follow the memory status above, which fixes the unit count: one unit of 8 slots,
        // with a maximum of 8, gives 8 slots on every machine.
        mCache.SetCapacity(8, 8);
        ASSERT_TRUE(mCache.Allocate());
    }
    void TearDown() override {
        // The cache goes first, while the clock and locator it was set up with are still in place.
        mCache.Destroy();
        TMemory::m_Status = mSavedMemory;
        TBitStreamCache::SetTimeSource(nullptr);
        TBitStreamCache::SetWaveLocator(mPreviousLocator);
        for (TAsyncRequest* request : mOwnRequests) request->Release();
    }

    // Reads done on the worker come back in queue order; a read queued
    // behind the slot's, with a higher priority number, ends after it.
    void WaitForReads() {
        // A fresh marker for each call, because a latch that has opened stays open. The list never
        // moves its elements, so the pointer given to the request stays good as more are added.
        TLatchCallback& marker = mMarkers.emplace_back();
        Submit(&marker, 255);
        marker.mReached.Wait();
    }
    // Queues a small read whose data nobody looks at; only the callback matters. The request is
    // kept in mOwnRequests and released in TearDown.
    TAsyncRequest* Submit(TLatchCallback* callback, unsigned char priority) {
        TAsyncRequest* request = mReader.NewRequest();
        mOwnRequests.push_back(request);
        request->SetCallbackOnCompletion(callback);
        std::string path = mDir / "archive.bin";
        EXPECT_EQ(request->Initialise(TAsyncRequest::TName(path.c_str()), 0, 4, TAsyncRequest::ReadModeThread, priority)
                      .GetCode(),
                  0);
        EXPECT_EQ(request->Submit().GetCode(), 0);
        return request;
    }
    // Holds the worker inside a callback until the returned latch opens.
    TLatchCallback* OccupyWorker() {
        // Set before the submit, since the worker may enter the callback at once.
        mBlocker.mHold = true;
        Submit(&mBlocker, 0);
        // From here on the worker is blocked, so reads queued next stay queued. A test must open
        // mRelease before it calls WaitForReads, or both sides wait for ever.
        mBlocker.mReached.Wait();
        return &mBlocker;
    }
    std::string SlotBytes(const TEntry* slot, int count) {
        // The explicit length keeps zero bytes, which would end a plain C string.
        return std::string((const char*)slot->GetData(), size_t(count));
    }

    TScratchDir mDir;
    std::string mFile;
    TTestLocator mLocator;
    TWaveLocator* mPreviousLocator = nullptr;
    MEMORYSTATUS mSavedMemory{};
    // Callbacks outlive the reader's worker, which may still be leaving one.
    TLatchCallback mBlocker;
    std::list<TLatchCallback> mMarkers;
    TAsyncFileIO mReader; // outlives the cache, whose slots hold its requests
    TBitStreamCache mCache;
    std::vector<TAsyncRequest*> mOwnRequests;
};

} // namespace

// Memory counts in units of 128 MB, never fewer than one. Slots are units times the count per
// unit, held to the maximum, and both figures end on a multiple of four: 5 per unit with a maximum
// of 7 gives 8 and 8. Negative figures count as 0.
TEST(BitStreamCacheCapacity, GrowsWithMemoryUpToTheMaximumInStepsOfFour) {
    MEMORYSTATUS saved = TMemory::m_Status;
    struct TCase {
        uint32_t megabytes;
        int perUnit, maximum;
        int units, slots, maximumSlots;
    } cases[] = {
        {512, 256, 512, 4, 512, 512},                            // 32 primary streams: min(4 x 256, 512)
        {64, 256, 512, 1, 256, 512},                             // less than one unit counts as one
        {128, 5, 7, 1, 8, 8},         {384, 5, 100, 3, 16, 100}, // 3 x 5 = 15, rounded up
        {128, 0, 16, 1, 0, 16},       {128, -4, -4, 1, 0, 0},
    };
    for (const TCase& c : cases) {
        TMemory::m_Status.dwTotalPhys = c.megabytes << 20;
        TBitStreamCache cache;
        cache.SetCapacity(c.perUnit, c.maximum);
        EXPECT_EQ(cache.GetMemoryUnits(), c.units) << c.megabytes;
        EXPECT_EQ(cache.GetSlotCount(), c.slots) << c.megabytes << " " << c.perUnit;
        EXPECT_EQ(cache.GetMaximumSlots(), c.maximumSlots) << c.megabytes << " " << c.perUnit;
        // Sized but not allocated: nothing to find.
        EXPECT_EQ(cache.Find(0, 0), nullptr);
        EXPECT_EQ(cache.FindLeastRecent(), nullptr);
        EXPECT_EQ(cache.GetSlot(0), nullptr);
    }
    TMemory::m_Status = saved;
}

TEST_F(BitStreamCache, AllocatesEmptyAlignedSlotsAndFreesThemAgain) {
    ASSERT_EQ(mCache.GetSlotCount(), 8);
    for (int i = 0; i < 8; ++i) {
        TEntry* slot = mCache.GetSlot(i);
        EXPECT_EQ(slot->GetState(), TEntry::StateEmpty);
        EXPECT_FALSE(slot->IsPending());
        EXPECT_EQ(slot->GetUseCount(), 0);
        EXPECT_EQ(slot->GetData(), mCache.GetSlot(0)->GetData() + i * 8192);
    }
    // Slots lie 8192 bytes apart, a multiple of 16, so checking the first one proves the alignment
    // of them all.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mCache.GetSlot(0)->GetData()) % 16, 0u);
    mCache.Destroy();
    EXPECT_FALSE(mCache.IsAllocated());
    mCache.Destroy(); // twice is harmless
    ASSERT_TRUE(mCache.Allocate());
    EXPECT_EQ(mCache.GetSlotCount(), 8);

    mCache.SetCapacity(4, 4); // resizing lets the old slots go
    EXPECT_FALSE(mCache.IsAllocated());
    ASSERT_TRUE(mCache.Allocate());
    EXPECT_EQ(mCache.GetSlot(3)->GetData(), mCache.GetSlot(0)->GetData() + 3 * 8192);
    EXPECT_EQ(mCache.GetSlot(4), nullptr);
}

TEST_F(BitStreamCache, ReadsABlockIntoTheSlotAndFindsIt) {
    TEntry* slot = mCache.FindLeastRecent();
    ASSERT_NE(slot, nullptr);
    // Request is given the wave but no block number, so the tag is what lets Find match this slot
    // later.
    slot->Tag(kWave, 3);
    ASSERT_TRUE(mCache.Request(slot, kWave, 32 + 5000, 700));
    WaitForReads();

    EXPECT_EQ(slot->GetState(), TEntry::StateReady);
    EXPECT_FALSE(slot->IsPending());
    // The offset counts from the wave's position: 100 + 32 + 5000 puts the first byte at 5132 in
    // the file.
    EXPECT_EQ(SlotBytes(slot, 700), mFile.substr(kWavePosition + 32 + 5000, 700));
    EXPECT_EQ(slot->GetData()[700], 0) << "the rest of the slot is cleared";

    EXPECT_EQ(mCache.Find(kWave, 3), slot);
    EXPECT_EQ(mCache.Find(kWave, 4), nullptr);
    // Only the two Find calls count here, one of them a hit; the read itself adds nothing to these
    // figures.
    EXPECT_EQ(mCache.GetRequests(), 2);
    EXPECT_EQ(mCache.GetHits(), 1);

    TBitStreamCacheStatistics& statistics = TBitStreamCache::GetStatistics();
    EXPECT_EQ(statistics.mBytesRequested.load(), 700u);
    EXPECT_EQ(statistics.mReadsSubmitted.load(), 1u);
    EXPECT_EQ(statistics.mLargestRequest.load(), 700u);
}

TEST_F(BitStreamCache, AWholeSlotReadNearTheEndOfTheWaveStopsAtTheEnd) {
    // Streams read block 0 a whole slot long; this wave is shorter than that.
    mLocator.Add(7, mDir / "archive.bin", kWavePosition + kWaveSize - 1000, 1000);
    TEntry* slot = mCache.FindLeastRecent();
    slot->Tag(7, 0);
    // The record is 1000 bytes long and the read starts at 32, so 968 of the 8192 bytes asked for
    // remain. The other 7224 must read as zero.
    ASSERT_TRUE(mCache.Request(slot, 7, 32, 8192));
    WaitForReads();
    ASSERT_EQ(slot->GetState(), TEntry::StateReady);
    EXPECT_EQ(SlotBytes(slot, 968), mFile.substr(kFileSize - 968));
    EXPECT_EQ(SlotBytes(slot, 8192).substr(968), std::string(8192 - 968, '\0'));
    // The statistics count the shortened read, not the size asked for.
    EXPECT_EQ(TBitStreamCache::GetStatistics().mBytesRequested.load(), 968u);
}

TEST_F(BitStreamCache, ABlockBeingReadIsFoundButNeverRecycled) {
    TLatchCallback* worker = OccupyWorker();
    TEntry* slot = mCache.FindLeastRecent();
    slot->Tag(kWave, 1);
    ASSERT_TRUE(mCache.Request(slot, kWave, 0, 100));

    EXPECT_EQ(mCache.Find(kWave, 1), slot);
    EXPECT_EQ(slot->GetState(), TEntry::StateReading);
    EXPECT_TRUE(slot->IsPending());
    // The first seven calls use up slots 1 to 7, still at time 0. After that every slot is stamped
    // 1000 and slot 0, the one being read, would win the tie by index if it were eligible.
    for (int i = 0; i < 20; ++i) EXPECT_NE(mCache.FindLeastRecent(), slot);
    EXPECT_FALSE(mCache.Request(slot, kWave, 0, 100)) << "its request still belongs to the reader";
    EXPECT_EQ(mCache.GetLastRefusal().mReason, TBitStreamCache::RefusalBadSlot);
    // Unlike the other refusals, this one must not mark the slot failed, because the read under
    // way will still deliver into it.
    EXPECT_EQ(slot->GetState(), TEntry::StateReading);

    // The clock moves while the read is still queued, so the 40 shows that the measured time
    // includes the wait in the queue.
    gTestNow += 40;
    worker->mRelease.Open();
    WaitForReads();
    EXPECT_EQ(slot->GetState(), TEntry::StateReady);
    EXPECT_EQ(TBitStreamCache::GetStatistics().mLongestRead.load(), 40u);
}

TEST_F(BitStreamCache, LeastRecentTakesTheOldestIdleSlotLowestIndexFirst) {
    // All slots start at time 0: they come out in index order.
    for (int i = 0; i < 8; ++i) {
        ++gTestNow;
        EXPECT_EQ(mCache.FindLeastRecent(), mCache.GetSlot(i)) << i;
    }
    // The loop stamped the slots 1001 to 1008, and each call stamps the slot it returns.
    EXPECT_EQ(mCache.FindLeastRecent(), mCache.GetSlot(0)) << "stamped longest ago";

    // Equal times: the lower index wins.
    for (int i = 0; i < 8; ++i) mCache.FindLeastRecent();
    // The clock stood still during those eight calls, which brought every slot to 1008. Advancing
    // it now changes no stamp, so only the index can decide.
    gTestNow += 10;
    EXPECT_EQ(mCache.FindLeastRecent(), mCache.GetSlot(0));
}

TEST_F(BitStreamCache, ASlotInUseIsRecycledOnlyWhenEveryUserLetGo) {
    TEntry* shared = mCache.GetSlot(0);
    mCache.AddUser(shared);
    mCache.AddUser(shared);
    gTestNow += 100; // every other slot is older now
    // Sixteen calls go round the seven other slots more than twice, so age alone would have
    // brought up the shared slot.
    for (int round = 0; round < 16; ++round) EXPECT_NE(mCache.FindLeastRecent(), shared);

    mCache.RemoveUser(shared);
    gTestNow += 100;
    for (int round = 0; round < 16; ++round) EXPECT_NE(mCache.FindLeastRecent(), shared);

    mCache.RemoveUser(shared);
    mCache.RemoveUser(shared); // never below 0
    EXPECT_EQ(shared->GetUseCount(), 0);
    // The other slots were all stamped 1200 in the last loop, and even a tie would go to index 0.
    EXPECT_EQ(mCache.FindLeastRecent(), shared);

    for (int i = 0; i < 8; ++i) mCache.AddUser(mCache.GetSlot(i));
    EXPECT_EQ(mCache.FindLeastRecent(), nullptr) << "every slot in use";
}

TEST_F(BitStreamCache, BadRequestsAreRefusedAndFailTheSlot) {
    // 0xFFFFF000 + 0x1000 is exactly 4 GB, one past the largest 32-bit position. Size 0 means not
    // known, so the wave's own end cannot be what refuses this read.
    mLocator.Add(9, mDir / "archive.bin", 0xFFFFF000u, 0);
    struct TCase {
        uint32_t wave;
        int offset, size;
        TBitStreamCache::TRefusal reason;
    } cases[] = {
        {0x999, 0, 100, TBitStreamCache::RefusalUnknownWave},
        {kWave, -1, 100, TBitStreamCache::RefusalBadRange},
        {kWave, 0, 0, TBitStreamCache::RefusalBadRange},
        {kWave, 0, 8193, TBitStreamCache::RefusalBadRange}, // more than a slot holds
        {kWave, int(kWaveSize), 10, TBitStreamCache::RefusalPastEnd},
        {kWave, int(kWaveSize) + 5000, 10, TBitStreamCache::RefusalPastEnd},
        {9, 0x1000, 10, TBitStreamCache::RefusalPastEnd}, // beyond 4 GB
    };
    uint32_t refused = 0;
    for (const TCase& c : cases) {
        TEntry* slot = mCache.FindLeastRecent();
        slot->Tag(c.wave, 0);
        EXPECT_FALSE(mCache.Request(slot, c.wave, c.offset, c.size)) << c.offset << " " << c.size;
        EXPECT_EQ(slot->GetState(), TEntry::StateFailed) << c.offset;
        EXPECT_FALSE(slot->IsPending());
        EXPECT_EQ(mCache.GetLastRefusal().mReason, c.reason) << c.offset << " " << c.size;
        EXPECT_EQ(mCache.GetLastRefusal().mWaveID, c.wave);
        // Each case adds one refusal, and the check after the loop shows that none of them reached
        // the reader.
        EXPECT_EQ(TBitStreamCache::GetStatistics().mReadsRefused.load(), ++refused);
    }
    EXPECT_EQ(TBitStreamCache::GetStatistics().mReadsSubmitted.load(), 0u);

    // A failed slot is found as failed, and recycled like any idle slot.
    EXPECT_EQ(mCache.Find(0x999, 0)->GetState(), TEntry::StateFailed);
    TEntry* slot = mCache.FindLeastRecent();
    slot->Tag(kWave, 0);
    ASSERT_TRUE(mCache.Request(slot, kWave, 0, 16));
    WaitForReads();
    EXPECT_EQ(slot->GetState(), TEntry::StateReady);

    TBitStreamCache::SetWaveLocator(nullptr);
    EXPECT_FALSE(mCache.Request(mCache.FindLeastRecent(), kWave, 0, 16)) << "no locator";
    TBitStreamCache other;
    EXPECT_FALSE(other.Request(mCache.GetSlot(0), kWave, 0, 16)) << "a slot of another cache";
    EXPECT_FALSE(mCache.Request(nullptr, kWave, 0, 16));
    // The refusal is that of the null slot; the call on the other cache left its own record there.
    EXPECT_EQ(mCache.GetLastRefusal().mReason, TBitStreamCache::RefusalBadSlot);
}

TEST_F(BitStreamCache, AReadErrorFailsTheSlot) {
    mLocator.Add(5, mDir / "missing.bin", 0, 0);
    TEntry* slot = mCache.FindLeastRecent();
    slot->Tag(5, 0);
    // The locator knows this wave, so the missing file only comes to light in the reader. It
    // therefore counts as a failed read, and the slot's state tells the outcome.
    mCache.Request(slot, 5, 0, 100);
    WaitForReads();
    EXPECT_EQ(slot->GetState(), TEntry::StateFailed);
    EXPECT_FALSE(slot->IsPending());
    EXPECT_EQ(TBitStreamCache::GetStatistics().mReadsFailed.load(), 1u);

    // Read on this thread once the reader's worker is gone: the same outcome.
    mReader.Terminate();
    slot = mCache.FindLeastRecent();
    slot->Tag(5, 1);
    mCache.Request(slot, 5, 0, 100);
    EXPECT_EQ(slot->GetState(), TEntry::StateFailed);
    EXPECT_FALSE(slot->IsPending()) << "a slot left pending would never be recycled";
}

TEST_F(BitStreamCache, DestroyGivesUpOnAStuckReadWithoutFreeingItsMemory) {
    // With the worker held, the read below can't start, which is what makes Destroy run into its
    // time limit.
    TLatchCallback* worker = OccupyWorker();
    TEntry* slot = mCache.FindLeastRecent();
    slot->Tag(kWave, 0);
    ASSERT_TRUE(mCache.Request(slot, kWave, 0, 100));

    mCache.Destroy(); // waits out its second, then abandons the queued read
    EXPECT_FALSE(mCache.IsAllocated());
    EXPECT_EQ(TBitStreamCache::GetStatistics().mReadsAbandoned.load(), 1u);

    worker->mRelease.Open();
    WaitForReads(); // the abandoned read was cancelled; nothing touches freed memory
    // The old pointer may still be followed because Destroy left an abandoned slot's memory in
    // place. The flag stays set since the cancelled read never completed into the slot.
    EXPECT_TRUE(slot->IsPending());
}
