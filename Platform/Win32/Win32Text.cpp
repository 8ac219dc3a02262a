/*
 * Converts text in a few code pages to UTF-16. The public function checks its arguments, picks a
 * decoder by code page, lets it fill a temporary string, and only then compares the length with
 * the caller's buffer. Counting and converting therefore run the same path, and a failed call
 * leaves the buffer untouched.
 */
#include "Platform/Win32/Win32Text.h"

#include <cstring>
#include <string>

namespace {

// Windows-1252 bytes 0x80-0x9F; the five unassigned bytes pass through as
// the C1 control of the same value, as Windows does.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each byte gives exactly one unit. Outside 0x80-0x9F the byte is its own code point in both code
// pages; inside, 1252 uses the table, so 0x80 gives 0x20AC.
bool DecodeSingleByte(UINT codePage, const unsigned char* src, int count, std::u16string& out) {
    for (int i = 0; i < count; ++i) {
        unsigned char b = src[i];
        if (codePage == 1252 && b >= 0x80 && b <= 0x9F) {
            out.push_back(kCp1252High[b - 0x80]);
        } else {
            out.push_back(b);
        }
    }
    return true;
}

// Strict UTF-8: well-formed sequences up to four bytes, surrogate pairs for
// code points above U+FFFF. Malformed input fails under strict, else gives U+FFFD.
bool DecodeUtf8(const unsigned char* src, int count, bool strict, std::u16string& out) {
    int i = 0;
    while (i < count) {
        unsigned char b = src[i];
        // The first byte fixes the length. 0xC0, 0xC1 and bytes from 0xF5 up cannot start a
        // well-formed sequence and get 0, as do stray continuation bytes.
        int length = b < 0x80                 ? 1
                     : b >= 0xC2 && b <= 0xDF ? 2
                     : b >= 0xE0 && b <= 0xEF ? 3
                     : b >= 0xF0 && b <= 0xF4 ? 4
                                              : 0;
        bool good = length != 0 && i + length <= count;
        char32_t cp = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; good && k < length; ++k) {
            unsigned char c = src[i + k];
            if ((c & 0xC0) != 0x80) good = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (good) {
            // The smallest code point each length may carry. This catches overlong forms: E0 80 AF
            // decodes to 0x2F, below 0x800, and is malformed.
            static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
            good = cp >= kMin[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (!good) {
            if (strict) return false;
            out.push_back(0xFFFD);
            // Only one byte is skipped, so decoding picks up again at the next possible start. E2
            // 82 at the end of the input gives two U+FFFD.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // For U+1F600 this leaves 0xF600; the upper ten bits give 0xD83D and the lower ten
            // 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return true;
}

} // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0) return 0;
    // With -1 the terminator is converted and counted too; with an explicit length the output is
    // terminated only if the input was.
    int count = cbMultiByte == -1 ? static_cast<int>(std::strlen(lpMultiByteStr)) + 1 : cbMultiByte;
    const unsigned char* src = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    std::u16string out;
    bool ok;
    switch (CodePage) {
    case CP_ACP:
    case CP_OEMCP:
    case 1252: ok = DecodeSingleByte(1252, src, count, out); break;
    case 28591: ok = DecodeSingleByte(28591, src, count, out); break;
    case CP_UTF8: ok = DecodeUtf8(src, count, (dwFlags & MB_ERR_INVALID_CHARS) != 0, out); break;
    default: return 0;
    }
    if (!ok) return 0;
    // At least one byte was decoded and so at least one unit exists here, which keeps a return of
    // 0 free to mean failure.
    int units = static_cast<int>(out.size());
    if (cchWideChar == 0) return units;
    if (!lpWideCharStr || units > cchWideChar) return 0;
    std::memcpy(lpWideCharStr, out.data(), units * sizeof(char16_t));
    return units;
}
