#pragma once
// TIDHashTable: a table of object pointers keyed by a 32-bit ID that the
// object itself carries (its GetHashID): the entity table, the description
// set and the per-class instance tables. Buckets are singly linked chains
// with the newest entry at the head; the bucket of a key is key AND mask.
// Iteration runs bucket 0 to the last bucket, each chain from its head.
//
// The tables of the entity model are made with growth not allowed and keep
// their bucket count for the whole run. A table that may grow doubles its
// buckets when the count reaches the grow threshold.
//
// A table may also keep an index of its keys (IndexKeys): Find, Contains
// and Remove then take constant time whatever the chains' length, and the
// order of iteration is unchanged. The entity table holds every tile of an
// island in its 64 chains, so it keeps one.
//
// Game thread only.
#include "TarnBase/General/LibAllocator.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <unordered_map>

template <class T>
class TIDHashTable : public TBaseAllocator {
public:
    struct TNode : public TBaseAllocator {
        T* mObject;
        TNode* mNext;
        TNode* mPrev; // null at the head of a chain
    };

    TIDHashTable(uint32_t loadFactor, uint32_t log2Size, uint32_t minLog2Size, bool growthAllowed = false,
                 bool indexKeys = false)
        : mLoadFactor(loadFactor), mMinLog2Size(minLog2Size), mGrowthAllowed(growthAllowed) {
        Build(log2Size);
        if (indexKeys) IndexKeys();
    }
    // A new bucket array of the same size; every entry of the source is
    // inserted anew, so its chains come out in reverse order.
    TIDHashTable(const TIDHashTable& other)
        : mLoadFactor(other.mLoadFactor), mMinLog2Size(other.mMinLog2Size), mGrowthAllowed(other.mGrowthAllowed) {
        Build(other.mLog2Size);
        other.ForEach([this](T* object) { Link(object); });
    }
    TIDHashTable& operator=(const TIDHashTable&) = delete;
    ~TIDHashTable() {
        Clear();
        delete[] mBuckets;
    }

    void Insert(T* object) {
        Link(object);
        if (mGrowthAllowed && mCount >= mGrowThreshold) Grow();
    }
    // Removes the first node of the object's bucket that holds the object.
    bool Remove(T* object) {
        if (!object) return false;
        TNode* node = FirstNodeOf(object);
        if (!node) return false;
        Unlink(node);
        delete node;
        --mCount;
        ++mChanges;
        return true;
    }
    // The newest entry with the key, or null.
    T* Find(uint32_t key) const {
        TNode* node = FirstNodeWithKey(key);
        return node ? node->mObject : nullptr;
    }
    bool Contains(const T* object) const { return object && FirstNodeOf(object); }
    // From now on the table keeps an index of its keys (a copy of the table
    // keeps none).
    void IndexKeys() {
        if (!mIndex) mIndex = std::make_unique<TIndex>();
        mIndex->clear();
        for (uint32_t i = 0; i < mBucketCount; ++i) {
            TNode* last = mBuckets[i];
            while (last && last->mNext) last = last->mNext;
            for (TNode* node = last; node; node = node->mPrev) AddToIndex(node); // oldest first
        }
    }
    // Frees every node; the objects are not touched.
    void Clear() {
        for (uint32_t i = 0; i < mBucketCount; ++i) {
            while (TNode* node = mBuckets[i]) {
                mBuckets[i] = node->mNext;
                delete node;
            }
        }
        if (mIndex) mIndex->clear();
        mCount = 0;
        ++mChanges;
    }

    // Calls function(T*) for every entry in iteration order. The function
    // must not change the table.
    template <class F>
    void ForEach(F function) const {
        for (uint32_t i = 0; i < mBucketCount; ++i)
            for (TNode* node = mBuckets[i]; node; node = node->mNext) function(node->mObject);
    }
    // The first entry in iteration order for which predicate(T*) holds, or null.
    template <class F>
    T* FindFirst(F predicate) const {
        for (uint32_t i = 0; i < mBucketCount; ++i)
            for (TNode* node = mBuckets[i]; node; node = node->mNext)
                if (predicate(node->mObject)) return node->mObject;
        return nullptr;
    }

