#pragma once
// TXMLNodeList: the attribute and child lists of an XML tag. Most tags of a
// data file have a handful of attributes and children, so the first N live
// inside the tag itself and only a longer list takes a block of its own from
// the library heap. Items are plain values (pointers, interned-string pairs)
// copied byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "TarnBase/General/LibAllocator.h"

template <class T, uint32_t N>
class TXMLNodeList {
    static_assert(std::is_trivially_copyable_v<T>, "list items are copied byte for byte");

public:
    TXMLNodeList() = default;
    TXMLNodeList(const TXMLNodeList&) = delete;
    TXMLNodeList& operator=(const TXMLNodeList&) = delete;
    ~TXMLNodeList() {
        if (mData != mInline) GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(mData));
    }

    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    T* data() { return mData; }
    const T* data() const { return mData; }
    T& operator[](size_t index) { return mData[index]; }
    const T& operator[](size_t index) const { return mData[index]; }
    T* begin() { return mData; }
    T* end() { return mData + mSize; }
    const T* begin() const { return mData; }
    const T* end() const { return mData + mSize; }
    // Whether the items sit in a block of their own rather than in the tag.
    bool IsOutOfLine() const { return mData != mInline; }

    void reserve(size_t count) {
        if (count > mCapacity) Grow(count);
    }
    void push_back(const T& item) {
        if (mSize == mCapacity) Grow(static_cast<size_t>(mCapacity) * 2);
        mData[mSize++] = item;
    }
    void append(const T* items, size_t count) {
        reserve(mSize + count);
        if (count) std::memcpy(static_cast<void*>(mData + mSize), items, count * sizeof(T));
        mSize += static_cast<uint32_t>(count);
    }
    void erase(T* at) {
        std::memmove(static_cast<void*>(at), at + 1, static_cast<size_t>(end() - at - 1) * sizeof(T));
        --mSize;
    }

private:
    void Grow(size_t capacity) {
        T* grown = reinterpret_cast<T*>(GetAllocatorInstance().Alloc(static_cast<uint32_t>(capacity * sizeof(T))));
        if (mSize) std::memcpy(static_cast<void*>(grown), mData, mSize * sizeof(T));
        if (mData != mInline) GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(mData));
        mData = grown;
        mCapacity = static_cast<uint32_t>(capacity);
    }

    T* mData = mInline;
    uint32_t mSize = 0;
    uint32_t mCapacity = N;
    T mInline[N];
};
