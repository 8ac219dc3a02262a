#pragma once
// TInstanceManager: per owner, a run of instance pointers indexed by number.
#include "TarnBase/General/LibContainers.h"

#include <cstdint>

struct TInstanceRange {
    uint32_t mFirst = 0;
    uint32_t mLast = 0;
    TLibVector<void*> mInstances; // mFirst..mLast, null where an index has none
    void* mOwner = nullptr;
    int mCount = 0; // instances added and not removed

    // The slot of `index`, or null when it lies outside the range.
    void** Slot(uint32_t index);
};

class TInstanceManager {
public:
    void AddInstance(void* owner, void* instance, uint32_t index);
    void RemoveInstance(void* owner, uint32_t index);
    int CountInstances(uint32_t index);
    void* GetPointer(uint32_t index, void* owner);
    void* GetFirstOwner(uint32_t index, void** instance);
    uint32_t GetNextIndex(void* owner);
    void SetOwner(uint32_t index, void* newOwner);

private:
    TInstanceRange* FindRange(void* owner);

    TLibVector<TInstanceRange> mRanges;
};
