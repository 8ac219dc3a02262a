/*
 * Checks the conversion between byte strings and UTF-16 text, then the editing of TUnicodeString.
 * GetEncodingManager returns one shared manager whose default encoding is used when a string is
 * built or converted without naming one, so a test that changes the default must set it back.
 * Copies of a TUnicodeString share one buffer: most edits build new text for the string edited,
 * while PopChar shortens the shared buffer in place.
 */
#include "TarnBase/General/Strings/EncodingManager.h"
#include "TarnBase/General/Strings/UnicodeString.h"

#include <gtest/gtest.h>

#include <string>

using TDynString = TString;

namespace {

// Reads up to the first zero unit, so it compares the text and not the stored length.
std::u16string Units(const TUnicodeString& s) { return std::u16string(s.GetData()); }

} // namespace

TEST(TEncodingManager, FindsEncodingsByNameAndId) {
    TEncodingManager& m = GetEncodingManager();
    EXPECT_EQ(m.GetEncoding(TDynString("cp1252"))->GetID(), 0);
    EXPECT_EQ(m.GetEncoding(TDynString("iso-8859-1"))->GetID(), 1);
    EXPECT_EQ(m.GetEncoding(TDynString("utf-8"))->GetID(), 2);
    EXPECT_EQ(m.GetEncoding(TDynString("UTF-8"))->GetID(), 0); // names are case-sensitive
    EXPECT_EQ(m.GetEncoding(TDynString("klingon"))->GetID(), 0);
    for (unsigned char id : {0, 1, 2}) EXPECT_EQ(m.GetEncoding(id)->GetID(), id);
    // Lookup by number has no fallback: an unknown id gives null, where an unknown name gives
    // encoding 0.
    EXPECT_EQ(m.GetEncoding(static_cast<unsigned char>(3)), nullptr);
    EXPECT_EQ(m.GetDefaultEncoding()->GetID(), 2);

    TEncodingManager local; // owns and frees its own encodings
    EXPECT_NE(local.GetEncoding(static_cast<unsigned char>(2)), m.GetEncoding(static_cast<unsigned char>(2)));
    EXPECT_EQ(local.GetDefaultEncoding()->GetID(), 2);
}

TEST(TEncodingManager, DefaultEncodingDrivesBothDirections) {
    TEncodingManager& m = GetEncodingManager();
    // The literal is split because a hex escape takes every hex digit after it: \xAC5 would be one
    // escape instead of the byte AC and the digit 5.
    TUnicodeString euro(TDynString("\xE2\x82\xAC"
                                   "5"));
    EXPECT_EQ(Units(euro), u"\u20AC5");
    EXPECT_STREQ(m.FromUnicode(euro), "\xE2\x82\xAC"
                                      "5");

    m.SetDefaultEncoding(TDynString("UTF-8")); // unknown: cp1252
    EXPECT_EQ(m.GetDefaultEncoding()->GetID(), 0);
    EXPECT_STREQ(m.FromUnicode(euro), "\x80"
                                      "5");
    EXPECT_EQ(Units(TUnicodeString(TDynString("\x80"))), u"\u20AC");
    // The manager outlives this test, and later conversions count on UTF-8 as the default.
    m.SetDefaultEncoding(TDynString("utf-8"));
    EXPECT_EQ(m.GetDefaultEncoding()->GetID(), 2);

    EXPECT_EQ(Units(TUnicodeString(TDynString())), u"");
    // Malformed input keeps what was decoded before the fault.
    EXPECT_EQ(Units(TUnicodeString("ab\x80"
                                   "cd",
                                   nullptr)),
              u"ab");
    // An encoding passed in overrides the default: E9 alone is incomplete in UTF-8 but is U+00E9
    // in cp1252.
    EXPECT_EQ(Units(TUnicodeString("\xE9", m.GetEncoding(TDynString("cp1252")))), u"\u00E9");
}

