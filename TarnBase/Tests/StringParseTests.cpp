// TStringInt numbers, value readers, file names, formatting and words of a
// text file.
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using HeapString = TString;
using Fixed16 = TStringInt<TStaticStringAllocationStrategy<16>>;
using Fixed64 = TStringInt<TStaticStringAllocationStrategy<64>>;

// A readable and writable file in memory.
class MemoryFile : public TFileObj {
public:
    // The flags mark the file as open for both directions, so one object can be written and then
    // read back.
    explicit MemoryFile(std::string data = "") : mData(std::move(data)) { SetOpen().SetReadable().SetWriteable(); }
    bool Close() override { return true; }
    bool Flush() override { return true; }
    // Reads no more than is left and returns that number, which is 0 at the end.
    int Read(void* dst, int count) override {
        int n = std::min(count, static_cast<int>(mData.size()) - mPos);
        std::memcpy(dst, mData.data() + mPos, static_cast<size_t>(n));
        mPos += n;
        return n;
    }
    // Appends at the end and leaves the read position alone, so a test can write and then read
    // from the start without a seek.
    bool Write(const void* src, int count) override {
        mData.append(static_cast<const char*>(src), static_cast<size_t>(count));
        return true;
    }
    bool Seek(int offset, TSeekMode) override {
        mPos = offset;
        return true;
    }
    int GetPos() override { return mPos; }
    int Length() override { return static_cast<int>(mData.size()); }
    int AtEOF() override { return mPos >= static_cast<int>(mData.size()); }
    const std::string& Data() const { return mData; }

private:
    std::string mData;
    int mPos = 0;
};
} // namespace

TEST(TStringIntNumbers, AppendingNumbers) {
    HeapString s("x");
    EXPECT_STREQ(s.Append(-42), "x-42");
    EXPECT_STREQ(HeapString().AppendHex(255), "ff");
    EXPECT_STREQ(HeapString().AppendHex(0xFFFFFFFFu), "ffffffff");
    // The second argument counts significant digits, not decimals: 3.14159 with 3 gives 3.14.
    // Trailing zeros are dropped but the point stays, so 2 becomes "2." and still reads as a real
    // number.
    EXPECT_STREQ(HeapString().Append(1.5f, 4), "1.5");
    EXPECT_STREQ(HeapString().Append(2.0f, 4), "2.");
    EXPECT_STREQ(HeapString().Append(3.14159f, 3), "3.14");
    // Absurd digit counts are limited to what the buffer holds.
    EXPECT_LE(HeapString().Append(-1.0e-30f, 500).GetLength(), 51);
    // Zero digits is treated as at least one, or the number itself would vanish.
    EXPECT_STREQ(HeapString().Append(7.0f, 0), "7.");
}

TEST(TStringIntNumbers, Conversions) {
    // Leading spaces are skipped and reading stops at the first character that is not a digit.
    // With no digits at all the result is 0.
    EXPECT_EQ(HeapString("  -17abc").GetInteger(), -17);
    EXPECT_EQ(HeapString("none").GetInteger(), 0);
    EXPECT_EQ(HeapString("4294967295").GetUnsignedInteger(), 0xFFFFFFFFu);
    // Too large a number stops at the maximum instead of wrapping round. A negative one does wrap:
    // -2 becomes 2 to the 32nd minus 2.
    EXPECT_EQ(HeapString("99999999999").GetUnsignedInteger(), 0xFFFFFFFFu);
    EXPECT_EQ(HeapString("-2").GetUnsignedInteger(), 0xFFFFFFFEu);
    EXPECT_EQ(HeapString("12").GetUnsignedInteger(), 12u);
    EXPECT_FLOAT_EQ(HeapString("2.5e1").GetFloat(), 25.0f);
}

TEST(TStringIntNumbers, IsIntegerAndIsFloat) {
    // Both tests must accept the whole text, unlike GetInteger. An integer may have a sign and
    // white space around it, but no space after the sign. A real number needs a digit and at most
    // one point, and exponents are refused. Without a point, "12" counts as real but "12 " does
    // not, while " 2. " passes with its spaces.
    struct Case {
        const char* text;
        bool integer;
        bool real;
    } cases[] = {
        {" -12 ", true, false}, {"12", true, true},      {"- 12", false, false},  {"12a", false, false},
        {"+", false, false},    {"", false, false},      {"\t+7\t", true, false}, {"1.5", false, true},
        {"-.5", false, true},   {"5.", false, true},     {" 2. ", false, true},   {"12 ", true, false},
        {"1e5", false, false},  {"1.2.3", false, false}, {".", false, false},     {"+.", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HeapString(c.text).IsInteger(), c.integer) << '"' << c.text << '"';
        EXPECT_EQ(HeapString(c.text).IsFloat(), c.real) << '"' << c.text << '"';
    }
}

