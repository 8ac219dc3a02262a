#pragma once
// TStringInt: the text type of the library, a template over the storage
// strategy (see StringAllocationStrategy.h). The heap string TString
// (TStringInt<TDynamicStringAllocationStrategy>) is used everywhere; the
// fixed-capacity twins TStringInt<TStaticStringAllocationStrategy<N>> exist
// for N = 16, 32, ... 4096 and never write past their array.
//
// Positions count from 0; operations do not check positions or counts, the
// caller keeps them in range. Operations returning a string return a new
// string of the same type; the others change the string and return it.
//
// The definitions live in StringOps.h (construction, editing, extracting,
// searching, comparing) and StringParse.h (numbers, readers, paths,
// formatting); reading and writing a word of a text file is in
// StringFile.cpp.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringAllocationStrategy.h"
#include "TarnBase/General/Strings/StringFwd.h"

#include <cstdarg>
#include <cstdint>

class TFileObj;

template <class S>
class TStringInt : public S {
public:
    typedef TLibVector<TStringInt> TStringVector;

    // --- Construction, assignment and access ---
    TStringInt() = default;
    TStringInt(const char* text);
    // The first count characters; the whole text when count, read as a
    // signed int, is negative or not below its length.
    TStringInt(const char* text, unsigned int count);
    TStringInt(const TStringInt& other) = default;
    TStringInt(TStringInt&& other) noexcept = default;
    ~TStringInt() = default;

    TStringInt& operator=(const char* text);
    TStringInt& operator=(const TStringInt& other) = default;
    TStringInt& operator=(TStringInt&& other) noexcept = default;
    TStringInt& SetText(const char* text);

    using S::GetData;
    using S::GetLength;
    operator const char*() const { return S::GetData(); }
    const char* begin() const { return S::GetData(); }
    const char* end() const { return S::GetData() + S::GetLength(); }
    char GetCharacter(int position) const { return S::GetData()[position]; }
    const char* GetCharacterAddress(int position) const { return S::GetData() + position; }
    bool IsEmpty() const { return S::GetData()[0] == 0; }
    // The content becomes count copies of character (empty for a zero one).
    TStringInt& CreateFilled(int count, char character);

    // Storage-level edits of the strategy.
    using S::AppendDataToBuffer;
    using S::CopyDataToBuffer;
    using S::InsertDataIntoBuffer;
    using S::PrependDataToBuffer;
    using S::RemoveSubstring;

    // --- Editing ---
    TStringInt& Append(const char* text);
    TStringInt& Append(char character);
    TStringInt& Prepend(const char* text);
    TStringInt& Insert(int position, const char* text);
    TStringInt& Insert(int position, char character);
    TStringInt& ReplaceSubstring(int position, int count, const char* text);
    TStringInt& ReplaceSubstring(int position, int count, char character);
    TStringInt& DeleteSubstring(int position, int count);
    TStringInt& LowerCase();
    TStringInt& UpperCase();
    // Both return the number of replacements.
    int Replace(char from, char to);
    int Replace(const char* find, const char* with);
    // The sets name the characters to remove, e.g. " \t\r\n".
    TStringInt& Trim(const char* set);
    TStringInt& TrimLeft(const char* set);
    TStringInt& TrimRight(const char* set);
    TStringInt& RemoveLeadingWhiteSpace(const char* set) { return TrimLeft(set); }
    TStringInt& RemoveTrailingWhiteSpace(const char* set) { return TrimRight(set); }

    // --- Extracting ---
    TStringInt Plus(const char* text) const;
    TStringInt Left(int count) const;
    TStringInt Right(int count) const;
    TStringInt Middle(int position, int count) const;
    TStringInt MiddleRange(int first, int last) const;
    TStringInt From(int position) const;
    TStringInt GetFirstWord(const char* separators) const;
    TStringInt GetFirstWord(char separator) const;
    void RemoveFirstWord(const char* separators);
    void RemoveFirstWord(char separator);
    TLibVector<TStringInt> Split(const char* separators) const;
    static TStringInt Join(const char* separator, const TLibVector<TStringInt>& parts);

