/*
 * Stores texts under numeric ids and in a dictionary with running indexes, and takes both through
 * their text and binary forms. Most tests fill a container or load it from a text in memory, save
 * it to a memory sink where needed, read that back into a second container and compare. Damaged
 * input is part of the contract: the database's text form keeps the complete records it has read,
 * while impossible counts or indexes in the other forms mark the file Bad. Saving can be refused
 * too, when a text could not be read back whole.
 */
#include "TarnBase/General/Strings/StringDatabase.h"

#include <gtest/gtest.h>

#include <string>

#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/General/Strings/StringDict.h"
#include "TarnBase/Tests/FileTestSupport.h"

namespace {

// Expects the load to succeed for every text passed in, including those with cut records: a broken
// record costs only itself and what follows it, not the return value.
TStringDatabase LoadedFrom(const std::string& text) {
    TStringDatabase database;
    TMemoryText file(text);
    EXPECT_TRUE(database.LoadAscii(file.Get()));
    return database;
}
} // namespace

TEST(TStringDatabase, CanonicalReferences) {
    TString text;
    // The canonical form is "${", eight upper-case hex digits and "}", so 255 becomes ${000000FF}.
    TStringDatabase::MakeStringIDString(255, text);
    EXPECT_STREQ("${000000FF}", text);

    TStringDatabase database;
    database.AddString(42, "answer");
    struct TCase {
        const char* text;
        const char* result;
    };
    // Lower-case digits are accepted and text after the closing brace is ignored. Anything that is
    // not a full reference comes back unchanged.
    const TCase cases[] = {
        {"${0000002a}", "answer"},
        {"${0000002A}xyz", "answer"},
        {"${000000ff}", "${000000FF}"}, // missing: its canonical reference
        {"${2A}", "${2A}"},             // too short
        {"${0000002A", "${0000002A"},   // no closing brace
        {"plain", "plain"},
    };
    for (const TCase& c : cases) {
        // Both overloads must agree: one returns the text, the other fills a string given by the
        // caller.
        EXPECT_STREQ(c.result, database.LookupString(TString(c.text))) << c.text;
        TString result;
        database.LookupString(c.text, result);
        EXPECT_STREQ(c.result, result) << c.text;
    }
    EXPECT_STREQ("${000000FF}", database.LookupString(255u));

    uint32_t id = 0;
    // Leading spaces may stand in for zeros, but the eight places must still be there.
    EXPECT_TRUE(TStringDatabase::ExtractStringID("${  00002A}", id));
    EXPECT_EQ(42u, id);
    EXPECT_FALSE(TStringDatabase::ExtractStringID("${GGGGGGGG}", id));

    char buffer[16] = "${0000002A}";
    // The second argument is the size including the terminator, so 4 leaves room for "ans".
    database.ReplaceString(buffer, 4); // cut to fit, still terminated
    EXPECT_STREQ("ans", buffer);
}

TEST(TStringDatabase, TextForm) {
    // Each record is a reference, a line count and that many lines, joined with a newline and
    // without the carriage returns. The second record for id 1 does not replace the first, and the
    // last one promises two lines but has one and is dropped, which leaves two strings.
    TStringDatabase database = LoadedFrom("${00000001}\r\n2\r\nfirst line\r\nsecond\r\n"
                                          "${00000002}\r\n0\r\n"
                                          "${00000001}\r\n1\r\nrepeated\r\n"
                                          "${00000003}\r\n2\r\nonly one line\r\n");
    EXPECT_EQ(2, database.GetNumStrings());
    EXPECT_STREQ("first line\nsecond", database.LookupString(1u));
    EXPECT_STREQ("", database.LookupString(2u));

    // A header that is not a reference ends the load, which still succeeds.
    TStringDatabase stopped = LoadedFrom("${00000005}\n1\nfive\nnot a header\n1\nlost\n");
    EXPECT_EQ(1, stopped.GetNumStrings());
    // A huge line count only reads what is there.
    TStringDatabase huge = LoadedFrom("${00000005}\n4000000000\nfive\n");
    EXPECT_EQ(0, huge.GetNumStrings());
}

TEST(TStringDatabase, BinaryRoundTripAndBrokenCounts) {
    TStringDatabase database;
    database.AddString(0xFFFFFFFFu, "top");
    database.AddString(7, "seven\nlines");
    TMemorySink sink;
    EXPECT_TRUE(database.SaveBinary(sink.Get()));
    TStringDatabase loaded;
    // Loading replaces the contents, so id 99 must be gone and the count must be 2, not 3.
    loaded.AddString(99, "dropped");
    EXPECT_TRUE(loaded.LoadBinary(sink.Reread()));
    EXPECT_EQ(2, loaded.GetNumStrings());
    EXPECT_STREQ("top", loaded.LookupString(0xFFFFFFFFu));
    EXPECT_STREQ("seven\nlines", loaded.LookupString(7u));

    // Only a count is in the file, with no records after it. The loader has to notice the end and
    // mark the file Bad rather than go through a million empty reads.
    uint32_t count = 1000000;
    TMemoryText truncated(std::string(reinterpret_cast<const char*>(&count), 4));
    TStringDatabase broken;
    broken.LoadBinary(truncated.Get());
    EXPECT_TRUE(truncated->IsBad());
}

