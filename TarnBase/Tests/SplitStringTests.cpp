// TSplitString and TQuotedSplitString.
#include "TarnBase/General/Strings/QuotedSplitString.h"
#include "TarnBase/General/Strings/SplitString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Copies the fields out for comparison with a vector. Each stored length must equal strlen of the
// field, so a length that ran past the terminator or stopped short of it is caught here too.
std::vector<std::string> Fields(const TQuotedSplitString& split) {
    std::vector<std::string> fields;
    for (unsigned int i = 0; i < split.GetNumFields(); ++i) {
        EXPECT_EQ(split.GetFieldLength(i), std::strlen(split.GetField(i)));
        fields.emplace_back(split.GetField(i));
    }
    return fields;
}

struct SplitCase {
    const char* line;
    bool ok;
    std::vector<std::string> fields;
    const char* error;
};

// Every line gets a splitter of its own, so no fields or error text carry over between cases.
// Fields are compared after a failure as well, since what was read before the error stays
// available; the error text is compared only for lines that must fail.
void CheckCases(TQuotedSplitString::TSyntax syntax, const std::vector<SplitCase>& cases) {
    for (const SplitCase& c : cases) {
        TQuotedSplitString split(syntax, 8192, 128);
        EXPECT_EQ(split.Split(c.line), c.ok) << c.line;
        EXPECT_EQ(Fields(split), c.fields) << c.line;
        if (!c.ok) {
            EXPECT_STREQ(split.GetLastError(), c.error) << c.line;
        }
    }
}
} // namespace

TEST(TSplitString, SplitsInPlace) {
    TSplitString split(',');
    // -1 means that nothing has been split yet, which differs from a split of an empty line: that
    // gives one field.
    EXPECT_EQ(split.GetNumFields(), -1);
    split.FillBuffer("a,,b");
    // The argument is the length of the text to split, here the four characters of "a,,b".
    split.Split(4);
    EXPECT_EQ(split.GetNumFields(), 3);
    EXPECT_EQ(split.GetNumFilled(), 2);
    EXPECT_EQ(split.StrLen(0), 1);
    EXPECT_EQ(split.StrLen(1), 0);
    EXPECT_EQ(split.StrLen(2), 1);
    // Fields point into the buffer itself: b is the character at offset 3, after "a,,". Filling
    // the buffer again therefore changes what earlier pointers show.
    EXPECT_EQ(split.StrPtr(2), split.GetBufferPtr() + 3);
    EXPECT_STREQ(reinterpret_cast<char*>(split.StrPtr(0)), "a");

    split.FillBuffer("");
    // Init takes a length and a new separator and splits at once, with no call to Split. An empty
    // line still has one field, which is not counted as filled.
    split.Init(0, ';');
    EXPECT_EQ(split.GetNumFields(), 1);
    EXPECT_EQ(split.GetNumFilled(), 0);
    EXPECT_EQ(split.StrLen(0), 0);

    split.FillBuffer("1-22-333");
    split.Init(8, '-');
    EXPECT_STREQ(reinterpret_cast<char*>(split.StrPtr(2)), "333");
    EXPECT_EQ(split.StrLen(2), 3);
}

TEST(TSplitString, KeepsToItsBufferAndFieldLimits) {
    TSplitString split(',');
    const std::string huge(10000, 'x');
    split.FillBuffer(huge.c_str());
    split.Split(10000);
    // Text beyond the buffer is dropped and the length passed to Split is limited as well: of
    // 10000 characters, kBufferSize - 1 are kept.
    EXPECT_EQ(split.StrLen(0), TSplitString::kBufferSize - 1);

    std::string many;
    // Gives "0,1,2," up to "199,", which is 690 characters and far more fields than the splitter
    // can hold.
    for (int i = 0; i < 200; ++i) many += std::to_string(i) + ",";
    split.FillBuffer(many.c_str());
    split.Split(static_cast<int>(many.size()));
    EXPECT_EQ(split.GetNumFields(), TSplitString::kMaxFields);
    EXPECT_STREQ(reinterpret_cast<char*>(split.StrPtr(126)), "126");
    // Separators beyond the last field stay in it.
    std::string rest = reinterpret_cast<char*>(split.StrPtr(127));
    EXPECT_EQ(rest.substr(0, 8), "127,128,");
    EXPECT_EQ(split.StrLen(127), static_cast<int>(rest.size()));

    // An index past the last field or below zero gives length 0 and an empty string rather than
    // reading outside the tables. The same holds before the first split.
    EXPECT_EQ(split.StrLen(128), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(split.StrPtr(-1)), "");
    TSplitString fresh;
    EXPECT_EQ(fresh.StrLen(0), 0);
}

