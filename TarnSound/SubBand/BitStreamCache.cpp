/*
 * Runs the life of a pool of wave block slots. SetCapacity fixes the slot count and Allocate
 * builds the slots, their requests and one shared data buffer. A caller that misses in Find takes
 * a slot from FindLeastRecent, tags it and passes it to Request, which checks the range and
 * submits the read. OnReadComplete then publishes the result through the slot's state and pending
 * flag, which also decide when a slot may be recycled or freed.
 */
#include "TarnSound/SubBand/BitStreamCache.h"

#include <cstring>

#include "Platform/Win32/windows.h"
#include "TarnBase/General/Memory.h"
#include "TarnSound/SubBand/AlignedAlloc.h"
#include "TarnSound/SubBand/SoundLibrary.h"
#include "TarnSound/SubBand/WaveLocator.h"

namespace {

std::atomic<TWaveLocator*> gLocator{nullptr};
std::atomic<TBitStreamCache::TTimeSource> gTimeSource{nullptr};

// 5 becomes (5 + 3) & ~3 = 8, while 8 stays 8; zero and negative values give 0.
int RoundUpTo4(int value) { return value <= 0 ? 0 : (value + 3) & ~3; }

// Slots and buffers of caches destroyed while reads were still in flight.
// They stay allocated (and reachable) for the life of the process, so that a
// read ending late writes into memory that still exists.
struct TAbandonedMemory {
    TBitStreamCacheEntry* slots;
    unsigned char* buffer;
    TAbandonedMemory* next;
};
std::atomic<TAbandonedMemory*> gAbandoned{nullptr};

void KeepAbandoned(TBitStreamCacheEntry* slots, unsigned char* buffer) {
    auto* record = new TAbandonedMemory{slots, buffer, gAbandoned.load()};
    // A failed exchange writes the current head into record->next, so the retry links to the
    // newest record and none is lost.
    while (!gAbandoned.compare_exchange_weak(record->next, record)) {}
}

// Lock-free maximum: a failed exchange reloads current, and the loop ends as soon as the stored
// value is at least the candidate.
void RaiseTo(std::atomic<uint32_t>& value, uint32_t candidate) {
    uint32_t current = value.load(std::memory_order_relaxed);
    while (candidate > current && !value.compare_exchange_weak(current, candidate, std::memory_order_relaxed)) {}
}

} // namespace

// ------------------------------------------------------------------ slots

void TBitStreamCacheCallback::OnCompletion(TAsyncRequest* request, bool success) {
    if (mSlot) mSlot->OnReadComplete(request, success);
}

void TBitStreamCacheEntry::OnReadComplete(TAsyncRequest*, bool succeeded) {
    // A slot that is no longer pending has already been settled, for instance by Request after a
    // failed Submit, so its state is left as it is.
    if (!mPending.load(std::memory_order_acquire)) return;
    if (!succeeded) TBitStreamCache::GetStatistics().mReadsFailed.fetch_add(1, std::memory_order_relaxed);
    // The release store makes the data visible to a thread that sees the ready state through
    // GetState. Pending is cleared last because that is what lets the slot be reused; the other
    // way round, this store could overwrite the state of a new request.
    mState.store(succeeded ? StateReady : StateFailed, std::memory_order_release);
    // Measured from the slot's latest stamp, made by Request or by a later AddUser.
    RaiseTo(TBitStreamCache::GetStatistics().mLongestRead, TBitStreamCache::Now() - GetTime());
    mPending.store(0, std::memory_order_release);
}

// ------------------------------------------------------------- statistics

void TBitStreamCacheStatistics::Reset() {
    // Two loops, because a braced list needs a single element type and these two counters are 64
    // bits wide, the others 32.
    for (auto* value : {&mBytesRequested, &mReadsSubmitted}) value->store(0);
    for (auto* value : {&mReadsRefused, &mReadsFailed, &mReadsAbandoned, &mLargestRequest, &mLongestRead,
                        &mBytesThisSecond, &mBytesLastSecond, &mLargestSecond})
        value->store(0);
    mSecondStart.store(TBitStreamCache::Now());
}

TBitStreamCacheStatistics& TBitStreamCache::GetStatistics() {
    static TBitStreamCacheStatistics statistics;
    return statistics;
}

