/*
 * Defines the members of a string class template whose storage is handled by its base class S.
 * Reading goes through GetData and GetLength. Edits end either in one of the base's buffer calls
 * or in direct writes through GetWritableData, and editing calls that return the string itself can
 * be chained. Extracting methods leave the string alone and return new objects. Where a result has
 * to be assembled first, as in CreateFilled, the text overload of Replace and Join, it is built in
 * a scratch block from the shared allocator, handed over, and then released.
 */
#pragma once
// TStringInt: construction, editing, extracting, searching and comparing.
// Included by StringInt.h; include that header rather than this one.
#include "TarnBase/General/Strings/StringInt.h"
#include "Platform/Win32/Win32Crt.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace TStringDetail {
// The test of c comes first because strchr also finds the terminator: without it a zero character
// would count as a member of every set. A null set contains nothing.
inline bool InSet(const char* set, char c) { return c && set && std::strchr(set, c); }

// Lower case of the current locale; the ASCII range needs no library call.
inline int Lower(char c) {
    // Bytes from 128 up are negative where char is signed, and tolower accepts only unsigned char
    // values or EOF, hence the cast.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 128) return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
    return std::tolower(u);
}

// Whether c equals, ignoring case, one of the characters of set.
inline bool InSetNoCase(const char* set, char c) {
    int lc = Lower(c);
    for (; *set; ++set)
        if (Lower(*set) == lc) return true;
    return false;
}

// Subtracting the two comparisons gives exactly -1, 0 or 1: for -7 it is 0 - 1 = -1.
inline int Sign(int value) { return (value > 0) - (value < 0); }

// The allocator takes a 32-bit size, so larger requests would be cut. Blocks must go back through
// HeapFree, not through free or delete.
inline unsigned char* HeapAlloc(size_t size) { return GetAllocatorInstance().Alloc(static_cast<uint32_t>(size)); }
inline void HeapFree(void* block) { GetAllocatorInstance().Unalloc(static_cast<unsigned char*>(block)); }
} // namespace TStringDetail

// --- Construction ---

template <class S>
TStringInt<S>::TStringInt(const char* text) {
    S::CopyDataToBuffer(text, -1);
}

template <class S>
TStringInt<S>::TStringInt(const char* text, unsigned int count) {
    // The count has to fit an int: 0xFFFFFFFF would turn into -1, the value the uncounted
    // constructor passes.
    S::CopyDataToBuffer(text, static_cast<int>(count));
}

template <class S>
TStringInt<S>& TStringInt<S>::operator=(const char* text) {
    // Assigning the string's own data pointer leaves it untouched. Only the exact start address is
    // recognised; a pointer further into the text takes the normal copy.
    if (text != GetData()) S::CopyDataToBuffer(text, -1);
    return *this;
}

template <class S>
TStringInt<S>& TStringInt<S>::SetText(const char* text) {
    S::CopyDataToBuffer(text, -1);
    return *this;
}

template <class S>
TStringInt<S>& TStringInt<S>::CreateFilled(int count, char character) {
    if (count < 0) count = 0;
    // The extra byte holds the terminator, so a count of 0 still gets a valid one-byte block.
    char* filled = reinterpret_cast<char*>(TStringDetail::HeapAlloc(static_cast<size_t>(count) + 1));
    std::memset(filled, character, static_cast<size_t>(count));
    filled[count] = 0;
    S::CopyDataToBuffer(filled, -1);
    TStringDetail::HeapFree(filled);
    return *this;
}

// --- Editing ---

template <class S>
TStringInt<S>& TStringInt<S>::Append(const char* text) {
    S::AppendDataToBuffer(text);
    return *this;
}

template <class S>
TStringInt<S>& TStringInt<S>::Append(char character) {
    // The base works on terminated text, so the character is wrapped in a two-byte string. A zero
    // character therefore arrives as an empty text.
    const char text[2] = {character, 0};
    S::AppendDataToBuffer(text);
    return *this;
}

template <class S>
TStringInt<S>& TStringInt<S>::Prepend(const char* text) {
    S::PrependDataToBuffer(text);
    return *this;
}

template <class S>
TStringInt<S>& TStringInt<S>::Insert(int position, const char* text) {
    S::InsertDataIntoBuffer(position, text);
    return *this;
}

template <class S>
TStringInt<S>& TStringInt<S>::Insert(int position, char character) {
    const char text[2] = {character, 0};
    S::InsertDataIntoBuffer(position, text);
    return *this;
}

