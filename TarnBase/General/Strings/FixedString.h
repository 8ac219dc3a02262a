/*
 * Keeps the text inside the object, so copying and assigning need no heap. Assignment goes through
 * Copy, which moves just the characters in use, while the copy constructor takes the whole array.
 */
#pragma once
// TFixedString: text in an array of 1024 chars. Longer texts are cut to
// 1023 characters; the text always stays terminated.
#include <cstring>

class TFixedString {
public:
    static constexpr int kCapacity = 1024;

    TFixedString() { mData[0] = 0; }
    TFixedString(const char* text) { Copy(text); }
    TFixedString(const TFixedString& other) = default;
    TFixedString& operator=(const char* text) {
        Copy(text);
        return *this;
    }
    TFixedString& operator=(const TFixedString& other) {
        if (this != &other) Copy(other.mData);
        return *this;
    }

    const char* GetData() const { return mData; }

    bool operator<(const TFixedString& other) const { return std::strcmp(mData, other.mData) < 0; }
    bool operator>(const TFixedString& other) const { return std::strcmp(mData, other.mData) > 0; }
    bool operator==(const TFixedString& other) const { return std::strcmp(mData, other.mData) == 0; }

private:
    // Null counts as empty text. strnlen reads at most 1023 characters of the source, and memmove
    // allows text to point into mData itself.
    void Copy(const char* text) {
        size_t length = text ? strnlen(text, kCapacity - 1) : 0;
        std::memmove(mData, text ? text : "", length);
        mData[length] = 0;
    }

    char mData[kCapacity];
};
