#pragma once
// TUnicodeString: 16-bit text held through one pointer to a shared record of
// a text pointer and a reference count. Copies share the record; every change
// builds a new buffer, so a change never shows in another copy (PopChar aside,
// which shortens every sharer on purpose). The length is never stored: it is
// found by scanning for the zero unit.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

class TEncoding;

class TUnicodeString {
public:
    TUnicodeString();
    TUnicodeString(const char16_t* text);
    // Decodes `text` with `encoding` (null: the manager's default).
    TUnicodeString(const char* text, const TEncoding* encoding);
    // Decodes `text` with the default encoding.
    TUnicodeString(const TString& text);
    TUnicodeString(const TUnicodeString& other);
    TUnicodeString& operator=(const TUnicodeString& other);
    ~TUnicodeString();

    const char16_t* GetData() const { return mRecord->mText; }
    operator const char16_t*() const { return mRecord->mText; }
    int GetLength() const;
    char16_t GetCharacter(int i) const { return mRecord->mText[i]; }

    void SetText(const char16_t* text);
    void Append(const char16_t* text);
    void Append(const TUnicodeString& text);
    void Insert(int pos, const char16_t* text, int count);
    void Insert(int pos, char16_t ch);
    void Prepend(const char16_t* text);
    void DeleteSubstring(int pos, int count);

    // Units first to last inclusive, cut at the end of the text.
    TUnicodeString MiddleRange(int first, int last) const;
    // Position of the first unit at or after `start` that occurs in `set`, or -1.
    int FindAny(const char16_t* set, int start) const;
    // Drops the last unit in the shared buffer: every sharer loses it.
    void PopChar() const;

private:
    struct TRefString : TBaseAllocator {
        char16_t* mText;
        int32_t mRefCount;
    };

    void ReleaseRefString();
    void CopyOnWrite(int size);
    void NewRefString(const char16_t* text, int start, int size);
    void NewRefString(const char* text, const TEncoding* encoding);
    // Makes a new record owning `buffer` and drops the old one.
    void Adopt(char16_t* buffer);

    TRefString* mRecord;
};
