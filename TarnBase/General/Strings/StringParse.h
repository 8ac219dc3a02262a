#pragma once
// TStringInt: numbers to text and back, readers of values inside a line,
// file-name helpers and formatting. Included by StringInt.h; include that
// header rather than this one.
#include "TarnBase/General/Strings/StringInt.h"
#include "Platform/Win32/Win32Crt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace TStringDetail {
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// strtoul of 32-bit Windows: out-of-range values give the largest value and
// a '-' negates the digits modulo 2^32.
inline uint32_t ParseUnsigned32(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (!IsDigit(*text)) return 0;
    unsigned long long value = std::strtoull(text, nullptr, 10);
    if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    return negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(value)) : static_cast<uint32_t>(value);
}

// Whether a number starts at text: a character of the set, or a '+' or '.'
// that leads into digits ('.' only for decimal numbers).
inline bool StartsNumber(const char* text, bool hex) {
    char c = *text;
    bool (*digit)(char) = hex ? IsHexDigit : IsDigit;
    if (digit(c) || c == '-') return true;
    if (!hex && c == '.') return IsDigit(text[1]);
    if (c == '+') return digit(text[1]) || (!hex && text[1] == '.' && IsDigit(text[2]));
    return false;
}
} // namespace TStringDetail

// --- Numbers to text ---

template <class S>
TStringInt<S>& TStringInt<S>::Append(int value) {
    char text[20];
    _itoa(value, text, 10);
    return Append(static_cast<const char*>(text));
}

template <class S>
TStringInt<S>& TStringInt<S>::AppendHex(unsigned int value) {
    char text[20];
    _itoa(static_cast<int>(value), text, 16);
    return Append(static_cast<const char*>(text));
}

// More than 40 significant digits would not fit the buffer and carry no
// information in a float.
template <class S>
TStringInt<S>& TStringInt<S>::Append(float value, int digits) {
    char text[52];
    if (digits < 1) digits = 1;
    if (digits > 40) digits = 40;
    _gcvt(static_cast<double>(value), digits, text);
    return Append(static_cast<const char*>(text));
}

// --- Text to numbers ---

template <class S>
int TStringInt<S>::GetInteger() const {
    return std::atoi(GetData());
}

template <class S>
uint32_t TStringInt<S>::GetUnsignedInteger() const {
    return TStringDetail::ParseUnsigned32(GetData());
}

template <class S>
float TStringInt<S>::GetFloat() const {
    return static_cast<float>(std::atof(GetData()));
}

