#include "TarnBase/General/Runtime/RootHash.h"

#include <climits>

#include <cstdio>

TRootHash::TRootHash() { mTable.mBuckets = new TNode*[mTable.mBucketCount](); }

TRootHash::~TRootHash() {
    DeleteAll();
    delete[] mTable.mBuckets;
}

TRootObject* TRootHash::GetObject(int id) {
    for (TNode* node = *BucketOf(static_cast<uint32_t>(id)); node; node = node->mNext)
        if (node->mObject->GetID() == id) return node->mObject;
    return nullptr;
}

void TRootHash::AddObject(TRootObject* object) {
    SetContainer(object, AllocateID());
    InsertObject(object);
}

void TRootHash::InsertObject(TRootObject* object) {
    int id = object->GetID();
    TNode** bucket = BucketOf(static_cast<uint32_t>(id));
    bool present = false;
    for (TNode* node = *bucket; node && !present; node = node->mNext) present = node->mObject->GetID() == id;
    if (!present) {
        *bucket = new TNode{{}, object, *bucket};
        ++mTable.mCount;
        if (mTable.mGrowing && mTable.mCount >= mTable.mUpperLimit) Grow();
    }
    // An object read with the largest ID leaves no ID after it.
    if (mNextID <= id) mNextID = id < INT_MAX ? id + 1 : INT_MAX;
}

bool TRootHash::RemoveObject(TRootObject* object) {
    for (TNode** link = BucketOf(static_cast<uint32_t>(object->GetID())); *link; link = &(*link)->mNext) {
        TNode* node = *link;
        if (node->mObject != object) continue;
        // A cursor on the node moves on rather than dangle.
        if (mCursor.mNode == node) NextCursor();
        *link = node->mNext;
        delete node;
        --mTable.mCount;
        break;
    }
    ClearContainer(object);
    return true;
}

void TRootHash::DeleteAll() {
    ++DoNotDeleteDependencies;
    TLibVector<int> ids;
    ids.reserve(mTable.mCount);
    for (ResetCursor(); TRootObject* object = GetCursor(); NextCursor()) ids.push_back(object->GetID());
    // Deleting one object may delete others: each is looked up again.
    for (int id : ids)
        if (TRootObject* object = GetObject(id)) object->Delete();
    FreeNodes();
    mTable.mCount = 0;
    mCursor = TCursor();
    --DoNotDeleteDependencies;
}

void TRootHash::FreeNodes() {
    for (uint32_t i = 0; i < mTable.mBucketCount; ++i) {
        while (TNode* node = mTable.mBuckets[i]) {
            mTable.mBuckets[i] = node->mNext;
            delete node;
        }
    }
}

void TRootHash::SeekBucket(uint32_t bucket) {
    for (; bucket < mTable.mBucketCount; ++bucket) {
        if (mTable.mBuckets[bucket]) {
            mCursor.mBucket = bucket;
            mCursor.mNode = mTable.mBuckets[bucket];
            return;
        }
    }
    mCursor.mBucket = mTable.mBucketCount;
    mCursor.mNode = nullptr;
}

void TRootHash::ResetCursor() { SeekBucket(0); }

void TRootHash::NextCursor() {
    if (!mCursor.mNode) return;
    if (mCursor.mNode->mNext)
        mCursor.mNode = mCursor.mNode->mNext;
    else
        SeekBucket(mCursor.mBucket + 1);
}

TRootObject* TRootHash::GetCursor() { return mCursor.mNode ? mCursor.mNode->mObject : nullptr; }

void TRootHash::PushCursor() {
    mCursorStack.push_back(mCursor);
    Lock();
}

// Growth comes back only with the outermost pop, so that no saved cursor is
// moved under its owner.
void TRootHash::PopCursor() {
    if (mCursorStack.empty()) return;
    mCursor = mCursorStack.back();
    mCursorStack.pop_back();
    if (mCursorStack.empty()) Unlock();
}

void TRootHash::Unlock() {
    mLocked = false;
    if (mTable.mGrowing) return;
    mTable.mGrowing = true;
    while (mTable.mCount >= mTable.mUpperLimit) Grow();
}

// Doubles the bucket count and moves every node, bucket by bucket from the
// first and each chain from its head, to the head of its new chain.
void TRootHash::Grow() {
    uint32_t exponent = mTable.mExponent + 1;
    uint32_t count = 1u << exponent;
    uint32_t mask = count - 1;
    uint32_t lower = exponent > mTable.mSmallestExponent ? mTable.mLoadFactor * (1u << (exponent - 1)) : 0;
    uint32_t upper = mTable.mLoadFactor * (1u << (exponent + 1));
    std::printf("Creating hash table of size %d, num entries (%d, %d)...", static_cast<int>(count),
                static_cast<int>(lower), static_cast<int>(upper));
    TNode** buckets = new TNode*[count]();
    for (uint32_t i = 0; i < mTable.mBucketCount; ++i) {
        while (TNode* node = mTable.mBuckets[i]) {
            mTable.mBuckets[i] = node->mNext;
            TNode** bucket = &buckets[Hash(static_cast<uint32_t>(node->mObject->GetID())) & mask];
            node->mNext = *bucket;
            *bucket = node;
        }
    }
    delete[] mTable.mBuckets;
    mTable.mExponent = exponent;
    mTable.mLowerLimit = lower;
    mTable.mUpperLimit = upper;
    mTable.mBucketCount = count;
    mTable.mMask = mask;
    mTable.mBuckets = buckets;
    std::printf("Done\n");
    // A cursor keeps its node; the walk from it follows the new chains.
    if (mCursor.mNode) mCursor.mBucket = Hash(static_cast<uint32_t>(mCursor.mNode->mObject->GetID())) & mask;
}
