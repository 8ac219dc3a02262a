#pragma once
// TXMLStringPool: the interning table of an XML document. Every tag name,
// attribute name and attribute value is stored once; Insert hands out a
// stable pointer to the stored copy, the same pointer for equal texts
// (compared case-sensitively). The copies live until Clear or destruction.
#include <cstddef>
#include <string_view>
#include <unordered_set>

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
    void Clear() { mTexts.clear(); }
    size_t GetCount() const { return mTexts.size(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const;
        size_t operator()(const TString& text) const { return (*this)(std::string_view(text.GetData())); }
    };
    struct Equal {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return View(a) == View(b);
        }
        static std::string_view View(std::string_view text) { return text; }
        static std::string_view View(const TString& text) { return std::string_view(text.GetData()); }
    };

    std::unordered_set<TString, Hash, Equal, TLibSTLAllocator<TString>> mTexts;
};
