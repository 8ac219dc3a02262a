#pragma once
// TStringDict: an interning table. It keeps one copy of each distinct text,
// numbers the copies from 1 and hands out pointers to them that stay valid
// until Clear, a load or destruction. Texts compare byte for byte; the hash
// that picks a bucket ignores letter case.
//
// Text form: "NumStrings=<n>\n", then per entry "Index=<i>\n", the text, "\n"
// and the separator line "---#***#---\n". Binary form: a 32-bit count, then
// per entry a 32-bit index and the text's bytes with a zero byte.
#include <cstdint>

#include "TarnBase/General/Strings/StringInt.h"

class TFileObj;

class TStringDict {
public:
    TStringDict();
    ~TStringDict();
    TStringDict(const TStringDict&) = delete;
    TStringDict& operator=(const TStringDict&) = delete;

    void Clear();
    // The stored copy of text, made on its first insertion; null once every
    // index is taken.
    const TString* Insert(const TString& text);
    // Null for an index nobody holds.
    const TString* GetString(int index) const;
    // -1 for a text the dictionary does not hold.
    int GetIndex(const TString* text) const;
    int GetNumStrings() const;

    void SaveAscii(TFileObj* file) const;
    void LoadAscii(TFileObj* file);
    void SaveSubBinary(TFileObj* file) const;
    void LoadSubBinary(TFileObj* file);

    static uint32_t Hash(const char* text);

private:
    struct TImpl;

    // False (and nothing added) for an index outside 1 .. INT_MAX - 1.
    bool Add(int index, const TString& text);

    TImpl* mImpl;
};
