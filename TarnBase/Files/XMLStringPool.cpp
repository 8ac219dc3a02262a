#include "TarnBase/Files/XMLStringPool.h"

#include <cstring>
#include <new>

namespace {
constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

uint64_t Mix(uint64_t value) {
    value ^= value >> 32;
    value *= kMultiplier;
    return value ^ (value >> 29);
}

uint64_t Load64(const char* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

uint64_t Load32(const char* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

// The last 1 to 8 bytes of a text of `size` bytes ending at `end`, as one
// word, with whole-word loads that never read outside the text.
uint64_t LoadTail(const char* end, size_t count, size_t size) {
    if (size >= 8) return Load64(end - 8) >> (8 * (8 - count)); // overlaps bytes already hashed
    if (count >= 4) return Load32(end - count) | (Load32(end - 4) << 32);
    const char* start = end - count;
    return static_cast<unsigned char>(start[0]) |
           (static_cast<uint64_t>(static_cast<unsigned char>(start[count / 2])) << 8) |
           (static_cast<uint64_t>(static_cast<unsigned char>(end[-1])) << 16);
}
} // namespace

// Eight bytes at a time; the length is folded in so that texts differing
// only in trailing zero bits of the last word still differ.
uint64_t TXMLStringPool::Hash(std::string_view text) {
    const char* at = text.data();
    size_t left = text.size();
    uint64_t hash = text.size() * kMultiplier;
    while (left >= 8) {
        hash = (hash ^ Load64(at)) * kMultiplier;
        hash ^= hash >> 31;
        at += 8;
        left -= 8;
    }
    if (left) hash = (hash ^ LoadTail(at + left, left, text.size())) * kMultiplier;
    return Mix(hash);
}

TString* TXMLStringPool::NewString() {
    size_t inChunk = mCount % kChunkStrings;
    if (inChunk == 0 && mCount / kChunkStrings == mChunks.size()) {
        void* chunk = GetAllocatorInstance().Alloc(static_cast<uint32_t>(kChunkStrings * sizeof(TString)));
        mChunks.push_back(static_cast<TString*>(chunk));
    }
    return new (mChunks[mCount / kChunkStrings] + inChunk) TString;
}

void TXMLStringPool::Rehash(size_t slots) {
    TLibVector<TSlot> old(slots, TSlot{0, 0, {}, nullptr});
    old.swap(mSlots);
    size_t mask = mSlots.size() - 1;
    for (const TSlot& slot : old) {
        if (!slot.mText) continue;
        size_t at = slot.mHash & mask;
        while (mSlots[at].mText) at = (at + 1) & mask;
        mSlots[at] = slot;
    }
}

void TXMLStringPool::Reserve(size_t count) {
    size_t slots = mSlots.empty() ? 64 : mSlots.size();
    while ((mCount + count) * 2 > slots) slots *= 2;
    if (slots != mSlots.size()) Rehash(slots);
}

const TString* TXMLStringPool::Insert(std::string_view text) {
    if (text.empty()) text = std::string_view("", 0);
    if (const void* zero = std::memchr(text.data(), 0, text.size())) {
        text = text.substr(0, static_cast<size_t>(static_cast<const char*>(zero) - text.data()));
    }
    if ((mCount + 1) * 2 > mSlots.size()) Rehash(mSlots.empty() ? 64 : mSlots.size() * 2);
    uint32_t hash = static_cast<uint32_t>(Hash(text));
    uint32_t length = static_cast<uint32_t>(text.size());
    char first[kInline] = {};
    size_t inSlot = length < kInline ? length : kInline;
    std::memcpy(first, text.data(), inSlot);
    size_t mask = mSlots.size() - 1;
    size_t at = hash & mask;
    for (;; at = (at + 1) & mask) {
        const TSlot& slot = mSlots[at];
        if (!slot.mText) break;
        if (slot.mHash == hash && slot.mLength == length && std::memcmp(slot.mFirst, first, kInline) == 0 &&
            (length <= kInline ||
             std::memcmp(slot.mText->GetData() + kInline, text.data() + kInline, length - kInline) == 0)) {
            return slot.mText;
        }
    }
    TString* copy = NewString();
    copy->CopyDataToBuffer(text.data(), static_cast<int>(length));
    TSlot& slot = mSlots[at];
    slot.mHash = hash;
    slot.mLength = length;
    std::memcpy(slot.mFirst, first, kInline);
    slot.mText = copy;
    ++mCount;
    return copy;
}

void TXMLStringPool::Clear() {
    // Last made, first released, as the document's tree is.
    for (size_t i = mCount; i-- > 0;) mChunks[i / kChunkStrings][i % kChunkStrings].~TString();
    for (size_t i = mChunks.size(); i-- > 0;)
        GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(mChunks[i]));
    TLibVector<TString*>().swap(mChunks);
    TLibVector<TSlot>().swap(mSlots);
    mCount = 0;
}
