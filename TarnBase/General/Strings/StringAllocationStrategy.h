#pragma once
// Where the characters of a TStringInt live.
//
// TDynamicStringAllocationStrategy keeps one pointer: null for the empty text,
// otherwise a library-heap block of exactly length + 1 bytes. Every change of
// length allocates a new exact block; edits that keep the length happen in
// place.
//
// TStaticStringAllocationStrategy<N> keeps the text in an array of N chars
// inside the object. It never writes past the array: a result longer than
// N - 1 characters is cut to N - 1 and the text always stays terminated.
#include "TarnBase/General/LibAllocator.h"

#include <cstdint>
#include <cstring>

class TDynamicStringAllocationStrategy {
public:
    TDynamicStringAllocationStrategy() noexcept : mData(nullptr) {}
    TDynamicStringAllocationStrategy(const TDynamicStringAllocationStrategy& other);
    TDynamicStringAllocationStrategy(TDynamicStringAllocationStrategy&& other) noexcept : mData(other.mData) {
        other.mData = nullptr;
    }
    ~TDynamicStringAllocationStrategy();
    TDynamicStringAllocationStrategy& operator=(const TDynamicStringAllocationStrategy& other);
    TDynamicStringAllocationStrategy& operator=(TDynamicStringAllocationStrategy&& other) noexcept;

    // The text; the shared empty text when there is no block.
    const char* GetData() const { return mData ? mData : kEmptyText; }
    int GetLength() const { return mData ? static_cast<int>(std::strlen(mData)) : 0; }

    // The content becomes the first count characters of text (all of it when
    // count is negative or not below its length); null gives the empty text.
    void CopyDataToBuffer(const char* text, int count);
    void AppendDataToBuffer(const char* text) { ReplaceSubstring(-1, 0, text); }
    void PrependDataToBuffer(const char* text) { ReplaceSubstring(0, 0, text); }
    // Position -1 stands for the end of the text.
    void InsertDataIntoBuffer(int position, const char* text) { ReplaceSubstring(position, 0, text); }
    // A count of -1 removes nothing.
    void RemoveSubstring(int position, int count) { ReplaceSubstring(position, count, ""); }
    // The count characters from position become text. Position -1 stands for
    // the end, count -1 for the length of text. When the count equals the
    // length of text the characters are overwritten in place.
    void ReplaceSubstring(int position, int count, const char* text);

    static constexpr bool kFixedCapacity = false;

protected:
    // Writable only when the text is not empty; the shared empty text is
    // never written.
    char* GetWritableData() { return mData ? mData : const_cast<char*>(kEmptyText); }
    const char* GetWritableData() const { return GetData(); }

private:
    void Replace(int position, int count, const char* text, int textLength);
    static char* AllocText(int length);
    static void FreeText(char* text);
    // The characters text's block can hold (0 for null).
    static int Capacity(char* text);

    static constexpr char kEmptyText[1] = {0};
    char* mData;
};

template <int N>
class TStaticStringAllocationStrategy {
    static_assert(N >= 1, "a fixed-capacity string needs room for its terminator");

public:
    TStaticStringAllocationStrategy() noexcept { mData[0] = 0; }
    TStaticStringAllocationStrategy(const TStaticStringAllocationStrategy& other) noexcept {
        std::memcpy(mData, other.mData, std::strlen(other.mData) + 1);
    }
    TStaticStringAllocationStrategy& operator=(const TStaticStringAllocationStrategy& other) noexcept {
        if (this != &other) std::memcpy(mData, other.mData, std::strlen(other.mData) + 1);
        return *this;
    }

    const char* GetData() const { return mData; }
    int GetLength() const { return static_cast<int>(std::strlen(mData)); }

    // Overlap-safe: text may point into the string's own array.
    void CopyDataToBuffer(const char* text, int count) {
        if (!text) {
            mData[0] = 0;
            return;
        }
        int limit = count >= 0 && count < kMaxLength ? count : kMaxLength;
        int length = static_cast<int>(strnlen(text, static_cast<size_t>(limit)));
        std::memmove(mData, text, static_cast<size_t>(length));
        mData[length] = 0;
    }
    void AppendDataToBuffer(const char* text) {
        if (text) Splice(GetLength(), 0, text);
    }
    void PrependDataToBuffer(const char* text) {
        if (text) Splice(0, 0, text);
    }
    // The position is clamped to the text; -1 is not special.
    void InsertDataIntoBuffer(int position, const char* text) {
        if (text && *text) Splice(position, 0, text);
    }
    void RemoveSubstring(int position, int count) {
        if (count > 0) Splice(position, count, "");
    }
    // Nothing when the count is 0 (so it never inserts); -1 is not special.
    void ReplaceSubstring(int position, int count, const char* text) {
        if (count > 0) Splice(position, count, text ? text : "");
    }

    static constexpr bool kFixedCapacity = true;
    static constexpr int kMaxLength = N - 1;

protected:
    char* GetWritableData() { return mData; }
    const char* GetWritableData() const { return mData; }

private:
    // Replaces count characters at position by text, keeping at most N - 1
    // characters: what would fall off the end is dropped.
    void Splice(int position, int count, const char* text) {
        int length = GetLength();
        if (position < 0) position = 0;
        if (position > length) position = length;
        if (count < 0) count = 0;
        if (count > length - position) count = length - position;

        char copy[N];
        uintptr_t at = reinterpret_cast<uintptr_t>(text), start = reinterpret_cast<uintptr_t>(mData);
        if (at >= start && at < start + N) { // text lies in our own array
            std::memcpy(copy, text, std::strlen(text) + 1);
            text = copy;
        }
        int textLength = static_cast<int>(strnlen(text, static_cast<size_t>(kMaxLength - position)));
        int tail = length - position - count;
        int tailStart = position + textLength;
        if (tail > kMaxLength - tailStart) tail = kMaxLength - tailStart;
        std::memmove(mData + tailStart, mData + position + count, static_cast<size_t>(tail));
        std::memcpy(mData + position, text, static_cast<size_t>(textLength));
        mData[tailStart + tail] = 0;
    }

    char mData[N];
};
