/*
 * Hands out play records from one fixed array and takes them back. Take searches circularly from a
 * cursor and resets the record it finds; Free returns the properties' instance before it clears
 * the record.
 */
#include "TarnSound/Managers/SfxPlayPool.h"

#include "TarnSound/Managers/SfxProperties.h"

void TSfxPlayPool::FreeStorage() {
    delete[] mRecords;
    mRecords = nullptr;
    mCapacity = mUsed = mCursor = 0;
}

void TSfxPlayPool::Resize(int capacity) {
    // Has to come before the array is deleted, because FreeStorage releases no instances.
    FreeAll();
    FreeStorage();
    if (capacity <= 0) return;
    // 33 becomes 64, while 32 stays 32.
    capacity = (capacity + 31) & ~31;
    mRecords = new TSfxPlayRecord[size_t(capacity)];
    mCapacity = capacity;
}

TSfxPlayRecord* TSfxPlayPool::Take() {
    for (int i = 0; i < mCapacity; ++i) {
        TSfxPlayRecord& record = mRecords[(mCursor + i) % mCapacity];
        if (record.mUsed) continue;
        mCursor = (mCursor + i + 1) % mCapacity;
        record = TSfxPlayRecord();
        record.mUsed = true;
        ++mUsed;
        return &record;
    }
    return nullptr;
}

void TSfxPlayPool::Free(TSfxPlayRecord* record) {
    if (!record || !record->mUsed) return;
    if (record->mProperties) record->mProperties->ReleaseInstance();
    *record = TSfxPlayRecord();
    --mUsed;
}

void TSfxPlayPool::FreeAll() {
    for (int i = 0; i < mCapacity; ++i) Free(&mRecords[i]);
}
