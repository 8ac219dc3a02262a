#pragma once
// TSfxPlayPool: the records of playing sounds. The pool is allocated once at
// a fixed size; a record's tag is its slot, so tag 0 is kept by a dummy record
// taken first and never names a sound. Taking and freeing allocate nothing.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"

class TSfxProperties;

struct TSfxPlayRecord {
    bool mUsed = false;
    int mChannel = -1;                     // primary stream, -1 virtual, -2 the dummy record
    const TSfxProperties* mProperties = nullptr;
};

class TSfxPlayPool {
public:
    TSfxPlayPool() = default;
    ~TSfxPlayPool() { FreeStorage(); }
    TSfxPlayPool(const TSfxPlayPool&) = delete;
    TSfxPlayPool& operator=(const TSfxPlayPool&) = delete;

    // Drops every record and allocates capacity free ones (none for 0).
    void Resize(int capacity);
    void FreeStorage();
    int GetCapacity() const { return mCapacity; }
    int GetUsedCount() const { return mUsed; }

    // The next free record after the search cursor, or null when all are used.
    TSfxPlayRecord* Take();
    void Free(TSfxPlayRecord* record);
    // Frees every used record.
    void FreeAll();
    // The cursor starts again at slot 0.
    void ResetCursor() { mCursor = 0; }

    TSfxPlayRecord* GetRecord(uint32_t tag) {
        return tag < uint32_t(mCapacity) ? &mRecords[tag] : nullptr;
    }
    uint32_t GetTag(const TSfxPlayRecord* record) const { return uint32_t(record - mRecords); }

private:
    TSfxPlayRecord* mRecords = nullptr;
    int mCapacity = 0;
    int mUsed = 0;
    int mCursor = 0;
};
