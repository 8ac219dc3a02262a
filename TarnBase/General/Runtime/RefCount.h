#pragma once
// TRefCount: an intrusive reference count. The creator holds the first
// reference; the Release that takes the count from 1 to 0 deletes the object
// through its virtual destructor (on the library heap).
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"

class TRefCount : public TBaseAllocator {
public:
    TRefCount() : mRefCount(1) {}
    // Copies start with the count of the object they copy, as the members are.
    TRefCount(const TRefCount&) = default;
    TRefCount& operator=(const TRefCount&) = default;
    virtual ~TRefCount() = default;

    void AddRef() { ++mRefCount; }
    // A count already at 0 or below only goes further down.
    void Release() {
        if (mRefCount-- == 1) delete this;
    }
    int GetRefCount() const { return mRefCount; }
    void LogDB() {}

private:
    int32_t mRefCount;
};
