#pragma once
// TXMLStringPool: the interning table of an XML document. Every tag name,
// attribute name and attribute value is stored once; Insert hands out a
// stable pointer to the stored copy, the same pointer for equal texts
// (compared case-sensitively). The copies live until Clear or destruction.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TXMLStringPool {
public:
    TXMLStringPool() = default;
    TXMLStringPool(const TXMLStringPool&) = delete;
    TXMLStringPool& operator=(const TXMLStringPool&) = delete;
    ~TXMLStringPool() { Clear(); }

    // A text is taken up to its first zero byte, as a stored string ends there.
    const TString* Insert(std::string_view text);
    const TString* Insert(const TString& text) { return Insert(std::string_view(text.GetData())); }
    // Makes room for count more texts at once, so that filling the pool
    // rehashes nothing.
    void Reserve(size_t count);
    void Clear();
    size_t GetCount() const { return mCount; }

private:
    // One open-addressing slot: the text's hash and the number of its
    // stored copy counted from 1 (0 in a free slot). Eight bytes a slot keep
    // the table small enough to stay in the cache while a large document
    // adds new texts at random places in it.
    struct TSlot {
        uint32_t mHash;
        uint32_t mNumber;
    };
    // The stored strings sit in fixed chunks that never move, so the
    // pointers handed out stay valid while the table grows.
    static constexpr size_t kChunkStrings = 32;

    // The texts inserted last, one per hash bucket: a document repeats a few
    // tag and attribute names over and over, and these are answered from
    // here without visiting the table or the stored copy. Each remembers its
    // first characters, zero-padded, as two words.
    static constexpr size_t kRecent = 256;
    static constexpr size_t kInline = 16;
    struct TRecent {
        uint32_t mHash;
        uint32_t mLength;
        uint64_t mFirst[2];
        const TString* mText;
    };

    static uint64_t Hash(std::string_view text);
    // The stored copy of text, made when there is none.
    const TString* Find(std::string_view text, uint64_t fullHash);
    TString* NewString();
    const TString& StringAt(uint32_t number) const {
        return mChunks[(number - 1) / kChunkStrings][(number - 1) % kChunkStrings];
    }
    void Rehash(size_t slots);

    TLibVector<TSlot> mSlots; // a power of two in size, at most half full
    TLibVector<TString*> mChunks;
    size_t mCount = 0;
    TRecent mRecent[kRecent] = {};
};