template <class S>
TStringInt<S>& TStringInt<S>::ReplaceSubstring(int position, int count, const char* text) {
    S::ReplaceSubstring(position, count, text);
    return *this;
}

template <class S>
TStringInt<S>& TStringInt<S>::ReplaceSubstring(int position, int count, char character) {
    const char text[2] = {character, 0};
    S::ReplaceSubstring(position, count, text);
    return *this;
}

template <class S>
TStringInt<S>& TStringInt<S>::DeleteSubstring(int position, int count) {
    S::RemoveSubstring(position, count);
    return *this;
}

template <class S>
TStringInt<S>& TStringInt<S>::LowerCase() {
    if (!IsEmpty()) _strlwr(GetWritableData());
    return *this;
}

template <class S>
TStringInt<S>& TStringInt<S>::UpperCase() {
    if (!IsEmpty()) _strupr(GetWritableData());
    return *this;
}

// Every occurrence is replaced and counted, so replacing by the zero
// character cuts the text at the first one.
template <class S>
int TStringInt<S>::Replace(char from, char to) {
    // The length is read before the first write, so writing zero characters does not shorten the
    // loop: replacing ',' by zero in "a,b,c" still returns 2.
    int length = GetLength();
    if (!length || !from) return 0;
    char* text = GetWritableData();
    int replaced = 0;
    for (int i = 0; i < length; ++i)
        if (text[i] == from) {
            text[i] = to;
            ++replaced;
        }
    return replaced;
}

// One left-to-right pass with the Knuth-Morris-Pratt table of find; matches
// do not overlap. The result grows in a scratch block in steps of 8192 bytes
// and is copied into the string once.
template <class S>
int TStringInt<S>::Replace(const char* find, const char* with) {
    // A null or empty pattern leaves here, before anything is allocated; the code below needs at
    // least one character for table[0] and find[0].
    int findLength = find ? static_cast<int>(std::strlen(find)) : 0;
    if (!findLength) return 0;
    if (!with) with = "";
    int withLength = static_cast<int>(std::strlen(with));

    int* table = reinterpret_cast<int*>(TStringDetail::HeapAlloc(sizeof(int) * static_cast<size_t>(findLength)));
    table[0] = 0;
    // table[i] is the length of the longest proper prefix of find that also ends at i; "abab"
    // gives 0, 0, 1, 2. After a mismatch k falls back to table[k - 1], so characters already read
    // are not read again.
    for (int i = 1, k = 0; i < findLength; ++i) {
        while (k > 0 && find[i] != find[k]) k = table[k - 1];
        if (find[i] == find[k]) ++k;
        table[i] = k;
    }

    const size_t kStep = 8192;
    size_t capacity = kStep, used = 0;
    char* result = reinterpret_cast<char*>(TStringDetail::HeapAlloc(capacity));
    auto put = [&](const char* piece, size_t count) {
        // The extra 1 keeps room for the terminator, which is written after the last put without
        // another check.
        if (used + count + 1 > capacity) {
            // Rounds to a multiple of the step strictly above the need: 8193 bytes give 1 * 8192 +
            // 8192 = 16384.
            size_t grown = (used + count + 1) / kStep * kStep + kStep;
            char* bigger = reinterpret_cast<char*>(TStringDetail::HeapAlloc(grown));
            std::memcpy(bigger, result, used);
            TStringDetail::HeapFree(result);
            result = bigger;
            capacity = grown;
        }
        std::memcpy(result + used, piece, count);
        used += count;
    };

    // The string itself stays unchanged until the final copy, so find and with may point into its
    // own text.
    const char* text = GetData();
    int length = GetLength(), copied = 0, replaced = 0;
    // k is the number of pattern characters matched by the text ending at i. It is reset on a full
    // match, so find[k] stays inside the pattern.
    for (int i = 0, k = 0; i < length; ++i) {
        while (k > 0 && text[i] != find[k]) k = table[k - 1];
        if (text[i] == find[k]) ++k;
        if (k == findLength) {
            // With find "ab" in "xaby" the match completes at i = 2 and starts at 2 + 1 - 2 = 1:
            // "x" is put, then the replacement, and copied becomes 3.
            int match = i + 1 - findLength;
            put(text + copied, static_cast<size_t>(match - copied));
            put(with, static_cast<size_t>(withLength));
            copied = i + 1;
            // Starting from 0 instead of table[k - 1] is what prevents overlaps: "aa" is found
            // once in "aaa".
            k = 0;
            ++replaced;
        }
    }
    // Adds what follows the last match. Without a match this is the whole text, which is then
    // written back with the same content.
    put(text + copied, static_cast<size_t>(length - copied));
    result[used] = 0;
    S::CopyDataToBuffer(result, static_cast<int>(used));
    TStringDetail::HeapFree(result);
    TStringDetail::HeapFree(table);
    return replaced;
}