TEST(TStringIntNumbers, CharacterClasses) {
    // The hex escape ends before Z because Z is not a hex digit, so the byte above 127 is at 3 and
    // Z at 4.
    HeapString s("a1_\xe9Z");
    EXPECT_TRUE(s.IsAlpha(0));
    EXPECT_FALSE(s.IsAlpha(1));
    EXPECT_TRUE(s.IsNumeric(1));
    EXPECT_FALSE(s.IsAlphaNumeric(2));
    EXPECT_FALSE(s.IsAlphaNumeric(3)); // 128 and above is neither
    EXPECT_TRUE(s.IsAlphaNumeric(4));
}

TEST(TStringIntReaders, ReadNextNumber) {
    HeapString line("pos 10,20");
    int value = 0, next = -5;
    // The position returned is the one just after the number, here the comma at 6. The next search
    // starts one further on, and the second number ends at 9, the end of the text.
    ASSERT_TRUE(line.ReadNextNumber(&value, &next, 0));
    EXPECT_EQ(value, 10);
    EXPECT_EQ(next, 6);
    ASSERT_TRUE(line.ReadNextNumber(&value, &next, next + 1));
    EXPECT_EQ(value, 20);
    EXPECT_EQ(next, 9);
    EXPECT_TRUE(line.ReadNextNumber(&value, nullptr, 0));

    // On failure the integer reader leaves the position as it was, while the float reader below
    // sets it to where the search began, 2. Callers should look at the return value first.
    next = -5;
    EXPECT_FALSE(HeapString("none").ReadNextNumber(&value, &next, 0));
    EXPECT_EQ(next, -5);
    float real = 0;
    EXPECT_FALSE(HeapString("none").ReadNextNumber(&real, &next, 2));
    EXPECT_EQ(next, 2);

    uint32_t unsignedValue = 0;
    ASSERT_TRUE(HeapString("a -1").ReadNextNumber(&unsignedValue, &next, 0));
    EXPECT_EQ(unsignedValue, 0xFFFFFFFFu);
    // A minus sign with no digits still counts as a number, with value 0. A lone point or plus
    // sign does not.
    ASSERT_TRUE(HeapString("x -").ReadNextNumber(&value, &next, 0));
    EXPECT_EQ(value, 0);
}

// A leading '.' or '+' belongs to the number; on its own it starts nothing.
TEST(TStringIntReaders, ReadNextNumberKeepsPointAndPlus) {
    // In "x +.25," the number runs from the plus at 2 to the last digit at 5, so the position is
    // 6. In "pos. 7" and "a+b 8" the sign or point has no digit after it and is passed over. An
    // exponent is read as part of the number.
    struct Case {
        const char* text;
        float value;
        int next;
    } cases[] = {
        {".5", 0.5f, 2},     {"x +.25,", 0.25f, 6}, {"+3 4", 3.0f, 2},    {"-.5", -0.5f, 3},
        {"pos. 7", 7.0f, 6}, {"a+b 8", 8.0f, 5},    {"1.5e2", 150.0f, 5},
    };
    for (const Case& c : cases) {
        float value = 0;
        int next = 0;
        ASSERT_TRUE(HeapString(c.text).ReadNextNumber(&value, &next, 0)) << c.text;
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
        EXPECT_EQ(next, c.next) << c.text;
    }
    int integer = 9;
    ASSERT_TRUE(HeapString(".5").ReadNextNumber(&integer, nullptr, 0));
    EXPECT_EQ(integer, 0); // the integer part of .5
    ASSERT_TRUE(HeapString("+12").ReadNextNumber(&integer, nullptr, 0));
    EXPECT_EQ(integer, 12);
}

