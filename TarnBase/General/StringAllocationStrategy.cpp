/*
 * Keeps a string's characters in a heap block owned by one object: copying duplicates the block,
 * move assignment hands it over. CopyDataToBuffer sets the whole text and Replace edits a part of
 * it. Both store empty text as a null pointer rather than a block, so code that uses mData has to
 * allow for null.
 */
#include "TarnBase/General/StringAllocationStrategy.h"

char* TDynamicStringAllocationStrategy::AllocText(int length) {
    return reinterpret_cast<char*>(GetAllocatorInstance().Alloc(static_cast<uint32_t>(length) + 1));
}

void TDynamicStringAllocationStrategy::FreeText(char* text) {
    if (text) GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(text));
}

TDynamicStringAllocationStrategy::TDynamicStringAllocationStrategy(const TDynamicStringAllocationStrategy& other)
    : mData(nullptr) {
    // mData must already be null here, because CopyDataToBuffer frees whatever it points to.
    CopyDataToBuffer(other.mData, -1);
}

TDynamicStringAllocationStrategy::~TDynamicStringAllocationStrategy() { FreeText(mData); }

TDynamicStringAllocationStrategy& TDynamicStringAllocationStrategy::operator=(
    const TDynamicStringAllocationStrategy& other) {
    // Equal pointers mean self-assignment or two empty strings, so there is nothing to copy.
    if (mData != other.mData) CopyDataToBuffer(other.mData, -1);
    return *this;
}

TDynamicStringAllocationStrategy& TDynamicStringAllocationStrategy::operator=(
    TDynamicStringAllocationStrategy&& other) noexcept {
    // Without this test a self-move would free the text and then lose it.
    if (this != &other) {
        FreeText(mData);
        mData = other.mData;
        other.mData = nullptr;
    }
    return *this;
}

// The new block is filled before the old one is freed, so text may point
// into the string's own characters.
void TDynamicStringAllocationStrategy::CopyDataToBuffer(const char* text, int count) {
    char* copy = nullptr;
    if (text) {
        size_t length = count >= 0 ? strnlen(text, static_cast<size_t>(count)) : std::strlen(text);
        if (length) {
            copy = AllocText(static_cast<int>(length));
            std::memcpy(copy, text, length);
            copy[length] = 0;
        }
    }
    FreeText(mData);
    mData = copy;
}

void TDynamicStringAllocationStrategy::ReplaceSubstring(int position, int count, const char* text) {
    if (!text) text = "";
    Replace(position, count, text, static_cast<int>(std::strlen(text)));
}

void TDynamicStringAllocationStrategy::Replace(int position, int count, const char* text, int textLength) {
    int length = GetLength();
    if (position == -1) position = length;
    if (position < 0) position = 0;
    if (position > length) position = length;
    // A count of -1 stands for the length of the new text, then is cut to what remains: with
    // length 5, position 4 and a 3-character text, count becomes 3, then 1, and the result has 5 +
    // 3 - 1 = 7 characters.
    if (count == -1) count = textLength;
    if (count < 0) count = 0;
    if (count > length - position) count = length - position;

    if (count == textLength) { // same length: overwrite in place
        if (textLength) std::memmove(mData + position, text, static_cast<size_t>(textLength));
        return;
    }
    int newLength = length + textLength - count;
    if (newLength == 0) {
        FreeText(mData);
        mData = nullptr;
        return;
    }
    char* block = AllocText(newLength);
    if (position) std::memcpy(block, mData, static_cast<size_t>(position));
    if (textLength) std::memcpy(block + position, text, static_cast<size_t>(textLength));
    int tail = length - position - count;
    if (tail) std::memcpy(block + position + textLength, mData + position + count, static_cast<size_t>(tail));
    block[newLength] = 0;
    // Freed only now, since text may point into the old block.
    FreeText(mData);
    mData = block;
}
