/*
 * Converts zero-terminated text between three 8-bit encodings and 16-bit Unicode units. The two
 * single-byte encodings map one byte to one unit, through a table or directly, and put '?' for
 * what they cannot express. UTF-8 works with sequences of varying length and reports failure
 * through its result. Buffer sizes passed to the conversions include the terminator, while the
 * length methods leave it out, so a caller sizing a buffer from them adds one.
 */
#include "TarnBase/General/Strings/Encoding.h"

namespace {

int CountBytes(const char* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

int CountUnits(const char16_t* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

} // namespace

// ---------------------------------------------------------------- cp1252

const unsigned short TEncoding_cp1252::Umap[256] = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D,
    0x000E, 0x000F, 0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017, 0x0018, 0x0019, 0x001A, 0x001B,
    0x001C, 0x001D, 0x001E, 0x001F, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x007F, 0x20AC, 0x003F, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0x003F, 0x017D, 0x003F, 0x003F, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x003F, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5,
    0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3,
    0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1,
    0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED,
    0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB,
    0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

int TEncoding_cp1252::GetStringLength(const char* text) const { return CountBytes(text); }

// One unit becomes exactly one byte, '?' included, so counting units gives the byte count.
int TEncoding_cp1252::GetEncodedLength(const char16_t* text) const { return CountUnits(text); }

bool TEncoding_cp1252::ToUnicode(const char* src, char16_t* dst, int dstSize) const {
    if (dstSize <= 0) return true; // no room even for the terminator
    int i = 0;
    // The cast keeps the index in 0 to 255 where char is signed: byte 0x80 reads entry 128 and
    // gives 0x20AC. One place in dst stays free for the terminator, and longer text is cut there.
    for (; i < dstSize - 1 && src[i]; ++i) dst[i] = Umap[static_cast<unsigned char>(src[i])];
    dst[i] = 0;
    return true;
}

bool TEncoding_cp1252::FromUnicode(const char16_t* src, char* dst, int dstSize) const {
    if (dstSize <= 0) return true;
    int i = 0;
    for (; i < dstSize - 1 && src[i]; ++i) {
        char byte = '?';
        // The lowest matching byte wins. This matters for 0x003F, which also fills the table's
        // unassigned places such as 0x81: a '?' in the source finds byte 0x3F first. A unit that
        // is nowhere in the table keeps the '?' set above.
        for (int b = 0; b < 256; ++b) {
            if (Umap[b] == src[i]) {
                byte = static_cast<char>(b);
                break;
            }
        }
        dst[i] = byte;
    }
    dst[i] = 0;
    return true;
}

// ---------------------------------------------------------------- ISO 8859-1

int TEncoding_ISO_8859_1::GetStringLength(const char* text) const { return CountBytes(text); }

int TEncoding_ISO_8859_1::GetEncodedLength(const char16_t* text) const { return CountUnits(text); }

bool TEncoding_ISO_8859_1::ToUnicode(const char* src, char16_t* dst, int dstSize) const {
    if (dstSize <= 0) return true;
    int i = 0;
    // ISO 8859-1 bytes equal the first 256 Unicode values, so no table is needed. Without the
    // cast, a signed char such as 0xE9 would be widened to 0xFFE9.
    for (; i < dstSize - 1 && src[i]; ++i) dst[i] = static_cast<unsigned char>(src[i]);
    dst[i] = 0;
    return true;
}

bool TEncoding_ISO_8859_1::FromUnicode(const char16_t* src, char* dst, int dstSize) const {
    if (dstSize <= 0) return true;
    int i = 0;
    for (; i < dstSize - 1 && src[i]; ++i) dst[i] = src[i] <= 0xFF ? static_cast<char>(src[i]) : '?';
    dst[i] = 0;
    return true;
}

// ---------------------------------------------------------------- UTF-8

signed char TEncoding_UTF_8::SkipTable[256];

// The table is static and shared by all instances; each construction writes the same values again.
TEncoding_UTF_8::TEncoding_UTF_8() { FillSkipTable(); }

TEncoding_UTF_8::TEncoding_UTF_8(const TEncoding_UTF_8& other) : TEncoding(other) { FillSkipTable(); }

// An entry is the length in bytes of the sequence that its lead byte starts, and 0 means that the
// byte cannot start one. 0xFE and 0xFF are not set here and keep the 0 of static storage.
void TEncoding_UTF_8::FillSkipTable() {
    for (int b = 0x00; b <= 0x7F; ++b) SkipTable[b] = 1;
    for (int b = 0x80; b <= 0xBF; ++b) SkipTable[b] = 0;
    for (int b = 0xC0; b <= 0xDF; ++b) SkipTable[b] = 2;
    for (int b = 0xE0; b <= 0xEF; ++b) SkipTable[b] = 3;
    for (int b = 0xF0; b <= 0xF7; ++b) SkipTable[b] = 4;
    for (int b = 0xF8; b <= 0xFB; ++b) SkipTable[b] = 5;
    for (int b = 0xFC; b <= 0xFD; ++b) SkipTable[b] = 6;
}

const char* TEncoding_UTF_8::Forward(const char* p, int) const {
    int skip = SkipTable[static_cast<unsigned char>(*p)];
    // Null tells the caller that p does not stand at the start of a character.
    if (skip == 0) return nullptr;
    // A text that ends inside a sequence stops at its terminator.
    for (int k = 0; k < skip && *p; ++k) ++p;
    return p;
}

// Counts characters, not bytes: the bytes 41 C3 A9 give 2. At a byte that cannot start a
// character, Forward returns null and the count ends, with that byte included.
int TEncoding_UTF_8::GetStringLength(const char* text) const {
    int count = 0;
    const char* p = text;
    while (p && *p) {
        ++count;
        p = Forward(p, 0);
    }
    return count;
}

int TEncoding_UTF_8::GetEncodedLength(const char16_t* text) const {
    int bytes = 0;
    // Must agree with the sizes FromUnicode uses: 0x41 takes 1 byte, 0xE9 takes 2 and 0x20AC takes
    // 3.
    for (; *text; ++text) bytes += *text < 0x80 ? 1 : *text < 0x800 ? 2 : 3;
    return bytes;
}

// On malformed input the loop stops and the result is false, but dst still holds the units decoded
// so far, with a terminator. Running out of room in dst also ends the loop, without turning the
// result to false.
bool TEncoding_UTF_8::ToUnicode(const char* src, char16_t* dst, int dstSize) const {
    if (dstSize <= 0) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
    int written = 0;
    bool ok = true;
    while (*p && written < dstSize - 1) {
        unsigned char lead = *p;
        if (lead < 0x80) {
            dst[written++] = lead;
            ++p;
        } else if (lead < 0xC0) {
            // A continuation byte (0x80 to 0xBF) with no lead byte before it.
            ok = false;
            break;
        } else if (lead < 0xE0) {
            if (!p[1]) {
                ok = false;
                break;
            }
            // The bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
            dst[written++] = static_cast<char16_t>(((lead & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (lead < 0xF0) {
            // The second byte is checked before the third is read, so a text
            // cut short inside the sequence is never read past its end.
            if (!p[1] || !p[2]) {
                ok = false;
                break;
            }
            // The bytes E2 82 AC give 0x2000 | 0x80 | 0x2C = 0x20AC.
            char16_t unit = static_cast<char16_t>(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            // A byte order mark is dropped wherever it occurs, not just at the start.
            if (unit != 0xFEFF) dst[written++] = unit;
            p += 3;
        } else if (lead < 0xF8) {
            // Four-byte sequences encode values above 0xFFFF, which do not fit in one unit, so
            // decoding ends here.
            ok = false;
            break;
        } else {
            ++p;
        }
    }
    dst[written] = 0;
    return ok;
}

bool TEncoding_UTF_8::FromUnicode(const char16_t* src, char* dst, int dstSize) const {
    if (dstSize <= 0) return false;
    int room = dstSize - 1;
    int written = 0;
    bool ok = true;
    for (; *src; ++src) {
        unsigned u = *src;
        int need = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        // Checked before any byte is written, so a sequence is stored whole or not at all. With
        // dstSize 3, room is 2 and 0x20AC, which needs 3, leaves dst empty and the result false.
        if (need > room - written) {
            ok = false;
            break;
        }
        if (need == 1) {
            dst[written++] = static_cast<char>(u);
        } else if (need == 2) {
            dst[written++] = static_cast<char>(0xC0 | (u >> 6));
            dst[written++] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // The unit's 16 bits are split 4, 6 and 6: 0x20AC becomes E2 82 AC.
            dst[written++] = static_cast<char>(0xE0 | (u >> 12));
            dst[written++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            dst[written++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    dst[written] = 0;
    return ok;
}
