#pragma once
// TBitStreamCache: a fixed pool of equal slots, each holding one block of one
// sub-band wave, filled by asynchronous reads through TarnBase's TAsyncFileIO.
// Streams look a block up by (wave ID, block index), hold the slot while they
// decode from it and request the next block ahead; the least recently used
// idle slot is recycled.
//
// No lock is taken. The sound thread finds, takes and requests slots; the
// file reader's thread completes reads (state, pending, the read-time
// statistic); the game thread allocates, destroys and reads diagnostics. A
// slot is recycled only when it is neither pending nor used, and the reader's
// thread publishes the data with the state byte that the sound thread reads
// before it touches the data.
#include <atomic>

#include "TarnBase/General/Strings/StringInt.h"
#include <cstdint>

#include "TarnBase/Files/AsyncFileIO.h"

class TWaveLocator;
class TBitStreamCacheEntry;

// Tells one slot that its read ended.
class TBitStreamCacheCallback : public TAsyncCallback {
public:
    void OnCompletion(TAsyncRequest* request, bool success) override;

    TBitStreamCacheEntry* mSlot = nullptr;
};

class TBitStreamCacheEntry {
public:
    enum TState : uint8_t {
        StateEmpty = 0,
        StateReading = 1,
        StateReady = 3,
        StateFailed = 4,
    };

    TState GetState() const { return TState(mState.load(std::memory_order_acquire)); }
    bool IsPending() const { return mPending.load(std::memory_order_acquire) != 0; }
    uint32_t GetTime() const { return mTime.load(std::memory_order_relaxed); }
    uint32_t GetWaveID() const { return mWaveID; }
    uint32_t GetBlockIndex() const { return mBlockIndex; }
    int GetUseCount() const { return mUseCount.load(std::memory_order_relaxed); }
    // The slot's bytes; read them only once the state is ready.
    const unsigned char* GetData() const { return mData; }

    // Names the block the slot is about to hold (the sound thread, on a slot
    // that FindLeastRecent handed out).
    void Tag(uint32_t waveID, uint32_t blockIndex) {
        mWaveID = waveID;
        mBlockIndex = blockIndex;
    }

    // The file reader's thread, when the slot's read ends.
    void OnReadComplete(TAsyncRequest* request, bool succeeded);

private:
    friend class TBitStreamCache;

    std::atomic<uint8_t> mState{StateEmpty};
    std::atomic<uint8_t> mPending{0};
    std::atomic<uint32_t> mTime{0};
    uint32_t mWaveID = 0;
    uint32_t mBlockIndex = 0;
    unsigned char* mData = nullptr;
    // 16 bits: every primary stream may hold the same block at once.
    std::atomic<uint16_t> mUseCount{0};
    TAsyncRequest* mRequest = nullptr;
    TBitStreamCacheCallback mCallback;
};

// Counted for the whole library.
struct TBitStreamCacheStatistics {
    std::atomic<uint64_t> mBytesRequested{0};
    std::atomic<uint64_t> mReadsSubmitted{0};
    std::atomic<uint32_t> mReadsRefused{0};
    std::atomic<uint32_t> mReadsFailed{0};    // reads that ended in an error
    std::atomic<uint32_t> mReadsAbandoned{0}; // still in flight when their cache was destroyed
    std::atomic<uint32_t> mLargestRequest{0};
    std::atomic<uint32_t> mLongestRead{0}; // milliseconds
    std::atomic<uint32_t> mBytesThisSecond{0};
    std::atomic<uint32_t> mBytesLastSecond{0};
    std::atomic<uint32_t> mLargestSecond{0};
    std::atomic<uint32_t> mSecondStart{0};

    void Reset();
};

class TBitStreamCache {
public:
    typedef TBitStreamCacheEntry TEntry;
    typedef uint32_t (*TTimeSource)();

    static constexpr int kSlotSize = 8192;
    // Destroy waits this long for reads in flight.
    static constexpr uint32_t kDestroyWaitMilliseconds = 1000;

    // Why Request turned a read down.
    enum TRefusal : uint8_t {
        RefusalNone = 0,
        RefusalBadSlot,     // no slot, a slot of another cache, or one whose read is in flight
        RefusalUnknownWave, // the locator knows no file for the wave
        RefusalBadRange,    // negative offset, or a size of 0 or more than a slot holds
        RefusalPastEnd,     // the block starts at or beyond the end of the wave
        RefusalNotAccepted, // the file reader would not take the read
    };
    struct TRefusalReport {
        TRefusal mReason = RefusalNone;
        uint32_t mWaveID = 0;
        int mOffset = 0;
        int mSize = 0;
    };

