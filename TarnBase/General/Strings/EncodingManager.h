#pragma once
// TEncodingManager: the one owner of the encodings of the process. Finds them
// by name ("cp1252", "iso-8859-1", "utf-8"; names are case-sensitive and any
// other name selects the ID-0 encoding, "cp1252") or by ID, and holds the
// default encoding, "utf-8" from the start.
#include "TarnBase/General/Strings/Encoding.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TUnicodeString;

class TEncodingManager {
public:
    TEncodingManager();
    ~TEncodingManager();
    TEncodingManager(const TEncodingManager&) = delete;
    TEncodingManager& operator=(const TEncodingManager&) = delete;

    TEncoding* GetEncoding(const TString& name) const;
    TEncoding* GetEncoding(unsigned char id) const;
    void SetDefaultEncoding(const TString& name);
    TEncoding* GetDefaultEncoding() const { return mDefault; }

    // `text` encoded in the default encoding.
    TString FromUnicode(const TUnicodeString& text);

    // The one character `c` of code page `codePage` as a 16-bit unit; 0 when
    // it is no character on its own there (or is the zero byte).
    static char16_t TranslateCodePageChar(char c, int codePage);

private:
    void Register(const char* name, TEncoding* encoding);

    TLibMap<TString, TEncoding*> mEncodings;
    TEncoding* mDefault;
};

TEncodingManager& NotInlinedSingletonTEncodingManager();

namespace TEncodingManagerSingleton {
extern TEncodingManager* rObject;
extern bool bInitialised;
} // namespace TEncodingManagerSingleton

inline TEncodingManager& GetEncodingManager() {
    if (!TEncodingManagerSingleton::bInitialised) {
        TEncodingManagerSingleton::rObject = &NotInlinedSingletonTEncodingManager();
        TEncodingManagerSingleton::bInitialised = true;
    }
    return *TEncodingManagerSingleton::rObject;
}