TEST(TStringDict, InsertAndLookup) {
    TStringDict dict;
    const TString* a = dict.Insert("Alpha");
    // Inserting the same text again returns the entry already there, so pointers can be compared
    // in place of texts. Indexes start at 1 in the order of insertion.
    EXPECT_EQ(a, dict.Insert("Alpha"));
    const TString* b = dict.Insert("ALPHA"); // same bucket, another entry
    EXPECT_NE(a, b);
    EXPECT_EQ(1, dict.GetIndex(a));
    EXPECT_EQ(2, dict.GetIndex(b));
    EXPECT_EQ(a, dict.GetString(1));
    EXPECT_EQ(nullptr, dict.GetString(77));
    TString absent("absent");
    EXPECT_EQ(-1, dict.GetIndex(&absent));
    EXPECT_EQ(2, dict.GetNumStrings());
}

TEST(TStringDict, TextAndBinaryForms) {
    TStringDict empty;
    TMemorySink emptySink;
    empty.SaveAscii(emptySink.Get());
    EXPECT_EQ("NumStrings=0\n", emptySink.Text());

    TStringDict dict;
    dict.Insert("one");
    // A line break inside a text and an empty text are the hard cases for a form made of lines, so
    // both go through it here.
    dict.Insert("two\nlines");
    dict.Insert("");
    TMemorySink text;
    dict.SaveAscii(text.Get());
    TStringDict fromText;
    fromText.LoadAscii(text.Reread());
    TMemorySink binary;
    dict.SaveSubBinary(binary.Get());
    TStringDict fromBinary;
    fromBinary.LoadSubBinary(binary.Reread());
    for (TStringDict* loaded : {&fromText, &fromBinary}) {
        ASSERT_NE(nullptr, loaded->GetString(2));
        EXPECT_STREQ("one", *loaded->GetString(1));
        EXPECT_STREQ("two\nlines", *loaded->GetString(2));
        EXPECT_STREQ("", *loaded->GetString(3));
        // New entries go on after the highest index loaded: with 1 to 3 taken, the next is 4.
        EXPECT_EQ(4, loaded->GetIndex(loaded->Insert("four")));
    }

    // A record whose separator never comes ends with the file.
    TStringDict cut;
    // The count of 5 is not held against the file: the single record is kept under its own index,
    // 3.
    TMemoryText noSeparator("NumStrings=5\nIndex=3\nlast text\n");
    cut.LoadAscii(noSeparator.Get());
    ASSERT_NE(nullptr, cut.GetString(3));
    EXPECT_STREQ("last text", *cut.GetString(3));
}

// The largest int as an index left no room for the next one (a signed
// overflow): both forms refuse it and mark the file Bad.
TEST(TStringDict, IndexesWithoutASuccessorAreRefused) {
    TStringDict fromText;
    TMemoryText text("NumStrings=1\nIndex=2147483647\nmax\n---#***#---\n");
    fromText.LoadAscii(text.Get());
    EXPECT_TRUE(text->IsBad());
    EXPECT_EQ(nullptr, fromText.GetString(2147483647));

    // Count 1, index 2147483647, then "max" with its terminator, numbers lowest byte first. The
    // length of 12 is passed because the string would otherwise end at the first zero byte.
    std::string bytes("\x01\x00\x00\x00\xff\xff\xff\x7f"
                      "max",
                      12);
    TMemoryText binary(bytes);
    TStringDict fromBinary;
    fromBinary.LoadSubBinary(binary.Get());
    EXPECT_TRUE(binary->IsBad());
    EXPECT_EQ(0, fromBinary.GetNumStrings());
}

// A text holding the separator line would lose its tail on reading: the
// text form refuses to save it.
TEST(TStringDict, TextHoldingTheSeparatorLineIsNotSavedAsText) {
    TStringDict dict;
    dict.Insert("before\n---#***#---\nafter");
    TMemorySink sink;
    dict.SaveAscii(sink.Get());
    EXPECT_TRUE(sink.Get()->IsBad());
    // The refusal comes before any output, so not even the count line is written.
    EXPECT_EQ("", sink.Text());

    TStringDict inline_;
    // Only a line made up of the separator alone ends a record, so the same characters within a
    // longer line can be saved.
    inline_.Insert("a ---#***#--- inside a line is fine");
    TMemorySink fine;
    inline_.SaveAscii(fine.Get());
    EXPECT_FALSE(fine.Get()->IsBad());
}
