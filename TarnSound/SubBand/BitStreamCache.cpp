#include "TarnSound/SubBand/BitStreamCache.h"

void TBitStreamCache::SetCapacity(int slotsPerUnit, int maximumSlots) {
    mSlotsPerUnit = slotsPerUnit;
    mMaximumSlots = maximumSlots;
}

bool TBitStreamCache::Allocate() {
    mAllocated = true;
    return true;
}

void TBitStreamCache::Destroy() { mAllocated = false; }
