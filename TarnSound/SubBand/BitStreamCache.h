#pragma once
// TBitStreamCache: the blocks of sub-band data that streams read, fetched
// through TarnBase's asynchronous file reader. Only its sizing and life
// cycle exist so far; streams do not read through it yet.
class TBitStreamCache {
public:
    TBitStreamCache() = default;
    ~TBitStreamCache() { Destroy(); }
    TBitStreamCache(const TBitStreamCache&) = delete;
    TBitStreamCache& operator=(const TBitStreamCache&) = delete;

    void SetCapacity(int slotsPerUnit, int maximumSlots);
    bool Allocate();
    // Waits for reads in flight and frees the slots.
    void Destroy();

    int GetSlotsPerUnit() const { return mSlotsPerUnit; }
    int GetMaximumSlots() const { return mMaximumSlots; }
    bool IsAllocated() const { return mAllocated; }

private:
    int mSlotsPerUnit = 0;
    int mMaximumSlots = 0;
    bool mAllocated = false;
};