template <class S>
TStringInt<S>& TStringInt<S>::Trim(const char* set) {
    TrimLeft(set);
    return TrimRight(set);
}

template <class S>
TStringInt<S>& TStringInt<S>::TrimLeft(const char* set) {
    if (!set) return *this;
    // strspn stops at the terminator, so a text made up only of characters from the set gives its
    // full length and is removed entirely.
    int run = static_cast<int>(std::strspn(GetData(), set));
    if (run) S::RemoveSubstring(0, run);
    return *this;
}

template <class S>
TStringInt<S>& TStringInt<S>::TrimRight(const char* set) {
    const char* text = GetData();
    // end moves back to just after the last character to keep: for "ab  " and a blank it goes from
    // 4 to 2, and two characters are removed at position 2. A null set stops the walk at once,
    // which matches TrimLeft.
    int length = GetLength(), end = length;
    while (end > 0 && TStringDetail::InSet(set, text[end - 1])) --end;
    if (end < length) S::RemoveSubstring(end, length - end);
    return *this;
}

// --- Extracting ---

template <class S>
TStringInt<S> TStringInt<S>::Plus(const char* text) const {
    TStringInt result(*this);
    result.AppendDataToBuffer(text);
    return result;
}

template <class S>
TStringInt<S> TStringInt<S>::Left(int count) const {
    // A negative count asks for the whole text here, whereas Right treats it as 0.
    if (count < 0) return *this;
    return TStringInt(GetData(), static_cast<unsigned int>(count));
}

template <class S>
TStringInt<S> TStringInt<S>::Right(int count) const {
    int length = GetLength();
    // Clamping keeps the start pointer inside the text: a count of 9 on five characters becomes 5
    // and starts at the first one.
    if (count < 0) count = 0;
    if (count > length) count = length;
    return TStringInt(GetData() + length - count);
}

template <class S>
TStringInt<S> TStringInt<S>::Middle(int position, int count) const {
    int length = GetLength();
    // A position at the length points to the terminator and gives an empty text. Raising a
    // negative position to 0 does not reduce count: position -2 with count 3 asks for the first
    // three characters.
    if (position < 0) position = 0;
    if (position > length) position = length;
    if (count < 0) return TStringInt(GetData() + position);
    return TStringInt(GetData() + position, static_cast<unsigned int>(count));
}

// last = first - 1 gives the empty text; a smaller last everything from first.
template <class S>
TStringInt<S> TStringInt<S>::MiddleRange(int first, int last) const {
    if (last == first - 1) return TStringInt();
    if (last < first - 1) return Middle(first, -1);
    // Both ends are included, so 2 to 4 asks for three characters.
    return Middle(first, last - first + 1);
}

template <class S>
TStringInt<S> TStringInt<S>::From(int position) const {
    int length = GetLength();
    // A negative position counts from the end: -2 in "hello" becomes 3 and gives "lo". Positions
    // outside the text give an empty result instead of being clamped as in Middle.
    if (position < 0) position += length;
    if (position < 0 || position >= length) return TStringInt();
    return TStringInt(GetData() + position);
}

// Leading separators belong to the word; after the first other character
// the next separator (or a line break) ends it.
template <class S>
TStringInt<S> TStringInt<S>::GetFirstWord(const char* separators) const {
    const char* text = GetData();
    bool seenWord = false;
    int i = 0;
    for (; text[i]; ++i) {
        // With a blank as separator " ab cd" gives " ab": the first blank is passed while seenWord
        // is still false, and the second one stops the loop and is left out.
        bool separator = text[i] == '\n' || TStringDetail::InSet(separators, text[i]);
        if (!seenWord)
            seenWord = !separator;
        else if (separator)
            break;
    }
    return TStringInt(text, static_cast<unsigned int>(i));
}

template <class S>
TStringInt<S> TStringInt<S>::GetFirstWord(char separator) const {
    // A zero separator makes an empty set, so only a line break can end the word.
    const char set[2] = {separator, 0};
    return GetFirstWord(set);
}

