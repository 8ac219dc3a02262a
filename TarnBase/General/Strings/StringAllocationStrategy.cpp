#include "TarnBase/General/Strings/StringAllocationStrategy.h"

// Each block starts with a small header holding how many characters it can
// take, so a string that grows a piece at a time is copied a logarithmic
// number of times rather than once a piece. The text follows the header.
namespace {
constexpr size_t kHeaderBytes = 8;

int32_t& CapacityOf(char* text) { return *reinterpret_cast<int32_t*>(text - kHeaderBytes); }
} // namespace

char* TDynamicStringAllocationStrategy::AllocText(int length) {
    unsigned char* block = GetAllocatorInstance().Alloc(static_cast<uint32_t>(length) + 1 + kHeaderBytes);
    char* text = reinterpret_cast<char*>(block) + kHeaderBytes;
    CapacityOf(text) = length;
    return text;
}

void TDynamicStringAllocationStrategy::FreeText(char* text) {
    if (text) GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(text - kHeaderBytes));
}

int TDynamicStringAllocationStrategy::Capacity(char* text) { return text ? CapacityOf(text) : 0; }

TDynamicStringAllocationStrategy::TDynamicStringAllocationStrategy(const TDynamicStringAllocationStrategy& other)
    : mData(nullptr) {
    CopyDataToBuffer(other.mData, -1);
}

TDynamicStringAllocationStrategy::~TDynamicStringAllocationStrategy() { FreeText(mData); }

TDynamicStringAllocationStrategy&
TDynamicStringAllocationStrategy::operator=(const TDynamicStringAllocationStrategy& other) {
    if (mData != other.mData) CopyDataToBuffer(other.mData, -1);
    return *this;
}

TDynamicStringAllocationStrategy&
TDynamicStringAllocationStrategy::operator=(TDynamicStringAllocationStrategy&& other) noexcept {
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
    // Text that is not the string's own fits in place when the block has
    // room: the tail moves, then the text is copied in.
    bool ownText = mData && text >= mData && text <= mData + Capacity(mData);
    if (newLength <= Capacity(mData) && !ownText) {
        int tail = length - position - count;
        std::memmove(mData + position + textLength, mData + position + count, static_cast<size_t>(tail) + 1);
        if (textLength) std::memcpy(mData + position, text, static_cast<size_t>(textLength));
        return;
    }
    // A growing string gets half as much again, so repeated appends copy
    // the text a logarithmic number of times.
    int room = newLength > length && newLength < (1 << 29) ? newLength + newLength / 2 : newLength;
    char* block = AllocText(room);
    if (position) std::memcpy(block, mData, static_cast<size_t>(position));
    if (textLength) std::memcpy(block + position, text, static_cast<size_t>(textLength));
    int tail = length - position - count;
    if (tail) std::memcpy(block + position + textLength, mData + position + count, static_cast<size_t>(tail));
    block[newLength] = 0;
    FreeText(mData);
    mData = block;
}