// A quote is special only at the start of a field, so ab"c keeps its quote, and inside quotes a
// doubled quote stands for one. Spaces are part of the field. Columns count from zero and name the
// closing quote that has text after it: in z,"ab"c that quote is at 5.
TEST(TQuotedSplitString, CommaSeparatedValues) {
    CheckCases(TQuotedSplitString::SyntaxCSV,
               {
                   {"a,b", true, {"a", "b"}, ""},
                   {"a,\"b \"\"q\"\" ,\",c", true, {"a", "b \"q\" ,", "c"}, ""},
                   {"a,", true, {"a", ""}, ""},
                   {"", true, {""}, ""},
                   {",,", true, {"", "", ""}, ""},
                   {" a , b", true, {" a ", " b"}, ""},
                   {"ab\"c,d", true, {"ab\"c", "d"}, ""},
                   {"\"\",x", true, {"", "x"}, ""},
                   {"a,\"open", false, {"a", "open"}, "Unterminated quote in CSV line."},
                   {"\"a\"x", false, {"a"}, "Stray quote in csv line at column 2."},
                   {"z,\"ab\"c", false, {"z", "ab"}, "Stray quote in csv line at column 5."},
               });
    TQuotedSplitString split(TQuotedSplitString::SyntaxCSV, 16, 4);
    ASSERT_TRUE(split.Split("a,,b,"));
    // Four fields, of which only a and b hold text. The count starts again with each split, and
    // after a failed one it is 0.
    EXPECT_EQ(split.GetNumFilled(), 2u);
    ASSERT_TRUE(split.Split(""));
    EXPECT_EQ(split.GetNumFilled(), 0u);
    EXPECT_FALSE(split.Split("\"x"));
    EXPECT_EQ(split.GetNumFilled(), 0u);
    EXPECT_STREQ(split.GetField(7), ""); // beyond the fields
    EXPECT_EQ(split.GetFieldLength(7), 0u);
}

// Runs of spaces separate words and make no empty fields, while a tab belongs to the word. Quotes
// may open in the middle of a word and join what they hold to it: pre"fix post"fix is one word. A
// backslash may stand before a quote or another backslash, and before a space only outside quotes.
// On an error the word being read is kept as far as it got, even if it is empty.
TEST(TQuotedSplitString, CommandLines) {
    CheckCases(TQuotedSplitString::SyntaxCommandLine,
               {
                   {"copy \"my file\" dest", true, {"copy", "my file", "dest"}, ""},
                   {"my\\ file x", true, {"my file", "x"}, ""},
                   {"   ", true, {}, ""},
                   {"", true, {}, ""},
                   {"a\tb  c ", true, {"a\tb", "c"}, ""},
                   {"say\\\"hi\\\\", true, {"say\"hi\\"}, ""},
                   {"pre\"fix post\"fix", true, {"prefix postfix"}, ""},
                   {"\"in \\\"q\\\\\"", true, {"in \"q\\"}, ""},
                   {"a \\n", false, {"a", ""}, "Unrecognised escape character: 'n'"},
                   {"\"a \\ b\"", false, {"a "}, "Unrecognised escape character: ' '"},
                   {"\"open", false, {"open"}, "Unterminated quote"},
                   {"end\\", false, {"end"}, "Unterminated escape"},
                   {"\"q\\", false, {"q"}, "Unterminated escape"},
               });
}

TEST(TQuotedSplitString, UnknownSyntaxAndCopies) {
    // The cast makes a value that is none of the named syntaxes. Split must refuse it and put the
    // number in the error text.
    TQuotedSplitString odd(static_cast<TQuotedSplitString::TSyntax>(7), 8, 2);
    EXPECT_FALSE(odd.Split("a"));
    EXPECT_STREQ(odd.GetLastError(), "Code error. syntax 7 not in enum.");

    TQuotedSplitString split(TQuotedSplitString::SyntaxCSV, 8192, 128);
    ASSERT_TRUE(split.Split("x,y"));
    // A copy owns its fields: splitting the original again must leave x and y in the copy.
    // Assignment then replaces them with z.
    TQuotedSplitString copy(split);
    ASSERT_TRUE(split.Split("z"));
    EXPECT_EQ(Fields(copy), (std::vector<std::string>{"x", "y"}));
    copy = split;
    EXPECT_EQ(Fields(copy), (std::vector<std::string>{"z"}));
}
