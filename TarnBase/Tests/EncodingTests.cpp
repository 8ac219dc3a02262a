#include "Platform/Win32/windows.h"
#include "TarnBase/General/Strings/Encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::u16string Decode(const TEncoding& e, const char* bytes, int dstSize = 64) {
    char16_t out[64];
    for (char16_t& u : out) u = 0xAAAA;
    e.ToUnicode(bytes, out, dstSize);
    return std::u16string(out);
}

std::string Encode(const TEncoding& e, const char16_t* units, int dstSize = 64) {
    char out[64];
    std::memset(out, 0x55, sizeof(out));
    e.FromUnicode(units, out, dstSize);
    return std::string(out);
}

} // namespace

TEST(TEncoding, Cp1252MapsTheWindowsTable) {
    TEncoding_cp1252 cp;
    EXPECT_EQ(Decode(cp, "\x80"), u"\u20AC");
    EXPECT_EQ(Decode(cp, "\x81\x8D\x8F\x90\x9D"), u"?????"); // unassigned bytes
    EXPECT_EQ(Decode(cp, "A\xE9\x9F"), u"A\u00E9\u0178");
    EXPECT_EQ(Encode(cp, u"\u20AC"), "\x80");
    EXPECT_EQ(Encode(cp, u"\u0081\u0100?"), "???"); // unknown units, and "?" itself
    EXPECT_EQ(Encode(cp, u"\u0178x"), "\x9F"
                                      "x");
    EXPECT_EQ(cp.GetStringLength("ab\x80"), 3);
    EXPECT_EQ(cp.GetEncodedLength(u"ab\u20AC"), 3);
    EXPECT_EQ(cp.GetID(), 0);
}

TEST(TEncoding, Iso8859OneMapsBytesToTheSameCodePoint) {
    TEncoding_ISO_8859_1 iso;
    EXPECT_EQ(Decode(iso, "\xE9\x80"), u"\u00E9\u0080");
    EXPECT_EQ(Encode(iso, u"\u00E9\u20AC"), "\xE9?");
    EXPECT_EQ(iso.GetID(), 1);
}

TEST(TEncoding, SingleByteEncodingsStopAtTheDestinationSize) {
    TEncoding_cp1252 cp;
    TEncoding_ISO_8859_1 iso;
    for (const TEncoding* e : {static_cast<const TEncoding*>(&cp), static_cast<const TEncoding*>(&iso)}) {
        EXPECT_EQ(Decode(*e, "abcde", 1), u"");
        EXPECT_EQ(Decode(*e, "abcde", 3), u"ab");
        EXPECT_EQ(Encode(*e, u"abcde", 3), "ab");
        char16_t untouched = 0x1234;
        EXPECT_TRUE(e->ToUnicode("abc", &untouched, 0)); // no room: nothing written
        EXPECT_EQ(untouched, 0x1234);
    }
}

TEST(TEncoding, Utf8Decodes) {
    TEncoding_UTF_8 utf;
    struct Case {
        const char* bytes;
        std::u16string units;
        bool ok;
    } cases[] = {
        {"\xE2\x82\xAC", u"\u20AC", true},
        {"\xC3\xA9", u"\u00E9", true},
        {"\xEF\xBB\xBF"
         "Hi",
         u"Hi", true}, // byte-order mark dropped
        {"a\xEF\xBB\xBF"
         "b",
         u"ab", true}, // wherever it stands
        {"a\xFF"
         "b\xFE",
         u"ab", true},                    // bytes that start nothing are skipped
        {"A\x80", u"A", false},           // continuation byte in lead position
        {"\xF0\x9F\x98\x80", u"", false}, // four-byte sequences unsupported
        {"x\xC3", u"x", false},           // cut short: two-byte
        {"x\xE2\x82", u"x", false},       // cut short: three-byte, third missing
        {"x\xE2", u"x", false},           // cut short: three-byte, second missing
    };
    for (const Case& c : cases) {
        char16_t out[16];
        EXPECT_EQ(utf.ToUnicode(c.bytes, out, 16), c.ok) << c.bytes;
        EXPECT_EQ(std::u16string(out), c.units) << c.bytes;
    }
    EXPECT_EQ(Decode(utf, "abcde", 3), u"ab");
    EXPECT_EQ(Decode(utf, "abcde", 1), u"");
}

TEST(TEncoding, Utf8LengthCountsSequencesAndStopsAtTheTerminator) {
    TEncoding_UTF_8 utf;
    EXPECT_EQ(utf.GetStringLength("a\xC3\xA9\xE2\x82\xAC"), 3);
    EXPECT_EQ(utf.GetStringLength("\xEF\xBB\xBF"
                                  "a"),
              2);                                 // the mark still counts
    EXPECT_EQ(utf.GetStringLength("a\x80zz"), 2); // stops at a bad lead byte
    // A sequence cut short by the terminator: counting stops there and does
    // not run into the bytes that follow it in memory.
    const char buffer[] = {'a', '\xE2', 0, 'b', 'c', 0};
    EXPECT_EQ(utf.GetStringLength(buffer), 2);
    const char four[] = {'\xF0', '\x9F', 0, 'x', 'y', 'z', 0};
    EXPECT_EQ(utf.GetStringLength(four), 1);
    EXPECT_EQ(TEncoding_UTF_8::SkipTable[0xC0], 2);
    EXPECT_EQ(TEncoding_UTF_8::SkipTable[0xFD], 6);
    EXPECT_EQ(TEncoding_UTF_8::SkipTable[0xFE], 0);
}

TEST(TEncoding, Utf8Encodes) {
    TEncoding_UTF_8 utf;
    EXPECT_EQ(Encode(utf, u"\u20AC"), "\xE2\x82\xAC");
    EXPECT_EQ(Encode(utf, u"A\u00E9"), "A\xC3\xA9");
    EXPECT_EQ(utf.GetEncodedLength(u"\U0001F600"), 6); // each half of the pair alone
    EXPECT_EQ(utf.GetEncodedLength(u"a\u00E9\u20AC"), 6);
    char out[4];
    EXPECT_FALSE(utf.FromUnicode(u"a\u20AC", out, 4)); // 1 + 3 bytes need 5 with the terminator
    EXPECT_STREQ(out, "a");
    EXPECT_TRUE(utf.FromUnicode(u"ab\u00E9", out, 3) == false);
    EXPECT_STREQ(out, "ab");
}

TEST(MultiByteToWideChar, ReportsOneCharacterAndTheTerminator) {
    WCHAR units[4];
    EXPECT_EQ(MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, "\x80", -1, units, 4), 2);
    EXPECT_EQ(units[0], 0x20AC);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3", -1, units, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xF0\x9F\x98\x80", -1, units, 4), 3);
    EXPECT_EQ(MultiByteToWideChar(932, 0, "a", -1, units, 4), 0);     // code page not offered
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcd", -1, units, 4), 0); // too small
}