void TBitStreamCache::CountRequestedBytes(uint32_t size) {
    TBitStreamCacheStatistics& statistics = GetStatistics();
    statistics.mBytesRequested.fetch_add(size, std::memory_order_relaxed);
    statistics.mReadsSubmitted.fetch_add(1, std::memory_order_relaxed);
    RaiseTo(statistics.mLargestRequest, size);
    statistics.mBytesThisSecond.fetch_add(size, std::memory_order_relaxed);
    uint32_t now = Now();
    // The unsigned difference stays right when the clock wraps. The interval is closed only by a
    // request, so it can run longer than 1000: requests at 0, 400 and 1200 are all counted in the
    // one that began at 0.
    if (now - statistics.mSecondStart.load(std::memory_order_relaxed) >= 1000) {
        uint32_t second = statistics.mBytesThisSecond.exchange(0, std::memory_order_relaxed);
        statistics.mBytesLastSecond.store(second, std::memory_order_relaxed);
        RaiseTo(statistics.mLargestSecond, second);
        statistics.mSecondStart.store(now, std::memory_order_relaxed);
    }
}

// ------------------------------------------------------------------ cache

TBitStreamCache::TBitStreamCache() {
    // Shifting by 27 divides by 128 MB, so 8 GB gives 64 units; the result is kept between 1 and
    // 65536.
    uint64_t units = TMemory::GetTotalPhysicalMemory() >> 27;
    mMemoryUnits = units < 1 ? 1 : units > 0x10000 ? 0x10000 : int(units);
}

TWaveLocator* TBitStreamCache::SetWaveLocator(TWaveLocator* locator) { return gLocator.exchange(locator); }

void TBitStreamCache::SetTimeSource(TTimeSource source) { gTimeSource.store(source); }

uint32_t TBitStreamCache::Now() {
    TTimeSource source = gTimeSource.load(std::memory_order_relaxed);
    return source ? source() : GetFastTimeStamp();
}

void TBitStreamCache::SetCapacity(int slotsPerUnit, int maximumSlots) {
    Destroy(); // a new capacity takes effect at the next Allocate
    // The product is formed in 64 bits and capped before the cast, so neither the cast nor the
    // rounding can overflow. With 64 units, 3 slots per unit and a maximum of 130, 192 slots are
    // wanted, the maximum rounds to 132, and 132 is used.
    int64_t wanted = int64_t(mMemoryUnits) * (slotsPerUnit > 0 ? slotsPerUnit : 0);
    int maximum = RoundUpTo4(maximumSlots > 0x10000000 ? 0x10000000 : maximumSlots);
    int slots = RoundUpTo4(int(wanted > 0x10000000 ? 0x10000000 : wanted));
    mMaximumSlots = maximum;
    mSlotCount = slots < maximum ? slots : maximum;
}

bool TBitStreamCache::Allocate() {
    Destroy();
    // A capacity of zero is a success without slots: IsAllocated stays false and lookups find
    // nothing.
    if (mSlotCount <= 0) return true;
    uint64_t bytes = uint64_t(mSlotCount) * uint64_t(mSlotSize) + 4;
    // AllocAligned16 takes a 32-bit size, so a larger pool is turned down before any slot is made.
    if (bytes > 0xFFFFFFF0u) return false;
    if (!mReader) mReader = &GetAsyncFileIO();

    mSlots = NewAlignedArray<TEntry>(mSlotCount);
    if (!mSlots) return false;
    for (int i = 0; i < mSlotCount; ++i) {
        TEntry& slot = mSlots[i];
        // The callback points back into the array, so slots must keep their address until
        // FreeSlots has detached the handlers.
        slot.mCallback.mSlot = &slot;
        slot.mRequest = mReader->NewRequest();
        if (!slot.mRequest) {
            // FreeSlots skips slots that have no request yet and accepts the missing data buffer,
            // so a half-built pool can be released this way.
            FreeSlots(false);
            return false;
        }
        slot.mRequest->AddRef();
        slot.mRequest->SetCallbackOnCompletion(&slot.mCallback);
    }
    mBuffer = static_cast<unsigned char*>(AllocAligned16(uint32_t(bytes)));
    if (!mBuffer) {
        FreeSlots(false);
        return false;
    }
    std::memset(mBuffer, 0, size_t(bytes));
    // Slots share one buffer in equal strides: slot 3 starts at byte 3 * 8192 = 24576.
    for (int i = 0; i < mSlotCount; ++i) mSlots[i].mData = mBuffer + size_t(i) * size_t(mSlotSize);
    return true;
}