// Removes everything up to and including the first separator (a line break
// counts too, but not as the first character); empty when nothing follows.
template <class S>
void TStringInt<S>::RemoveFirstWord(const char* separators) {
    const char* text = GetData();
    for (int i = 0; text[i]; ++i) {
        // A separator at the very start counts as the first one, so " ab cd" becomes "ab cd",
        // although GetFirstWord returns " ab" for the same text. The i > 0 test applies only to a
        // line break that is not in the set itself.
        if (TStringDetail::InSet(separators, text[i]) || (text[i] == '\n' && i > 0)) {
            if (text[i + 1])
                S::RemoveSubstring(0, i + 1);
            else
                S::CopyDataToBuffer(nullptr, -1);
            return;
        }
    }
    S::CopyDataToBuffer(nullptr, -1);
}

template <class S>
void TStringInt<S>::RemoveFirstWord(char separator) {
    const char set[2] = {separator, 0};
    RemoveFirstWord(set);
}

// One separator at the very start produces no field; every further
// separator between fields, and the end after a separator, an empty one.
template <class S>
TLibVector<TStringInt<S>> TStringInt<S>::Split(const char* separators) const {
    // Before means nothing has been read, Between that the last character was a separator, Inside
    // that a field is open from start. ",a,,b," split at commas gives "a", "", "b", "". An empty
    // text never leaves Before and gives no fields; with null separators a non-empty text is one
    // single field.
    enum { Before, Between, Inside } state = Before;
    TLibVector<TStringInt> fields;
    const char* text = GetData();
    int start = 0;
    for (int i = 0; text[i]; ++i) {
        bool separator = TStringDetail::InSet(separators, text[i]);
        if (state == Inside) {
            if (separator) {
                fields.emplace_back(text + start, static_cast<unsigned int>(i - start));
                state = Between;
            }
        } else if (separator) {
            if (state == Between) fields.emplace_back();
            state = Between;
        } else {
            start = i;
            state = Inside;
        }
    }
    if (state == Inside)
        fields.emplace_back(text + start);
    else if (state == Between)
        fields.emplace_back();
    return fields;
}

template <class S>
TStringInt<S> TStringInt<S>::Join(const char* separator, const TLibVector<TStringInt>& parts) {
    if (!separator) separator = "";
    size_t separatorLength = std::strlen(separator), total = 0;
    // Counts one separator for each part, one more than gets written, so the block is always large
    // enough: "a", "b", "c" with ", " reserve 9 + 1 bytes and use 7 + 1.
    for (const TStringInt& part : parts) total += static_cast<size_t>(part.GetLength()) + separatorLength;
    char* joined = reinterpret_cast<char*>(TStringDetail::HeapAlloc(total + 1));
    char* out = joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) {
            std::memcpy(out, separator, separatorLength);
            out += separatorLength;
        }
        size_t length = static_cast<size_t>(parts[i].GetLength());
        std::memcpy(out, parts[i].GetData(), length);
        out += length;
    }
    *out = 0;
    TStringInt result(joined);
    TStringDetail::HeapFree(joined);
    return result;
}

// --- Searching ---

// Case-insensitive search of a pattern or of any character of a set,
// comparing lower-cased characters.
template <class S>
int TStringInt<S>::FindLowered(const char* pattern, int start, bool any) const {
    // Neither start nor pattern is checked here: callers must pass a start from 0 to the length
    // and a pattern that is not null.
    const char* text = GetData();
    if (any) {
        for (int i = start; text[i]; ++i)
            if (TStringDetail::InSetNoCase(pattern, text[i])) return i;
        return -1;
    }
    // An empty pattern is found at start, as strstr does in the case-sensitive search.
    if (!*pattern) return start;
    int first = TStringDetail::Lower(*pattern);
    for (int i = start; text[i]; ++i) {
        if (TStringDetail::Lower(text[i]) != first) continue;
        // The first character is known to match. At the end of the text the terminator differs
        // from any remaining pattern character, so the comparison cannot run past it.
        int k = 1;
        while (pattern[k] && TStringDetail::Lower(text[i + k]) == TStringDetail::Lower(pattern[k])) ++k;
        if (!pattern[k]) return i;
    }
    return -1;
}

