#include "TarnBase/Files/XMLStringPool.h"

size_t TXMLStringPool::Hash::operator()(std::string_view text) const {
    uint32_t hash = 0x811c9dc5u;
    for (unsigned char c : text) {
        hash *= 16777619u;
        hash ^= c;
    }
    return hash;
}

// Node-based storage: a stored text never moves, so its address stays valid.
const TXMLStringPool::TString* TXMLStringPool::Insert(std::string_view text) {
    auto found = mTexts.find(text);
    if (found != mTexts.end()) return &*found;
    TString copy;
    copy.CopyDataToBuffer(text.data(), static_cast<int>(text.size()));
    return &*mTexts.emplace(std::move(copy)).first;
}
