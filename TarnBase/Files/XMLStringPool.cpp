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

// The first min(size, 8) bytes at `at` as one word, zero-padded, read
// without touching a byte past them.
uint64_t Prefix(const char* at, size_t size) {
    if (size >= 8) return Load64(at);
    if (size >= 4) return Load32(at) | ((Load32(at + size - 4) >> (8 * (8 - size))) << 32);
    uint64_t word = 0;
    for (size_t i = 0; i < size; ++i) word |= static_cast<uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return word;
}

void Prefixes(std::string_view text, uint64_t (&words)[2]) {
    words[0] = Prefix(text.data(), text.size());
    words[1] = text.size() > 8 ? Prefix(text.data() + 8, text.size() - 8) : 0;
}

// Whether one of the first min(size, 8) bytes of the word is zero.
bool HasZeroByte(uint64_t word, size_t size) {
    if (size < 8) word |= ~0ull << (8 * size);
    return ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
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
    TLibVector<TSlot> old(slots, TSlot{0, 0});
    old.swap(mSlots);
    size_t mask = mSlots.size() - 1;
    for (const TSlot& slot : old) {
        if (!slot.mNumber) continue;
        size_t at = slot.mHash & mask;
        while (mSlots[at].mNumber) at = (at + 1) & mask;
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
    // The first characters are built in registers: a word read back from a
    // byte-wise copy on the stack would stall until the copy is done. The
    // words also show a zero byte among the first characters.
    uint64_t first[2];
    Prefixes(text, first);
    bool zero = HasZeroByte(first[0], text.size()) || (text.size() > 8 && HasZeroByte(first[1], text.size() - 8)) ||
                (text.size() > kInline && std::memchr(text.data() + kInline, 0, text.size() - kInline));
    if (zero) {
        text = text.substr(0, strnlen(text.data(), text.size()));
        Prefixes(text, first);
    }
    uint64_t fullHash = Hash(text);
    TRecent& recent = mRecent[(fullHash >> 32) % kRecent];
    if (recent.mText && recent.mHash == static_cast<uint32_t>(fullHash) && recent.mLength == text.size() &&
        recent.mFirst[0] == first[0] && recent.mFirst[1] == first[1] &&
        (text.size() <= kInline ||
         std::memcmp(recent.mText->GetData() + kInline, text.data() + kInline, text.size() - kInline) == 0)) {
        return recent.mText;
    }
    const TString* found = Find(text, fullHash);
    recent.mHash = static_cast<uint32_t>(fullHash);
    recent.mLength = static_cast<uint32_t>(text.size());
    recent.mFirst[0] = first[0];
    recent.mFirst[1] = first[1];
    recent.mText = found;
    return found;
}

const TString* TXMLStringPool::Find(std::string_view text, uint64_t fullHash) {
    if ((mCount + 1) * 2 > mSlots.size()) Rehash(mSlots.empty() ? 64 : mSlots.size() * 2);
    uint32_t hash = static_cast<uint32_t>(fullHash);
    size_t mask = mSlots.size() - 1;
    size_t at = hash & mask;
    for (;; at = (at + 1) & mask) {
        const TSlot& slot = mSlots[at];
        if (!slot.mNumber) break;
        if (slot.mHash != hash) continue;
        const char* stored = StringAt(slot.mNumber).GetData();
        // Stops at the stored copy's end: a shorter copy is never read past.
        if (std::strncmp(stored, text.data(), text.size()) == 0 && stored[text.size()] == 0) {
            return &StringAt(slot.mNumber);
        }
    }
    TString* copy = NewString();
    copy->CopyDataToBuffer(text.data(), static_cast<int>(text.size()));
    ++mCount;
    mSlots[at] = TSlot{hash, static_cast<uint32_t>(mCount)};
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
    for (TRecent& recent : mRecent) recent = TRecent{};
}