TEST(TEncodingManager, TranslatesOneCodePageCharacter) {
    EXPECT_EQ(TEncodingManager::TranslateCodePageChar('\x80', 1252), 0x20AC);
    EXPECT_EQ(TEncodingManager::TranslateCodePageChar('A', 28591), u'A');
    // Zero is both the translation of a zero character and the result for a byte that can't be
    // translated alone, so callers can't tell the two apart by the result.
    EXPECT_EQ(TEncodingManager::TranslateCodePageChar(0, 1252), 0);
    EXPECT_EQ(TEncodingManager::TranslateCodePageChar('\xC3', 65001), 0); // a lead byte alone
}

TEST(TUnicodeString, EmptyStringAndSharing) {
    TUnicodeString empty;
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.GetData()[0], 0);
    empty.PopChar();
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(TUnicodeString(static_cast<const char16_t*>(nullptr)).GetLength(), 0);

    TUnicodeString a(u"abc");
    TUnicodeString b(a);
    EXPECT_EQ(a.GetData(), b.GetData());
    // Append gives b a buffer of its own, so a keeps its three characters and the later PopChar on
    // c does not reach b.
    b.Append(u"d");
    EXPECT_EQ(Units(a), u"abc");
    EXPECT_EQ(Units(b), u"abcd");

    TUnicodeString c = a;
    c.PopChar(); // shortens every sharer
    EXPECT_EQ(Units(a), u"ab");
    // Assigning a string to itself must not release the text it is about to keep.
    a = a;
    EXPECT_EQ(Units(a), u"ab");
    b = c;
    EXPECT_EQ(b.GetData(), a.GetData());
}

TEST(TUnicodeString, EditsBuildNewText) {
    TUnicodeString s(u"abcdef");
    // Both ends are included, so 2 to 4 is three characters. A last index just before the first
    // gives an empty string, and one past the end is cut to the end.
    EXPECT_EQ(Units(s.MiddleRange(2, 4)), u"cde");
    EXPECT_EQ(Units(s.MiddleRange(2, 1)), u"");
    EXPECT_EQ(Units(s.MiddleRange(4, 10)), u"ef");
    EXPECT_EQ(Units(s.MiddleRange(4, 0)), u""); // last well before first
    // Gives the first position holding any character of the set: x and z don't occur, d is at 3.
    EXPECT_EQ(s.FindAny(u"xdz", 0), 3);
    EXPECT_EQ(s.FindAny(u"a", 1), -1);
    EXPECT_EQ(s.FindAny(u"xyz", 0), -1);
    EXPECT_EQ(s.GetCharacter(1), u'b');

    // The last argument limits how much is taken: only XY of XYZ goes in.
    s.Insert(2, u"XYZ", 2);
    EXPECT_EQ(Units(s), u"abXYcdef");
    // Again both ends are included: positions 1 to 3 hold b, X and Y.
    s.DeleteSubstring(1, 3);
    EXPECT_EQ(Units(s), u"acdef");
    s.Prepend(u">");
    s.Insert(s.GetLength(), u'<');
    EXPECT_EQ(Units(s), u">acdef<");
    s.Insert(1, static_cast<char16_t>(0)); // a zero unit cuts the text
    EXPECT_EQ(Units(s), u">");
    s.SetText(u"xyz");
    EXPECT_EQ(Units(s), u"xyz");
    s.SetText(nullptr);
    EXPECT_EQ(Units(s), u"");
}

TEST(TUnicodeString, AppendingItselfReadsBeforeReleasing) {
    TUnicodeString s(u"ab");
    s.Append(s);
    EXPECT_EQ(Units(s), u"abab");
    s.Append(s.GetData());
    EXPECT_EQ(Units(s), u"abababab");
    // The source is the string's own buffer, which must be read before it is let go. The first two
    // units, ab, go in after the first a: a + ab + bababab.
    s.Insert(1, s.GetData(), 2);
    EXPECT_EQ(Units(s), u"aabbababab");
}
