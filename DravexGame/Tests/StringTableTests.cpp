/*
 * Checks how string table text is read and looked up. Load writes the text as a file, prepares the
 * game tree, and gets the table through the resource manager; the tests then ask for entries by
 * the ID made from their name. The cases cover joined lines, labels, repeated names, entries left
 * open and includes. The last test goes through the application instead, which sets the current
 * table, so mTable stays null there.
 */
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Tests/GameTreeFixture.h"

#include "TarnBase/Resources/ResourceManager_I.h"
#include "TestSupport/DebugCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gametree::TGameTreeFixture;

class StringTableTest : public TGameTreeFixture {
protected:
    void SetUp() override {
        TGameTreeFixture::SetUp();
        // Both rules give the type TStringTable, so that test.str as well as Strings.txt is read
        // as a string table. They are written before Load or Start brings the resources up.
        Write("dynamicresources/config/resource.rre",
              "PATHRULE \"./<*.str>\" Tag=\"$1\" Type=\"TStringTable\"\n"
              "PATHRULE \"./<Strings.txt>\" Tag=\"$1\" Type=\"TStringTable\"\n");
    }
    void TearDown() override {
        if (mTable) mTable->ReleaseRef();
        ReleaseStringTable();
        TGameTreeFixture::TearDown();
    }
    // The table read from that text.
    const TStringTable& Load(const std::string& text) {
        Write("Resource/test.str", text);
        Prepare("[State]\nStartupState=1\n");
        // Kept in the member so that TearDown can give up the reference. Call Load once in a test,
        // as a second call would overwrite the pointer.
        mTable = dynamic_cast<TStringTable*>(GetResourceManager().GetResource("test.str", 0));
        EXPECT_NE(mTable, nullptr);
        return *mTable;
    }
    // A missing name comes back as the text "<No string defined>"; use FindString, which returns
    // null, to tell it from a real entry.
    std::string Text(const char* name) { return LookupString(mTable, TResource::StrToID(name)).GetData(); }

    TStringTable* mTable = nullptr;
};

TEST_F(StringTableTest, EntriesJoinTheirLinesAndKeepTheIDLineText) {
    Load("X more\n<BEGIN>\na\nb\n<END>\n"
         "Two\n<BEGIN>\n   first\n\n\tsecond\n<END>\n"
         "Empty\n<BEGIN>\n<END>\n"
         "Labelled  just this\n<BEGIN>\n<END>\n"
         "Lower\n<BEGIN>\nbefore\n<end>\nafter\n<END>\n");
    // Text behind the name on the ID line comes first, marked with \x01, then the body lines
    // joined by "\n". Without such text there is no mark, and an empty body adds no line break.
    EXPECT_EQ(Text("X"), "\x01more\na\nb");
    EXPECT_EQ(Text("two"), "first\nsecond"); // names ignore case; indentation and blank lines go
    EXPECT_EQ(Text("Empty"), "");
    EXPECT_EQ(Text("Labelled"), "\x01just this");
    EXPECT_EQ(Text("Lower"), "before\n<end>\nafter");
}

TEST_F(StringTableTest, MissingIDsAndLaterDefinitions) {
    Load(
        "## a comment\n# another\nSame\n<BEGIN>\nold\n<END>\nSame\n<BEGIN>\nnew\n<END>\nOpen\n<BEGIN>\nnever closed\n");
    EXPECT_EQ(Text("Same"), "new");
    EXPECT_EQ(Text("Nothing"), "<No string defined>");
    EXPECT_EQ(FindString(mTable, TResource::StrToID("Nothing")), nullptr);
    EXPECT_EQ(FindString(mTable, TResource::StrToID("Open")), nullptr); // dropped at the end of the file
    // The two are both definitions of "Same": the earlier one still counts, although a lookup
    // finds the later.
    EXPECT_EQ(mTable->CountEntries(), 2);
    EXPECT_STREQ(LookupString(nullptr, 1).GetData(), "<No string defined>");
}

TEST_F(StringTableTest, NamesAreOneWordAndCarriageReturnsGo) {
    Load("01550_Harbour Watch\r\n<BEGIN>\r\nHarbour Watch\r\n<END>\r\n00106_Scientist\r\n<BEGIN>\r\nA "
         "scientist.\r\n<END>\r\n");
    // The name ends at the first blank, so the ID of the whole line matches nothing; "Watch"
    // becomes the label instead.
    EXPECT_EQ(FindString(mTable, TResource::StrToID("01550_Harbour Watch")), nullptr);
    EXPECT_EQ(Text("01550_Harbour"), "\x01Watch\nHarbour Watch");
    EXPECT_EQ(Text("00106_Scientist"), "A scientist.");
}

// An entry without its "<END>" is reported where it starts and no longer
// swallows the entries after it.
TEST_F(StringTableTest, AnEntryWithoutEndIsReportedAndTheRestStillReads) {
    TDebugCapture capture;
    Load("First\n<BEGIN>\none\ntwo\n<End>\n\nSecond  label\n<BEGIN>\nsecond\n<END>\n"
         "Third\n<BEGIN>\nthird\n<END>\nLast\n<BEGIN>\nopen\n");
    EXPECT_EQ(Text("First"), "one\ntwo\n<End>");
    EXPECT_EQ(Text("Second"), "\x01label\nsecond");
    EXPECT_EQ(Text("Third"), "third");
    EXPECT_EQ(FindString(mTable, TResource::StrToID("Last")), nullptr);
    EXPECT_NE(capture.Text().find("test.str at line 8: the entry \"First\" of line 1 has no \"<END>\""),
              std::string::npos)
        << capture.Text();
    EXPECT_NE(capture.Text().find("test.str at line 15: the entry \"Last\" has no \"<END>\""), std::string::npos)
        << capture.Text();
}

TEST_F(StringTableTest, IncludesAreCopiedInAtTheirLineAndLaterLinesWin) {
    Write("Resource/other.str", "Shared\n<BEGIN>\nfrom other\n<END>\nOnlyOther\n<BEGIN>\nhere\n<END>\n");
    Load("Shared\n<BEGIN>\nbefore\n<END>\n#include other.str\nBoth\n<BEGIN>\nx\n<END>\n"
         "#Include missing.str\n##Include other.str\nOnlyOther\n<BEGIN>\nmine\n<END>\n");
    EXPECT_EQ(Text("Shared"), "from other");
    EXPECT_EQ(Text("OnlyOther"), "mine");
    EXPECT_EQ(Text("Both"), "x");
}

TEST_F(StringTableTest, TablesThatIncludeThemselvesAreReadOnce) {
    Write("Resource/loop.str", "#Include test.str\nLoop\n<BEGIN>\nl\n<END>\n");
    Load("#Include test.str\n#Include loop.str\nMine\n<BEGIN>\nm\n<END>\n");
    EXPECT_EQ(Text("Loop"), "l");
    EXPECT_EQ(Text("Mine"), "m");
}

TEST_F(StringTableTest, ApplicationLoadsStringsTxtAsTheCurrentTable) {
    Write("Resource/Strings.txt", "APP_NAME Dravex\n<BEGIN>\n<END>\n");
    Start("[State]\nStartupState=1\n");
    ASSERT_NE(GetStringTable(), nullptr);
    // The literal is split because a hex escape takes in the hex digits that follow it: the "D"
    // would become part of the number.
    EXPECT_STREQ(LookupString("APP_NAME").GetData(), "\x01"
                                                     "Dravex");
    mApplication->ApplicationShutdown();
    EXPECT_EQ(GetStringTable(), nullptr);
}

} // namespace