TEST(TStringIntReaders, ReadNextHexNumber) {
    uint32_t value = 0;
    int next = 0;
    // The search starts at 6, after the word, because the c of "colour" is a hex digit itself.
    // ff00 fills positions 7 to 10, so the position returned is 11.
    ASSERT_TRUE(HeapString("colour ff00,1A").ReadNextHexNumber(&value, &next, 6));
    EXPECT_EQ(value, 0xff00u);
    EXPECT_EQ(next, 11);
    ASSERT_TRUE(HeapString("colour ff00,1A").ReadNextHexNumber(&value, &next, next + 1));
    EXPECT_EQ(value, 0x1Au);
    EXPECT_EQ(next, 14);
    next = 3;
    EXPECT_FALSE(HeapString("xyz").ReadNextHexNumber(&value, &next, 0));
    EXPECT_EQ(next, 3);
}

TEST(TStringIntReaders, ReadCSV) {
    HeapString line("a,\"b,c\",d"), out;
    // Fields count from zero. A comma inside quotes does not separate, and the quotes stay in the
    // result.
    ASSERT_TRUE(line.ReadCSV(&out, 1, 0));
    EXPECT_STREQ(out, "\"b,c\"");
    ASSERT_TRUE(line.ReadCSV(&out, 2, 0));
    EXPECT_STREQ(out, "d");
    EXPECT_FALSE(line.ReadCSV(&out, 3, 0));
    // The last argument names a character to skip past before the first field; 0 means start at
    // the beginning. If the character is not in the text, the read fails.
    ASSERT_TRUE(HeapString("x:a,b").ReadCSV(&out, 1, ':'));
    EXPECT_STREQ(out, "b");
    // Single quotes protect a comma as double quotes do, and the space before the second field is
    // kept.
    ASSERT_TRUE(HeapString("'it,s', \"x\"").ReadCSV(&out, 1, 0));
    EXPECT_STREQ(out, " \"x\"");
    ASSERT_TRUE(HeapString("a,").ReadCSV(&out, 1, 0));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(HeapString("a,b").ReadCSV(&out, 0, ':')); // no skip-to character

    HeapString self("p,q,r");
    // The output is the line being read, so the field must be taken out before the string is
    // overwritten.
    ASSERT_TRUE(self.ReadCSV(&self, 1, 0)); // reading into the line itself
    EXPECT_STREQ(self, "q");

    // A field longer than a fixed string is cut, never written past it.
    struct {
        Fixed16 out;
        char guard[16];
    } g;
    // The pattern sits directly behind the 16-byte string, so a write past its end would change
    // it. The 26 letters are cut to 15 and a terminator.
    std::memset(g.guard, 0x5A, sizeof g.guard);
    Fixed64 wide("1,abcdefghijklmnopqrstuvwxyz,3");
    Fixed64 field;
    ASSERT_TRUE(wide.ReadCSV(&field, 1, 0));
    EXPECT_STREQ(field, "abcdefghijklmnopqrstuvwxyz");
    g.out = field.GetData();
    EXPECT_STREQ(g.out, "abcdefghijklmno");
    EXPECT_EQ(std::string(g.guard, 16), std::string(16, 0x5A));
}

TEST(TStringIntReaders, QuotedStringAndValue) {
    int next = 0;
    EXPECT_STREQ(HeapString("say \"hi\" now").ReadNextQuotedString(&next, 0), "hi");
    // The position is that of the closing quote. The next search has to start one later, or this
    // quote would be taken for an opening one.
    EXPECT_EQ(next, 7);
    EXPECT_STREQ(HeapString("say \"hi\" \"you\"").ReadNextQuotedString(&next, next + 1), "you");
    EXPECT_EQ(next, 13);
    // An unclosed quote gives an empty string, as an empty pair of quotes does. The position is
    // then the end of the text.
    EXPECT_STREQ(HeapString("say \"hi").ReadNextQuotedString(&next, 0), "");
    EXPECT_EQ(next, 7);
    EXPECT_STREQ(HeapString("a \"\" b").ReadNextQuotedString(nullptr, 0), "");

    // The value follows the equals sign or, without one, the space; with neither, the whole text
    // is returned. The equals sign wins over an earlier space, and a space after it stays in the
    // value.
    EXPECT_STREQ(HeapString("Width=640").ReadValue(), "640");
    EXPECT_STREQ(HeapString("Width 640").ReadValue(), "640");
    EXPECT_STREQ(HeapString("Width").ReadValue(), "Width");
    EXPECT_STREQ(HeapString("Name = Value").ReadValue(), " Value");
    // The text is cut when it is stored: 15 characters fit, two of them are "k=", and 13 are left
    // for the value.
    Fixed16 longValue("k=0123456789abcdef");
    EXPECT_STREQ(longValue.ReadValue(), "0123456789abc");
}

