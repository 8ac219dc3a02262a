/*
 * Builds the process's one TEncodingManager on first use and converts text through its default
 * encoding. The constructor fills a map from name to encoding object, and the destructor frees
 * those objects, so pointers handed out by either GetEncoding are borrowed. A lookup by name falls
 * back to ID 0, while a lookup by ID gives null when nothing matches.
 */
#include "TarnBase/General/Strings/EncodingManager.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/General/Strings/UnicodeString.h"

namespace TEncodingManagerSingleton {
TEncodingManager* rObject = nullptr;
bool bInitialised = false;
} // namespace TEncodingManagerSingleton

TEncodingManager& NotInlinedSingletonTEncodingManager() {
    static TEncodingManager manager;
    return manager;
}

TEncodingManager::TEncodingManager() : mDefault(nullptr) {
    Register("cp1252", new TEncoding_cp1252);
    Register("iso-8859-1", new TEncoding_ISO_8859_1);
    Register("utf-8", new TEncoding_UTF_8);
    auto it = mEncodings.find("utf-8");
    // mDefault borrows an object that mEncodings owns and is never freed on its own.
    mDefault = it != mEncodings.end() ? it->second : GetEncoding(static_cast<unsigned char>(0));
}

TEncodingManager::~TEncodingManager() {
    // The encodings hold nothing but their virtual table: their storage is
    // simply handed back.
    for (auto& entry : mEncodings) TBaseAllocator::operator delete(entry.second);
    mEncodings.clear();
}

void TEncodingManager::Register(const char* name, TEncoding* encoding) { mEncodings[name] = encoding; }

TEncoding* TEncodingManager::GetEncoding(const TString& name) const {
    auto it = mEncodings.find(name);
    if (it != mEncodings.end()) return it->second;
    return GetEncoding(static_cast<unsigned char>(0));
}

TEncoding* TEncodingManager::GetEncoding(unsigned char id) const {
    for (const auto& entry : mEncodings)
        if (entry.second->GetID() == id) return entry.second;
    return nullptr;
}

void TEncodingManager::SetDefaultEncoding(const TString& name) { mDefault = GetEncoding(name); }

TString TEncodingManager::FromUnicode(const TUnicodeString& text) {
    // GetEncodedLength leaves out the terminator but FromUnicode counts it, hence n + 1 for both
    // the block and the size passed on.
    int n = mDefault->GetEncodedLength(text.GetData());
    char* buffer = reinterpret_cast<char*>(GetAllocatorInstance().Alloc(static_cast<uint32_t>(n + 1)));
    // Leaves an empty text to read if the encoder returns false without writing, since its result
    // is not checked.
    buffer[0] = 0;
    mDefault->FromUnicode(text.GetData(), buffer, n + 1);
    TString result(buffer);
    GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(buffer));
    return result;
}

char16_t TEncodingManager::TranslateCodePageChar(char c, int codePage) {
    char text[2] = {c, 0};
    WCHAR units[4] = {0, 0, 0, 0};
    // With a length of -1 the terminator is converted and counted too, so one complete character
    // gives 2. A zero byte gives 1 and a lone lead byte fails with 0; both end up as 0.
    int count = MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, text, -1, units, 4);
    return count == 2 ? units[0] : 0;
}