// Blanks, an optional sign, one or more digits, blanks, and nothing else.
template <class S>
bool TStringInt<S>::IsInteger() const {
    const char* p = GetData();
    while (TStringDetail::IsBlank(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!TStringDetail::IsDigit(*p)) return false;
    while (TStringDetail::IsDigit(*p)) ++p;
    while (TStringDetail::IsBlank(*p)) ++p;
    return *p == 0;
}

// Blanks, an optional sign, digits with at most one '.', and after a point
// trailing blanks; at least one digit. Blanks directly after digits without
// a point are refused.
template <class S>
bool TStringInt<S>::IsFloat() const {
    const char* p = GetData();
    bool digits = false;
    while (TStringDetail::IsBlank(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    while (TStringDetail::IsDigit(*p)) {
        digits = true;
        ++p;
    }
    if (*p) {
        if (*p != '.') return false;
        ++p;
        while (TStringDetail::IsDigit(*p)) {
            digits = true;
            ++p;
        }
        while (TStringDetail::IsBlank(*p)) ++p;
        if (*p) return false;
    }
    return digits;
}

template <class S>
bool TStringInt<S>::IsAlpha(int position) const {
    return TStringDetail::IsAsciiLetter(GetData()[position]);
}

template <class S>
bool TStringInt<S>::IsNumeric(int position) const {
    return TStringDetail::IsDigit(GetData()[position]);
}

template <class S>
bool TStringInt<S>::IsAlphaNumeric(int position) const {
    return IsAlpha(position) || IsNumeric(position);
}

// --- Reading values out of a line ---

// Finds the next number at or after start. On success found is its first
// character and next (when given) the blank, tab or comma that ends it, or
// the end of the text.
template <class S>
bool TStringInt<S>::ReadNextValue(bool hex, int* next, int start, int* found) const {
    const char* text = GetData();
    int length = GetLength();
    if (start < 0) start = 0;
    if (start > length) start = length;
    int at = start;
    while (text[at] && !TStringDetail::StartsNumber(text + at, hex)) ++at;
    if (!text[at]) return false;
    *found = at;
    if (next) *next = at + 1 + static_cast<int>(std::strcspn(text + at + 1, " \t,"));
    return true;
}

template <class S>
bool TStringInt<S>::ReadNextNumber(int* value, int* next, int start) const {
    int at;
    if (!ReadNextValue(false, next, start, &at)) return false;
    *value = std::atoi(GetData() + at);
    return true;
}

template <class S>
bool TStringInt<S>::ReadNextNumber(uint32_t* value, int* next, int start) const {
    int at;
    if (!ReadNextValue(false, next, start, &at)) return false;
    *value = static_cast<uint32_t>(std::atoi(GetData() + at));
    return true;
}

template <class S>
bool TStringInt<S>::ReadNextNumber(float* value, int* next, int start) const {
    int at;
    if (!ReadNextValue(false, next, start, &at)) {
        if (next) *next = start;
        return false;
    }
    *value = static_cast<float>(std::atof(GetData() + at));
    return true;
}

template <class S>
bool TStringInt<S>::ReadNextHexNumber(uint32_t* value, int* next, int start) const {
    int at;
    if (!ReadNextValue(true, next, start, &at)) return false;
    unsigned int read = 0;
    std::sscanf(GetData() + at, "%x", &read);
    *value = read;
    return true;
}

// Quotes keep commas inside a field: a double quote toggles double-quoted
// mode unless inside single quotes, and the other way round.
template <class S>
bool TStringInt<S>::ReadCSV(TStringInt* out, int index, char skipTo) const {
    const char* text = GetData();
    int at = 0;
    if (skipTo) {
        const char* skip = std::strchr(text, skipTo);
        if (!skip) return false;
        at = static_cast<int>(skip - text) + 1;
    }
    auto fieldEnd = [text](int from) {
        bool inDouble = false, inSingle = false;
        for (; text[from]; ++from) {
            char c = text[from];
            if (c == '"' && !inSingle)
                inDouble = !inDouble;
            else if (c == '\'' && !inDouble)
                inSingle = !inSingle;
            else if (c == ',' && !inDouble && !inSingle)
                break;
        }
        return from;
    };
    for (int field = 0; field < index; ++field) {
        at = fieldEnd(at);
        if (!text[at]) return false;
        ++at; // past the comma
    }
    int end = fieldEnd(at);
    out->CopyDataToBuffer(text + at, end - at);
    return true;
}

template <class S>
TStringInt<S> TStringInt<S>::ReadNextQuotedString(int* next, int start) const {
    const char* text = GetData();
    int length = GetLength();
    if (start < 0) start = 0;
    if (start > length) start = length;
    const char* open = std::strchr(text + start, '"');
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (!close) {
        if (next) *next = length;
        return TStringInt();
    }
    if (next) *next = static_cast<int>(close - text);
    return TStringInt(open + 1, static_cast<unsigned int>(close - open - 1));
}

template <class S>
TStringInt<S> TStringInt<S>::ReadValue() const {
    const char* text = GetData();
    const char* value = std::strchr(text, '=');
    if (!value) value = std::strchr(text, ' ');
    return TStringInt(value ? value + 1 : text);
}

// --- File names ---

template <class S>
TStringInt<S> TStringInt<S>::ExtractFileName() const {
    const char* text = GetData();
    const char* name = text;
    for (const char* p = text; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return TStringInt(name);
}

template <class S>
TStringInt<S> TStringInt<S>::ExtractFilePath() const {
    const char* text = GetData();
    const char* name = text;
    for (const char* p = text; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return TStringInt(text, static_cast<unsigned int>(name - text));
}

template <class S>
TStringInt<S> TStringInt<S>::MakePath() const {
    int length = GetLength();
    if (length && (GetData()[length - 1] == '/' || GetData()[length - 1] == '\\')) return *this;
    return Plus("/");
}

// --- Formatting ---

// Formats into a stack buffer first, so the arguments may point into the
// string itself; a text longer than the buffer is cut and stays terminated.
template <class S>
TStringInt<S>& TStringInt<S>::FormatArguments(const char* format, va_list args) {
    char text[kFormatBufferSize];
    text[0] = 0; // stays empty when the format itself is broken
    _vsnprintf(text, sizeof text, format, args);
    text[kFormatBufferSize - 1] = 0;
    S::CopyDataToBuffer(text, -1);
    return *this;
}

template <class S>
TStringInt<S>& TStringInt<S>::SPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatArguments(format, args);
    va_end(args);
    return *this;
}

template <class S>
TStringInt<S>& TStringInt<S>::CreateFormattedString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatArguments(format, args);
    va_end(args);
    return *this;
}