bool TBitStreamCache::AnyPending() const {
    for (int i = 0; i < AllocatedSlots(); ++i)
        if (mSlots[i].IsPending()) return true;
    return false;
}

void TBitStreamCache::Destroy() {
    // Without slots there is nothing to do, which lets SetCapacity, Allocate and the destructor
    // call this freely.
    if (!mSlots) return;
    // A wall-clock wait, whatever clock the slots are stamped with.
    uint32_t start = GetFastTimeStamp();
    while (AnyPending() && GetFastTimeStamp() - start < kDestroyWaitMilliseconds) Sleep(0);
    // Pending is checked again here, since the wait may have ended by time running out rather than
    // by the reads finishing.
    FreeSlots(AnyPending());
}

void TBitStreamCache::FreeSlots(bool abandon) {
    for (int i = 0; i < AllocatedSlots(); ++i) {
        TEntry& slot = mSlots[i];
        if (!slot.mRequest) continue;
        if (abandon && slot.IsPending()) {
            // Keeps its handler: the slot outlives the read. A read that has
            // not begun is skipped by the reader.
            slot.mRequest->Cancel();
            GetStatistics().mReadsAbandoned.fetch_add(1, std::memory_order_relaxed);
        } else {
            // The handler lives inside the slot, so it must be detached before the array is
            // deleted.
            slot.mRequest->SetCallbackOnCompletion(nullptr);
        }
        slot.mRequest->Release(); // the reference taken at Allocate
        slot.mRequest->Release(); // the one it was created with
        slot.mRequest = nullptr;
    }
    // The slots are one array and their data one block, so a single read in flight keeps both
    // whole.
    if (abandon) {
        KeepAbandoned(mSlots, mBuffer);
    } else {
        DeleteAlignedArray(mSlots);
        FreeAligned16(mBuffer);
    }
    mSlots = nullptr;
    mBuffer = nullptr;
}

bool TBitStreamCache::OwnsSlot(const TEntry* slot) const {
    return mSlots && slot >= mSlots && slot < mSlots + mSlotCount;
}

TBitStreamCache::TEntry* TBitStreamCache::GetSlot(int index) {
    return index >= 0 && index < AllocatedSlots() ? &mSlots[index] : nullptr;
}

TBitStreamCache::TEntry* TBitStreamCache::Find(uint32_t waveID, uint32_t blockIndex) {
    mRequests.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < AllocatedSlots(); ++i) {
        TEntry& slot = mSlots[i];
        // Only the tag is compared, so a block still being read or one that failed is found too;
        // the caller must check the state before using the data.
        if (slot.mWaveID == waveID && slot.mBlockIndex == blockIndex) {
            mHits.fetch_add(1, std::memory_order_relaxed);
            return &slot;
        }
    }
    return nullptr;
}

TBitStreamCache::TEntry* TBitStreamCache::FindLeastRecent() {
    TEntry* oldest = nullptr;
    for (int i = 0; i < AllocatedSlots(); ++i) {
        TEntry& slot = mSlots[i];
        if (slot.GetUseCount() != 0 || slot.IsPending()) continue;
        if (!oldest || slot.GetTime() < oldest->GetTime()) oldest = &slot;
    }
    // The fresh stamp moves the chosen slot to the back of the order, so another call before it is
    // requested prefers a different idle slot.
    if (oldest) oldest->mTime.store(Now(), std::memory_order_relaxed);
    return oldest;
}

void TBitStreamCache::AddUser(TEntry* slot) {
    if (!OwnsSlot(slot)) return;
    slot->mUseCount.fetch_add(1, std::memory_order_relaxed);
    slot->mTime.store(Now(), std::memory_order_relaxed);
}