TEST(TStringIntPaths, FileNames) {
    HeapString path("a/b\\c.txt");
    // Both kinds of slash separate, and the last one of either kind decides. It goes with the
    // path, so path and name put together give the original text.
    EXPECT_STREQ(path.ExtractFileName(), "c.txt");
    EXPECT_STREQ(path.ExtractFilePath(), "a/b\\");
    EXPECT_STREQ(HeapString("plain").ExtractFileName(), "plain");
    EXPECT_STREQ(HeapString("plain").ExtractFilePath(), "");
    // A slash is added only when the text does not end in one of either kind. An empty string
    // becomes "/", which on Unix is the root and not the current directory.
    EXPECT_STREQ(HeapString("dir").MakePath(), "dir/");
    EXPECT_STREQ(HeapString("dir\\").MakePath(), "dir\\");
    EXPECT_STREQ(HeapString("dir/").MakePath(), "dir/");
    EXPECT_STREQ(HeapString().MakePath(), "/");
}

TEST(TStringIntFormat, SPrintf) {
    HeapString s("old");
    // The old text is one of the arguments, so the result has to be built elsewhere before the
    // string is replaced.
    EXPECT_STREQ(s.SPrintf("%s-%d-%s", "a", 7, s.GetData()), "a-7-old"); // may read itself
    // The width of 5 counts the point, hence the two leading zeros. 2.25 lies exactly between 2.2
    // and 2.3 and goes to the even digit.
    EXPECT_STREQ(s.CreateFormattedString("%05.1f|%x", 2.25, 255u), "002.2|ff");

    const std::string huge(20000, 'h');
    s.SPrintf("%s", huge.c_str());
    EXPECT_EQ(s.GetLength(), 16383); // cut to the buffer, terminated

    struct {
        Fixed16 text;
        char guard[16];
    } g;
    std::memset(g.guard, 0x5A, sizeof g.guard);
    g.text.SPrintf("%s and %d", "a rather long text", 12345);
    EXPECT_STREQ(g.text, "a rather long t");
    EXPECT_EQ(std::string(g.guard, 16), std::string(16, 0x5A));
}

TEST(TStringIntFile, WriteThenReadWords) {
    MemoryFile file;
    // Text with a space is written in quotes, so that Read takes it back as one word and not two.
    HeapString("two words").Write(file);
    file.Write(" plain\r\n\r\n  \"\" last", 19);
    EXPECT_EQ(file.Data().substr(0, 11), "\"two words\"");

    HeapString word;
    word.Read(file);
    EXPECT_STREQ(word, "two words");
    word.Read(file);
    EXPECT_STREQ(word, "plain");
    // The pair of quotes is a word of its own that happens to be empty. It reads the same as the
    // end of the file does below, so the result alone does not tell a caller that the file is
    // finished.
    word.Read(file);
    EXPECT_STREQ(word, "");
    word.Read(file);
    EXPECT_STREQ(word, "last");
    word.Read(file);
    EXPECT_STREQ(word, ""); // at the end
}

TEST(TStringIntFile, ReadSkipsBlankLinesAndStopsAtEnd) {
    MemoryFile file("\n\n\t \r\nabc");
    // The old contents are there to show that Read replaces them, here with a word and below with
    // nothing.
    Fixed64 word("previous");
    word.Read(file);
    EXPECT_STREQ(word, "abc");

    MemoryFile bad("abc");
    // A file marked Bad gives an empty word even though its data could still be read.
    bad.SetBad();
    word.Read(bad);
    EXPECT_STREQ(word, "");
}

TEST(TStringIntFile, LongWords) {
    const std::string medium(3000, 'm'), huge(70000, 'g');
    MemoryFile file(medium + " \"" + huge + "\" after");
    HeapString word;
    word.Read(file);
    EXPECT_EQ(std::string(word), medium);
    word.Read(file);
    // A word is limited to 65535 characters, but the remaining 4465 are still read from the file.
    // Otherwise the next Read would return them in place of "after".
    EXPECT_EQ(word.GetLength(), 65535); // the rest of the word is dropped
    word.Read(file);
    EXPECT_STREQ(word, "after");

    MemoryFile again(medium);
    Fixed16 fixed;
    fixed.Read(again);
    // The fixed string sets its own, smaller limit of 15 characters and the terminator.
    EXPECT_EQ(std::string(fixed), std::string(15, 'm'));
}