    // --- Searching (-1 when not found) ---
    int FindSubstring(const char* pattern, int start = 0, bool caseSensitive = true) const;
    int FindSubstring(const TStringInt& pattern, int start = 0, bool caseSensitive = true) const;
    int FindAny(const char* set, int start = 0, bool caseSensitive = true) const;
    int FindAny(const TStringInt& set, int start = 0, bool caseSensitive = true) const;
    int FindLastOccurence(int character) const;
    // A negative position counts from the end.
    bool TestChar(int position, const char* set) const;
    bool TestChar(int position, char character) const;

    // --- Comparing ---
    // Case-sensitive: -1, 0 or 1 by unsigned bytes; otherwise the sign of the
    // case-insensitive comparison. A null text counts as empty.
    int Compare(const char* text, bool caseSensitive = true) const;
    int Compare(const char* text, bool caseSensitive, int count) const;
    // A null text is never equal.
    bool operator==(const char* text) const;
    bool operator==(const TStringInt& other) const { return Compare(other.GetData()) == 0; }
    bool operator!=(const TStringInt& other) const { return Compare(other.GetData()) != 0; }
    bool operator<(const TStringInt& other) const { return Compare(other.GetData()) < 0; }
    bool operator>(const TStringInt& other) const { return Compare(other.GetData()) > 0; }

    // --- Numbers to text (appended) ---
    TStringInt& Append(int value);
    TStringInt& AppendHex(unsigned int value);
    TStringInt& Append(float value, int digits);

    // --- Text to numbers ---
    int GetInteger() const;
    uint32_t GetUnsignedInteger() const;
    float GetFloat() const;
    bool IsInteger() const;
    bool IsFloat() const;
    bool IsAlpha(int position) const;
    bool IsNumeric(int position) const;
    bool IsAlphaNumeric(int position) const;

    // --- Reading values out of a line; next may be null ---
    bool ReadNextNumber(int* value, int* next, int start) const;
    bool ReadNextNumber(uint32_t* value, int* next, int start) const;
    bool ReadNextNumber(float* value, int* next, int start) const;
    bool ReadNextHexNumber(uint32_t* value, int* next, int start) const;
    // Field number index of a comma-separated line, read from just after the
    // first skipTo character unless skipTo is zero.
    bool ReadCSV(TStringInt* out, int index, char skipTo) const;
    TStringInt ReadNextQuotedString(int* next, int start) const;
    // Everything after the first '=' (else after the first blank).
    TStringInt ReadValue() const;

    // --- File names ('/' and '\' both separate) ---
    TStringInt ExtractFileName() const;
    TStringInt ExtractFilePath() const;
    TStringInt MakePath() const;

    // --- A word of a text file ---
    void Write(TFileObj& file) const;
    void Read(TFileObj& file);

    // --- Formatting (the arguments may refer to the string's own text) ---
    TStringInt& SPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    TStringInt& CreateFormattedString(const char* format, ...) __attribute__((format(printf, 2, 3)));

    static constexpr int kFormatBufferSize = 16384;
    static constexpr int kWordBufferSize = 65536;

private:
    using S::GetWritableData;

    TStringInt& FormatArguments(const char* format, va_list args);
    bool ReadNextValue(bool hex, int* next, int start, int* found) const;
    int FindLowered(const char* pattern, int start, bool any) const;
    // Long words of Read continue in this buffer, one per string type.
    static char* LongWordBuffer();
};

#include "TarnBase/General/Strings/StringOps.h"
#include "TarnBase/General/Strings/StringParse.h"

// The library builds these; other code uses them without instantiating.
extern template class TStringInt<TDynamicStringAllocationStrategy>;
extern template class TStringInt<TStaticStringAllocationStrategy<16>>;
extern template class TStringInt<TStaticStringAllocationStrategy<32>>;
extern template class TStringInt<TStaticStringAllocationStrategy<64>>;
extern template class TStringInt<TStaticStringAllocationStrategy<128>>;
extern template class TStringInt<TStaticStringAllocationStrategy<256>>;
extern template class TStringInt<TStaticStringAllocationStrategy<512>>;
extern template class TStringInt<TStaticStringAllocationStrategy<1024>>;
extern template class TStringInt<TStaticStringAllocationStrategy<2048>>;
extern template class TStringInt<TStaticStringAllocationStrategy<4096>>;
