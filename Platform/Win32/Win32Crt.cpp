/*
 * Supplies Microsoft-named helpers for comparing, case-converting and formatting text on a POSIX
 * host. _snprintf forwards to _vsnprintf, and the integer converters end in UnsignedToText,
 * differing in how they narrow the value and whether they ask for a sign. The number converters
 * receive no buffer size, so the caller's buffer must hold the whole result and its terminator.
 */
#include "Platform/Win32/Win32Crt.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

// The C library's own case-insensitive comparisons lower-case both sides
// with the current locale, as the Windows routines do.
int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }

int _strnicmp(const char* a, const char* b, size_t count) { return strncasecmp(a, b, count); }

char* _strlwr(char* text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a signed char holding a non-ASCII byte would give.
    for (char* p = text; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}

char* _strupr(char* text) {
    for (char* p = text; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

int _vsnprintf(char* buffer, size_t count, const char* format, va_list args) {
    if (count == 0) return -1;
    // Usually the text fits: one pass writes it straight into the buffer.
    va_list copy;
    // The first pass uses up its argument list, so it works on a copy and leaves args for a
    // possible second pass.
    va_copy(copy, args);
    int needed = std::vsnprintf(buffer, count, format, copy);
    va_end(copy);
    if (needed < 0) return -1;
    if (static_cast<size_t>(needed) < count) return needed;
    // Too long: write the first count bytes without a terminator.
    char* whole = new char[static_cast<size_t>(needed) + 1];
    // vsnprintf spends its last byte on a terminator, so the full text is made elsewhere and cut
    // by memcpy. With count 4, "abcd" fills the buffer and returns 4, while "abcde" leaves "abcd"
    // and returns -1.
    std::vsnprintf(whole, static_cast<size_t>(needed) + 1, format, args);
    std::memcpy(buffer, whole, count);
    delete[] whole;
    return static_cast<size_t>(needed) == count ? needed : -1;
}

int _snprintf(char* buffer, size_t count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = _vsnprintf(buffer, count, format, args);
    va_end(args);
    return result;
}

namespace {
char* UnsignedToText(unsigned long long value, char* buffer, int radix, bool negative) {
    // The longest case is 64 digits, a 64-bit value in radix 2.
    char digits[72];
    int n = 0;
    if (radix < 2 || radix > 36) radix = 10;
    // Testing after the first digit makes zero print as "0". Digits come out lowest first and are
    // copied back in reverse: 26 in radix 16 yields 'a', then '1', and ends as "1a".
    do {
        int d = static_cast<int>(value % static_cast<unsigned>(radix));
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= static_cast<unsigned>(radix);
    } while (value);
    char* out = buffer;
    if (negative) *out++ = '-';
    while (n) *out++ = digits[--n];
    *out = 0;
    return buffer;
}
} // namespace

// As on Windows, only radix 10 prints a sign; other radixes print the
// two's-complement bits of the 32-bit value.
char* _itoa(int value, char* buffer, int radix) {
    // Widening before the negation keeps the smallest int correct: -2147483648 becomes 2147483648,
    // which an int cannot hold.
    if (radix == 10 && value < 0)
        return UnsignedToText(0ull - static_cast<unsigned long long>(static_cast<long long>(value)), buffer, radix,
                              true);
    return UnsignedToText(static_cast<unsigned int>(value), buffer, radix, false);
}

// Keeps only the low 32 bits, because long is 32 bits wide on Windows but may be 64 on the host.
char* _ltoa(long value, char* buffer, int radix) { return _itoa(static_cast<int>(value), buffer, radix); }

char* _ultoa(unsigned long value, char* buffer, int radix) {
    return UnsignedToText(static_cast<unsigned int>(value), buffer, radix, false);
}

char* _i64toa(long long value, char* buffer, int radix) {
    if (radix == 10 && value < 0)
        return UnsignedToText(0ull - static_cast<unsigned long long>(value), buffer, radix, true);
    return UnsignedToText(static_cast<unsigned long long>(value), buffer, radix, false);
}

char* _ui64toa(unsigned long long value, char* buffer, int radix) {
    return UnsignedToText(value, buffer, radix, false);
}

char* _gcvt(double value, int digits, char* buffer) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    char* exponent = std::strchr(text, 'e');
    // The tests for 'n' and 'i' keep "nan" and "inf" from gaining a decimal point.
    if (!std::strchr(text, '.') && !std::strchr(text, 'n') && !std::strchr(text, 'i')) {
        // Put the decimal point before any exponent: "1e+10" -> "1.e+10".
        char tail[32] = "";
        if (exponent) {
            std::strcpy(tail, exponent);
            *exponent = 0;
        }
        std::string joined = std::string(text) + "." + tail;
        std::strcpy(buffer, joined.c_str());
        return buffer;
    }
    std::strcpy(buffer, text);
    return buffer;
}