void TBitStreamCache::RemoveUser(TEntry* slot) {
    if (!OwnsSlot(slot)) return;
    // Load and store are separate steps, which is enough only while a single thread changes use
    // counts.
    uint16_t count = slot->mUseCount.load(std::memory_order_relaxed);
    if (count > 0) slot->mUseCount.store(uint16_t(count - 1), std::memory_order_relaxed);
}

bool TBitStreamCache::Refuse(TEntry* slot, TRefusal reason, uint32_t waveID, int offset, int size) {
    mLastRefusal = TRefusalReport{reason, waveID, offset, size};
    GetStatistics().mReadsRefused.fetch_add(1, std::memory_order_relaxed);
    // With RefusalBadSlot the slot may be null, belong to another cache or have a read in flight,
    // so it must not be touched.
    if (reason != RefusalBadSlot) {
        slot->mRequest->SetStatus(TAsyncRequest::StatusUninitialised);
        slot->mState.store(TEntry::StateFailed, std::memory_order_release);
    }
    return false;
}

bool TBitStreamCache::Request(TEntry* slot, uint32_t waveID, int offset, int size) {
    // A slot of another cache, or one whose request the reader still owns,
    // must not have its request re-initialised.
    if (!OwnsSlot(slot) || slot->IsPending()) return Refuse(slot, RefusalBadSlot, waveID, offset, size);
    // Set before Submit, so that a read completing during that call can replace it with its own
    // result.
    slot->mState.store(TEntry::StateReading, std::memory_order_release);
    slot->mRequest->SetStatus(TAsyncRequest::StatusUninitialised);

    TWaveLocator* locator = gLocator.load(std::memory_order_acquire);
    const TWaveLocator::TLocation* where = locator ? locator->FindWave(waveID) : nullptr;
    if (!where) return Refuse(slot, RefusalUnknownWave, waveID, offset, size);
    if (offset < 0 || size <= 0 || size > mSlotSize) return Refuse(slot, RefusalBadRange, waveID, offset, size);
    int wanted = size;
    // A wave size of 0 skips the end checks. Otherwise the read is cut to what is left: in a wave
    // of 10000 bytes, 8192 bytes at offset 8192 become 1808.
    if (where->mSize != 0) {
        if (uint32_t(offset) >= where->mSize) return Refuse(slot, RefusalPastEnd, waveID, offset, size);
        // Block 0 is read a whole slot long; near the end of the wave only
        // what the wave holds is read.
        if (uint32_t(wanted) > where->mSize - uint32_t(offset)) wanted = int(where->mSize - uint32_t(offset));
    }
    // Added in 64 bits, so a range ending beyond 32-bit file offsets is refused instead of
    // wrapping to the start of the file.
    uint64_t position = uint64_t(where->mPosition) + uint32_t(offset);
    if (position + uint32_t(wanted) > 0xFFFFFFFFu) return Refuse(slot, RefusalPastEnd, waveID, offset, size);
    // The reader takes the offset as 32 bits and reads it back unsigned.
    if (slot->mRequest
            ->Initialise(where->mFile, int(uint32_t(position)), wanted, TAsyncRequest::ReadModeDefault, 0, waveID)
            .GetCode() != kErrOk)
        return Refuse(slot, RefusalNotAccepted, waveID, offset, size);

    CountRequestedBytes(uint32_t(wanted));
    // A read that comes back short leaves zeros, never the previous block.
    std::memset(slot->mData, 0, size_t(mSlotSize));
    slot->mRequest->UseExternalBuffer(slot->mData);
    // Must come before Submit: the read may complete on another thread or inside the call, and
    // OnReadComplete ignores a slot that isn't pending, which would leave it pending for good.
    slot->mPending.store(1, std::memory_order_release);
    slot->mTime.store(Now(), std::memory_order_relaxed);
    // If the callback has already run, it has counted the failure and cleared pending; the second
    // test avoids counting it twice.
    if (slot->mRequest->Submit().GetCode() != kErrOk && slot->IsPending()) {
        // Refused, or read on this thread and failed without calling back.
        GetStatistics().mReadsFailed.fetch_add(1, std::memory_order_relaxed);
        slot->mState.store(TEntry::StateFailed, std::memory_order_release);
        slot->mPending.store(0, std::memory_order_release);
    }
    // Also reached when Submit failed, so the outcome of the read is told by the slot's state and
    // not by this result.
    return true;
}
