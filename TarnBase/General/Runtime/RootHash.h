#pragma once
// TRootHash: a root container that indexes its objects by ID in a chained
// hash table. The table starts with 64 buckets and doubles whenever it holds
// eight objects a bucket on average (growth is announced on the standard
// output). Objects are walked bucket by bucket, newest first within a
// bucket. Between PushCursor and PopCursor, or Lock and Unlock, the table
// does not grow, so insertions do not move the objects under a cursor.
#include <climits>
#include <cstdint>

#include "TarnBase/General/Runtime/RootContainer.h"

class TRootHash : public TRootContainer {
public:
    TRootHash();
    // Deletes every object.
    ~TRootHash() override;
    TRootHash(const TRootHash&) = delete;
    TRootHash& operator=(const TRootHash&) = delete;

    TRootObject* GetObject(int id) override;
    // Gives the object a new ID and this container.
    void AddObject(TRootObject* object) override;
    // Always true; the object's container is always cleared.
    bool RemoveObject(TRootObject* object) override;
    // The next ID is kept.
    void DeleteAll() override;
    int Size() override { return static_cast<int>(mTable.mCount); }
    int GetType() override { return 1; }
    void ResetCursor() override;
    void NextCursor() override;
    TRootObject* GetCursor() override;
    void PushCursor() override;
    void PopCursor() override;
    void Lock() override { mTable.mGrowing = false; }
    void Unlock() override;
    bool IsLocked() override { return mLocked; }

    int GetIDCount() const { return mNextID; }
    uint32_t GetBucketCount() const { return mTable.mBucketCount; }
    uint32_t GetUpperLimit() const { return mTable.mUpperLimit; }

    static uint32_t Hash(uint32_t id) { return id ^ (id >> 4) ^ (id >> 9) ^ (id >> 15) ^ (id >> 22); }

protected:
    // -1 (an ID no save accepts) once every ID up to the largest int is used.
    int AllocateID() override { return mNextID < INT_MAX ? mNextID++ : -1; }
    // An ID already present adds nothing: the first object stays.
    void InsertObject(TRootObject* object) override;

private:
    struct TNode : public TBaseAllocator {
        TRootObject* mObject;
        TNode* mNext;
    };
    struct TTable {
        uint32_t mCount = 0;
        uint32_t mExponent = 6;
        uint32_t mBucketCount = 64;
        uint32_t mMask = 63;
        TNode** mBuckets = nullptr;
        bool mGrowing = true;
        uint32_t mLowerLimit = 0;
        uint32_t mUpperLimit = 512;
        uint32_t mLoadFactor = 4;
        uint32_t mSmallestExponent = 6;
    };
    // The current node and its bucket; a null node is the end.
    struct TCursor {
        uint32_t mBucket = 0;
        TNode* mNode = nullptr;
    };

    TNode** BucketOf(uint32_t id) { return &mTable.mBuckets[Hash(id) & mTable.mMask]; }
    // The first node at or after bucket, or the end.
    void SeekBucket(uint32_t bucket);
    void Grow();
    void FreeNodes();

    TTable mTable;
    TCursor mCursor;
    int mNextID = 0;
    TLibVector<TCursor> mCursorStack;
    bool mLocked = false;
};