    uint32_t GetCount() const { return mCount; }
    // Counts every insert, removal and clearing: a result worked out from
    // the entries holds while it is unchanged.
    uint32_t GetChanges() const { return mChanges; }
    uint32_t BucketOf(uint32_t key) const { return key & mMask; }
    uint32_t GetBucketCount() const { return mBucketCount; }
    uint32_t GetMask() const { return mMask; }
    bool IsGrowthAllowed() const { return mGrowthAllowed; }
    // The head of a bucket's chain (for tests of the chain order).
    const TNode* GetBucket(uint32_t index) const { return index < mBucketCount ? mBuckets[index] : nullptr; }

private:
    // The first (newest) node with a key and how many nodes have that key.
    struct TKeyEntry {
        TNode* mFirst;
        uint32_t mCount;
    };
    using TIndex = std::unordered_map<uint32_t, TKeyEntry>;

    TNode* FirstNodeWithKey(uint32_t key) const {
        if (mIndex) {
            auto found = mIndex->find(key);
            return found == mIndex->end() ? nullptr : found->second.mFirst;
        }
        for (TNode* node = mBuckets[key & mMask]; node; node = node->mNext)
            if (node->mObject->GetHashID() == key) return node;
        return nullptr;
    }
    TNode* FirstNodeOf(const T* object) const {
        const uint32_t key = object->GetHashID();
        // Nodes before the first with the key hold other keys, so other
        // objects: the search starts there.
        TNode* node = mIndex ? FirstNodeWithKey(key) : mBuckets[key & mMask];
        for (; node; node = node->mNext)
            if (node->mObject == object) return node;
        return nullptr;
    }
    void AddToIndex(TNode* node) {
        auto [entry, added] = mIndex->try_emplace(node->mObject->GetHashID(), TKeyEntry{node, 1});
        if (!added) {
            entry->second.mFirst = node;
            ++entry->second.mCount;
        }
    }
    // Takes the node out of its chain (and of the index).
    void Unlink(TNode* node) {
        if (mIndex) {
            const uint32_t key = node->mObject->GetHashID();
            auto entry = mIndex->find(key);
            if (entry != mIndex->end()) {
                if (--entry->second.mCount == 0) {
                    mIndex->erase(entry);
                } else if (entry->second.mFirst == node) {
                    TNode* next = node->mNext;
                    while (next && next->mObject->GetHashID() != key) next = next->mNext;
                    entry->second.mFirst = next;
                }
            }
        }
        if (node->mPrev)
            node->mPrev->mNext = node->mNext;
        else
            mBuckets[node->mObject->GetHashID() & mMask] = node->mNext;
        if (node->mNext) node->mNext->mPrev = node->mPrev;
    }

    void Build(uint32_t log2Size) {
        mLog2Size = log2Size;
        mBucketCount = 1u << log2Size;
        mMask = mBucketCount - 1;
        mBuckets = new TNode*[mBucketCount]();
        mShrinkThreshold = mMinLog2Size < mLog2Size ? mLoadFactor * (mBucketCount / 2) : 0;
        mGrowThreshold = mLoadFactor * (mBucketCount * 2);
        mCount = 0;
    }
    void Link(T* object) {
        TNode* node = new TNode;
        node->mObject = object;
        node->mPrev = nullptr;
        TNode*& head = mBuckets[object->GetHashID() & mMask];
        node->mNext = head;
        if (head) head->mPrev = node;
        head = node;
        if (mIndex) AddToIndex(node);
        ++mCount;
        ++mChanges;
    }
    void Grow() {
        TNode** old = mBuckets;
        uint32_t oldCount = mBucketCount;
        uint32_t entries = mCount;
        Build(mLog2Size + 1);
        std::printf("Creating hash table of size %d, num entries (%d, %d)...", int(mBucketCount), int(mShrinkThreshold),
                    int(mGrowThreshold));
        for (uint32_t i = 0; i < oldCount; ++i) {
            while (TNode* node = old[i]) {
                old[i] = node->mNext;
                TNode*& head = mBuckets[node->mObject->GetHashID() & mMask];
                node->mNext = head;
                node->mPrev = nullptr;
                if (head) head->mPrev = node;
                head = node;
            }
        }
        mCount = entries;
        delete[] old;
        if (mIndex) IndexKeys(); // the chains' order changed
        std::printf("Done\n");
    }

    uint32_t mCount = 0;
    uint32_t mChanges = 0;
    uint32_t mLog2Size = 0;
    uint32_t mBucketCount = 0;
    uint32_t mMask = 0;
    TNode** mBuckets = nullptr;
    uint32_t mShrinkThreshold = 0;
    uint32_t mGrowThreshold = 0;
    uint32_t mLoadFactor;
    uint32_t mMinLog2Size;
    bool mGrowthAllowed;
    std::unique_ptr<TIndex> mIndex;
};

// The entity model's tables: 64 buckets, never grown.
constexpr uint32_t kEntityTableLog2Size = 6;
