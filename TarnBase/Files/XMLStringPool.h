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
    // One open-addressing slot: the text's hash and length, its first
    // characters (zero-padded) and the stored copy (null in a free slot).
    // Most names and values are short: they are compared in the slot itself
    // without visiting the stored copy.
    static constexpr size_t kInline = 16;
    struct TSlot {
        uint32_t mHash;
        uint32_t mLength;
        char mFirst[kInline];
        const TString* mText;
    };
    // The stored strings sit in fixed chunks that never move, so the
    // pointers handed out stay valid while the table grows.
    static constexpr size_t kChunkStrings = 32;

    static uint64_t Hash(std::string_view text);
    TString* NewString();
    void Rehash(size_t slots);

    TLibVector<TSlot> mSlots; // a power of two in size, at most half full
    TLibVector<TString*> mChunks;
    size_t mCount = 0;
};
