/*
 * Keeps one range per owner, each a dense array whose position 0 stands for the range's first
 * index. Adding an instance creates or widens the owner's range. Lookups by owner search for that
 * range, while queries by index alone walk the ranges in the order they were created. Removal
 * clears a slot without narrowing the range, which is dropped once its count reaches zero.
 */
#include "TarnBase/General/InstanceManager.h"

void** TInstanceRange::Slot(uint32_t index) {
    if (index < mFirst || index > mLast) return nullptr;
    return &mInstances[index - mFirst];
}

TInstanceRange* TInstanceManager::FindRange(void* owner) {
    for (TInstanceRange& range : mRanges)
        if (range.mOwner == owner) return &range;
    return nullptr;
}

void TInstanceManager::AddInstance(void* owner, void* instance, uint32_t index) {
    TInstanceRange* range = FindRange(owner);
    if (!range) {
        TInstanceRange fresh;
        fresh.mFirst = fresh.mLast = index;
        fresh.mInstances.push_back(instance);
        fresh.mOwner = owner;
        fresh.mCount = 1;
        mRanges.push_back(fresh);
        return;
    }
    // Widening keeps position = index - mFirst true: for a range 5..7, index 3 inserts two nulls
    // in front, and index 10 appends three nulls behind.
    if (index < range->mFirst) {
        range->mInstances.insert(range->mInstances.begin(), range->mFirst - index, nullptr);
        range->mFirst = index;
    } else if (index > range->mLast) {
        range->mInstances.resize(range->mInstances.size() + (index - range->mLast), nullptr);
        range->mLast = index;
    }
    *range->Slot(index) = instance;
    ++range->mCount;
}

void TInstanceManager::RemoveInstance(void* owner, uint32_t index) {
    for (auto it = mRanges.begin(); it != mRanges.end(); ++it) {
        if (it->mOwner != owner) continue;
        if (void** slot = it->Slot(index)) *slot = nullptr;
        // The erase invalidates the iterator, so the loop must be left right after it.
        if (--it->mCount == 0) mRanges.erase(it);
        return;
    }
}

int TInstanceManager::CountInstances(uint32_t index) {
    int count = 0;
    for (TInstanceRange& range : mRanges) {
        void** slot = range.Slot(index);
        if (slot && *slot) ++count;
    }
    return count;
}

void* TInstanceManager::GetPointer(uint32_t index, void* owner) {
    TInstanceRange* range = FindRange(owner);
    void** slot = range ? range->Slot(index) : nullptr;
    return slot ? *slot : nullptr;
}

// When several owners have the index, the oldest range wins. With no match, *instance is left
// untouched, which is why SetOwner sets its own to null first.
void* TInstanceManager::GetFirstOwner(uint32_t index, void** instance) {
    for (TInstanceRange& range : mRanges) {
        void** slot = range.Slot(index);
        if (slot && *slot) {
            if (instance) *instance = *slot;
            return range.mOwner;
        }
    }
    return nullptr;
}

// One past the highest index the owner's range has reached, even if that slot is now empty; 0 for
// an unknown owner.
uint32_t TInstanceManager::GetNextIndex(void* owner) {
    TInstanceRange* range = FindRange(owner);
    return range ? range->mLast + 1 : 0;
}

void TInstanceManager::SetOwner(uint32_t index, void* newOwner) {
    void* oldOwner = nullptr;
    void* instance = nullptr;
    oldOwner = GetFirstOwner(index, &instance);
    if (!instance) return;
    AddInstance(newOwner, instance, index);
    // AddInstance may have moved the ranges: find the old one again.
    if (oldOwner == newOwner) return;
    if (TInstanceRange* range = FindRange(oldOwner))
        if (void** slot = range->Slot(index)) *slot = nullptr;
}
