#include "TarnBase/Files/XMLStringPool.h"

size_t TXMLStringPool::Hash::operator()(std::string_view text) const {
    uint32_t hash = 0x811c9dc5u;
    for (unsigned char c : text) {
        hash *= 16777619u;
        hash ^= c;
    }
    return hash;
}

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
