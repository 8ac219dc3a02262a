#pragma once
// TXMLStringPool: the interning table of an XML document. Every tag name,
// attribute name and attribute value is stored once; Insert hands out a
// stable pointer to the stored copy, the same pointer for equal texts
// (compared case-sensitively). The copies live until Clear or destruction.
#include <cstddef>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/StringInt.h"

class TXMLStringPool {
public:
    typedef TStringInt<TDynamicStringAllocationStrategy> TString;

    TXMLStringPool() = default;
    TXMLStringPool(const TXMLStringPool&) = delete;
    TXMLStringPool& operator=(const TXMLStringPool&) = delete;

    const TString* Insert(std::string_view text);
    const TString* Insert(const TString& text) { return Insert(std::string_view(text.GetData())); }
    void Clear();
    size_t GetCount() const { return mTexts.size(); }

private:
    struct Hash {
        size_t operator()(std::string_view text) const;
    };

    // The stored texts never move (a deque grows at its end without moving
    // its elements); the index is keyed by views of their characters.
    std::deque<TString, TLibSTLAllocator<TString>> mTexts;
    std::unordered_map<std::string_view, const TString*, Hash, std::equal_to<std::string_view>,
                       TLibSTLAllocator<std::pair<const std::string_view, const TString*>>>
        mIndex;
};
