#pragma once
// TStaticString: a view of text it does not own (a literal or other text
// that outlives it). Comparisons are byte by byte as unsigned characters.
#include <cstring>

class TStaticString {
public:
    TStaticString() : mText(nullptr) {}
    TStaticString(const char* text) : mText(text) {}

    const char* GetData() const { return mText; }
    operator const char*() const { return mText; }
    int GetLength() const { return mText ? static_cast<int>(std::strlen(mText)) : 0; }

    bool operator<(const TStaticString& other) const { return std::strcmp(mText, other.mText) < 0; }
    bool operator>(const TStaticString& other) const { return std::strcmp(mText, other.mText) > 0; }
    bool operator==(const TStaticString& other) const { return std::strcmp(mText, other.mText) == 0; }

    // As TStringInt::FindSubstring on a copy of the text.
    int FindSubstring(const char* pattern, int start, bool caseSensitive) const;

private:
    const char* mText;
};