template <class S>
int TStringInt<S>::FindSubstring(const char* pattern, int start, bool caseSensitive) const {
    int length = GetLength();
    // A start equal to the length is allowed and points to the terminator, where only an empty
    // pattern can be found.
    if (!pattern || start < 0 || start > length) return -1;
    if (!caseSensitive) return FindLowered(pattern, start, false);
    const char* found = std::strstr(GetData() + start, pattern);
    // The result counts from the beginning of the text, not from start, so it can be passed on as
    // a position.
    return found ? static_cast<int>(found - GetData()) : -1;
}

template <class S>
int TStringInt<S>::FindSubstring(const TStringInt& pattern, int start, bool caseSensitive) const {
    return FindSubstring(pattern.GetData(), start, caseSensitive);
}

template <class S>
int TStringInt<S>::FindAny(const char* set, int start, bool caseSensitive) const {
    int length = GetLength();
    // An empty set finds nothing, while an empty pattern in FindSubstring is found at start.
    if (!set || !*set || start < 0 || start > length) return -1;
    if (!caseSensitive) return FindLowered(set, start, true);
    const char* found = std::strpbrk(GetData() + start, set);
    return found ? static_cast<int>(found - GetData()) : -1;
}

template <class S>
int TStringInt<S>::FindAny(const TStringInt& set, int start, bool caseSensitive) const {
    return FindAny(set.GetData(), start, caseSensitive);
}

template <class S>
int TStringInt<S>::FindLastOccurence(int character) const {
    // strrchr includes the terminator in its search, so character 0 returns the length rather than
    // -1.
    const char* found = std::strrchr(GetData(), character);
    return found ? static_cast<int>(found - GetData()) : -1;
}

template <class S>
bool TStringInt<S>::TestChar(int position, const char* set) const {
    int length = GetLength();
    // Negative positions count from the end: -1 is the last character. In a five-character text -6
    // becomes -1 and is refused, so the index below is always valid.
    if (position < 0) position += length;
    if (position < 0 || position >= length) return false;
    return TStringDetail::InSet(set, GetData()[position]);
}

template <class S>
bool TStringInt<S>::TestChar(int position, char character) const {
    int length = GetLength();
    if (position < 0) position += length;
    if (position < 0 || position >= length) return false;
    return GetData()[position] == character;
}

// --- Comparing ---

// Comparisons of any text, string object or not: equality where letters
// match either case, and whether a text begins with a prefix. A null text
// reads as empty.
namespace StringOps {
inline bool EqualNoCase(std::string_view a, std::string_view b) {
    // Equal sizes let one index serve both views. The sizes bound the loop, so the views need no
    // terminator and may contain zero characters.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (TStringDetail::Lower(a[i]) != TStringDetail::Lower(b[i])) return false;
    return true;
}
inline bool EqualNoCase(const char* a, const char* b) {
    // A string_view must not be built from a null pointer, because its length is found by reading
    // up to the terminator.
    return EqualNoCase(std::string_view(a ? a : ""), std::string_view(b ? b : ""));
}
inline bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr stops at the end of the text, so a text shorter than the prefix gives a shorter,
    // unequal view: "ab" does not start with "abc". An empty prefix always matches.
    return text.substr(0, prefix.size()) == prefix;
}
inline bool StartsWith(const char* text, const char* prefix) {
    return StartsWith(std::string_view(text ? text : ""), std::string_view(prefix ? prefix : ""));
}
} // namespace StringOps

template <class S>
int TStringInt<S>::Compare(const char* text, bool caseSensitive) const {
    if (!text) text = "";
    // Only this branch is reduced to -1, 0 or 1. The other returns the library's value as it is,
    // so callers should rely on the sign alone.
    if (caseSensitive) return TStringDetail::Sign(std::strcmp(GetData(), text));
    return _stricmp(GetData(), text);
}

template <class S>
int TStringInt<S>::Compare(const char* text, bool caseSensitive, int count) const {
    if (!text) text = "";
    // Comparing no characters counts as equal. The test also keeps a negative count from becoming
    // a huge size_t below.
    if (count <= 0) return 0;
    if (caseSensitive) return std::strncmp(GetData(), text, static_cast<size_t>(count));
    return _strnicmp(GetData(), text, static_cast<size_t>(count));
}

template <class S>
bool TStringInt<S>::operator==(const char* text) const {
    // Null equals nothing here, not even an empty string, unlike Compare, which reads it as empty.
    return text && std::strcmp(GetData(), text) == 0;
}
