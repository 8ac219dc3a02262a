#include "TarnBase/Files/XMLStringPool.h"

#include <functional>

// Only a bucket index: the standard hash reads eight bytes at a time.
size_t TXMLStringPool::Hash::operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }

const TXMLStringPool::TString* TXMLStringPool::Insert(std::string_view text) {
    auto found = mIndex.find(text);
    if (found != mIndex.end()) return found->second;
    TString& copy = mTexts.emplace_back();
    copy.CopyDataToBuffer(text.data(), static_cast<int>(text.size()));
    mIndex.emplace(std::string_view(copy.GetData(), text.size()), &copy);
    return &copy;
}

void TXMLStringPool::Clear() {
    mIndex.clear();
    mTexts.clear();
}