    TBitStreamCache();
    ~TBitStreamCache() { Destroy(); }
    TBitStreamCache(const TBitStreamCache&) = delete;
    TBitStreamCache& operator=(const TBitStreamCache&) = delete;

    // Slots = machine memory in 128 MB units x slotsPerUnit, the maximum and
    // both rounded up to a multiple of 4, whichever is smaller. Frees any
    // slots allocated before.
    void SetCapacity(int slotsPerUnit, int maximumSlots);
    // Creates the slots, one reusable read request each, and the data buffer.
    // False (and nothing allocated) when memory or requests can't be had.
    bool Allocate();
    // Waits up to kDestroyWaitMilliseconds for reads in flight, then frees
    // everything. Slots whose read is still in flight after that are left
    // allocated (their reads cancelled where not begun) rather than freed
    // under a read that may still write into them.
    void Destroy();

    // Every call counts a request, a found slot a hit; any state is returned.
    TEntry* Find(uint32_t waveID, uint32_t blockIndex);
    // The idle slot (no users, no read in flight) with the smallest time,
    // lowest index first, stamped with the current time; null when none.
    TEntry* FindLeastRecent();
    // Starts reading size bytes at offset into the wave into the slot. False
    // when the read can't be started; the slot is then failed (unless it was
    // refused for being busy, which leaves it alone) and the reason kept.
    bool Request(TEntry* slot, uint32_t waveID, int offset, int size);
    // A stream takes the slot (use count + 1, time stamped) and lets go of it
    // again (never below 0).
    void AddUser(TEntry* slot);
    void RemoveUser(TEntry* slot);

    int GetSlotCount() const { return mSlotCount; }
    int GetSlotSize() const { return mSlotSize; }
    int GetMaximumSlots() const { return mMaximumSlots; }
    int GetMemoryUnits() const { return mMemoryUnits; }
    bool IsAllocated() const { return mSlots != nullptr; }
    // Null outside the allocated slots.
    TEntry* GetSlot(int index);
    // One character a slot from first to the smaller of end and the slot
    // count: P reading, 1-9 and A-F users (* for 16 or more), L pending,
    // X ever stamped, else a dot. Returns the characters written.
    static int DumpMap(TBitStreamCache& cache, char* text, int first, int end);
    // Appends the map in lines of 64 slots and the request statistics.
    static void Dump(TBitStreamCache& cache, TString* text);
    int GetRequests() const { return mRequests.load(std::memory_order_relaxed); }
    int GetHits() const { return mHits.load(std::memory_order_relaxed); }
    const TRefusalReport& GetLastRefusal() const { return mLastRefusal; }

    // The locator every cache asks for wave positions (not owned); returns the
    // previous one. Without one every read is refused.
    static TWaveLocator* SetWaveLocator(TWaveLocator* locator);
    static TBitStreamCacheStatistics& GetStatistics();
    // Slot times come from GetFastTimeStamp; tests may put a clock of their
    // own in (null restores it).
    static void SetTimeSource(TTimeSource source);
    static uint32_t Now();
    // Reads go through the TAsyncFileIO singleton unless another reader is
    // given before Allocate.
    void SetReader(TAsyncFileIO* reader) { mReader = reader; }

private:
    int AllocatedSlots() const { return mSlots ? mSlotCount : 0; }
    bool OwnsSlot(const TEntry* slot) const;
    bool AnyPending() const;
    bool Refuse(TEntry* slot, TRefusal reason, uint32_t waveID, int offset, int size);
    static void CountRequestedBytes(uint32_t size);
    void FreeSlots(bool abandon);

    int mSlotCount = 0;
    int mSlotSize = kSlotSize;
    int mMaximumSlots = 0;
    TEntry* mSlots = nullptr;
    unsigned char* mBuffer = nullptr;
    std::atomic<int> mRequests{0};
    std::atomic<int> mHits{0};
    int mMemoryUnits = 1;
    TRefusalReport mLastRefusal;
    TAsyncFileIO* mReader = nullptr;
};
