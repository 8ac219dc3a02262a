/*
 * Checks the reader for the game's text records, which compares one line at a time with a list of
 * keywords and returns the index of the first that fits. The current line is state shared by the
 * free functions: a matched line is used up, while an unmatched one is kept and offered to the
 * next call. This lets nested readers pass lines on to each other. The value readers work on the
 * line matched last, so they have to follow the match directly. Since the line outlives a file, it
 * is reset whenever input is opened.
 */
#include "DravexGame/System/KeywordReader.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/RealFile.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/FileTestSupport.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record file on disk read through a text filter, the keyword line reset.
class KeywordReaderTest : public testing::Test {
protected:
    // Writes the text to disk and stacks the filter on the file. A failed ASSERT in here leaves
    // only this helper, not the test that called it.
    void Open(const std::string& text) {
        mDir.WriteFile("record.txt", text);
        ASSERT_TRUE(mFile.Open(TFileObj::TFileName((mDir / "record.txt").c_str()), TFileObj::FlagReadable));
        ASSERT_TRUE(mFilter.Open(&mFile));
        ResetKeywordLine();
    }
    // The filter reads from the file, so it is closed first. Both are checked because a test may
    // have closed them itself or Open may have stopped halfway.
    void TearDown() override {
        if (mFilter.IsOpen()) mFilter.CloseLayer();
        if (mFile.IsOpen()) mFile.Close();
        ResetKeywordLine();
    }
    std::string Path() const { return mDir / "record.txt"; }

    TScratchDir mDir;
    TRealFile mFile;
    TAsciiInFilter mFilter;
};

TEST_F(KeywordReaderTest, MatchesCaseInsensitivePrefixesInListOrder) {
    Open("---\nPOSITION=1.5,-2,3\n-----\n  \t DoorType=2\n\n\nDoor=5\r\nDoorState=1\n----Heading----\n");
    EXPECT_EQ(MatchKeyword(&mFilter, 2, "---", "Position"), 0);
    // The result is the index in the list of keywords, so Position is 1. "POSITION=1.5,-2,3" fits
    // because case is ignored and only the beginning is compared.
    EXPECT_EQ(MatchKeyword(&mFilter, 2, "---", "Position"), 1);
    TVector3 position(0, 0, 0);
    EXPECT_TRUE(ReadKeywordVector(&position));
    EXPECT_FLOAT_EQ(position.x, 1.5f);
    EXPECT_FLOAT_EQ(position.y, -2.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    EXPECT_EQ(MatchKeyword(&mFilter, 2, "---", "Position"), 0) << "\"-----\" is a dash line";

    // The longer keys come first; blank lines and leading blanks are skipped,
    // the carriage return of a Windows line is dropped.
    const char* const door[] = {"DoorState", "DoorType", "StandPos", "Door", "WaitTimer"};
    // The first fitting entry wins. "Door=5" gives 3, as neither DoorState nor DoorType fits it.
    // "DoorState=1" gives 0 and would give 3 if Door stood in front.
    EXPECT_EQ(MatchKeywordArray(door, &mFilter, 5), 1);
    EXPECT_STREQ(GetKeywordText(), "DoorType=2");
    EXPECT_EQ(MatchKeywordArray(door, &mFilter, 5), 3);
    EXPECT_STREQ(GetKeywordText(), "Door=5");
    EXPECT_EQ(GetKeywordLine().ReadValue().GetInteger(), 5);
    EXPECT_EQ(MatchKeywordArray(door, &mFilter, 5), 0);
    // "----Heading----" also begins with three dashes and so passes as a dash line.
    EXPECT_EQ(MatchKeyword(&mFilter, 1, "---"), 0);
    EXPECT_EQ(MatchKeyword(&mFilter, 1, "---"), -1);
    EXPECT_TRUE(KeywordAtEndOfInput());
}

TEST_F(KeywordReaderTest, UnmatchedLineIsOfferedToTheNextCall) {
    Open("NotInGame\nCash=100\nLast\n");
    EXPECT_EQ(MatchKeyword(&mFilter, 1, "Position"), -1);
    // -1 alone does not mean the end: here a line is waiting that nobody has claimed. This call
    // tells the two cases apart.
    EXPECT_FALSE(KeywordAtEndOfInput());
    EXPECT_EQ(MatchKeyword(&mFilter, 0), -1) << "no keywords: the line stays kept";
    EXPECT_EQ(MatchKeyword(&mFilter, 1, "NotInGame"), 0);
    EXPECT_EQ(MatchKeyword(&mFilter, 2, "Position", "Cash="), 1);
    EXPECT_STREQ(GetKeywordText(), "Cash=100");

    // The last line, unmatched, is still compared at the end of the file;
    // only then does the input run out, and the line keeps its text.
    EXPECT_EQ(MatchKeyword(&mFilter, 1, "Cash"), -1);
    EXPECT_EQ(MatchKeyword(&mFilter, 1, "Last"), 0);
    EXPECT_EQ(MatchKeyword(&mFilter, 1, "Last"), -1);
    EXPECT_TRUE(KeywordAtEndOfInput());
    EXPECT_STREQ(GetKeywordText(), "Last");
}

TEST_F(KeywordReaderTest, ReadKeywordLineReplacesAKeptLineAndKeepsTheFlag) {
    Open("First\nSecond\nThird");
    EXPECT_EQ(MatchKeyword(&mFilter, 1, "Other"), -1);
    // "First" is still waiting after the failed match. Reading a line directly throws it away and
    // puts "Second" in its place.
    EXPECT_TRUE(ReadKeywordLine(&mFilter));
    EXPECT_STREQ(GetKeywordText(), "Second");
    EXPECT_EQ(MatchKeyword(&mFilter, 1, "Second"), 0) << "the new line is the one offered";
    EXPECT_EQ(MatchKeyword(&mFilter, 1, "Third"), 0) << "a last line without a line feed";
    // With no input left the call fails and leaves the old text standing.
    EXPECT_FALSE(ReadKeywordLine(&mFilter));
    EXPECT_STREQ(GetKeywordText(), "Third");
}

// A record of a derived class after its base's block, with a nested record,
// followed by the next record's first line: each reader takes its own lines
// and hands the rest on.
TEST_F(KeywordReaderTest, NestedReadersHandLinesOnAtTheirFirstUnknownLine) {
    Open("ID=7\n---\nHealth=50\nAreaEffect\nRadius=2.5\n-----\nSpeed=3\n---\nEntity\n");
    int32_t id = 0, health = 0, speed = 0;
    float radius = 0;
    // A dash line gives 0 and is simply passed over. The loop ends at "Health=50", which it does
    // not know and which therefore waits for the next loop.
    for (int i; (i = MatchKeyword(&mFilter, 2, "---", "ID=")) != -1;) {
        if (i == 1) {
            EXPECT_TRUE(ReadKeywordInteger(id));
        }
    }
    // Takes over with the kept "Health=50". AreaEffect has index 2 and starts the inner loop;
    // "Entity" ends this one and is left for the check at the bottom.
    for (int i; (i = MatchKeyword(&mFilter, 4, "---", "Health=", "AreaEffect", "Speed=")) != -1;) {
        if (i == 1) {
            EXPECT_TRUE(ReadKeywordInteger(health));
        } else if (i == 3) {
            EXPECT_TRUE(ReadKeywordInteger(speed));
        }
        if (i != 2) continue;
        // Declared outside the loop, because the value that ended it tells a closing line (0) from
        // an unknown line or the end of input (-1).
        int nested;
        while ((nested = MatchKeyword(&mFilter, 2, "---", "Radius=")) == 1) EXPECT_TRUE(ReadKeywordFloat(radius));
        EXPECT_EQ(nested, 0) << "the nested record consumes its closing line";
    }
    EXPECT_EQ(id, 7);
    EXPECT_EQ(health, 50);
    EXPECT_FLOAT_EQ(radius, 2.5f);
    EXPECT_EQ(speed, 3);
    EXPECT_EQ(MatchKeyword(&mFilter, 1, "Entity"), 0);
}

TEST_F(KeywordReaderTest, BrokenValuesAreReportedWithFileAndLine) {
    Open("Cash=12\n\nCash=abc\nScale=1.5x\nCount=99999999999\nPosition=1,2\nRadius=nan\nPosition=4,1e40,6\n");
    struct TCase {
        const char* keyword;
        bool isFloat;
        const char* message;
    };
    const TCase cases[] = {
        {"Cash=", false, ""},
        {"Cash=", false, "at line 3: \"abc\" is not a whole number"},
        {"Scale=", true, "at line 4: \"1.5x\" is not a number"},
        {"Count=", false, "at line 5: \"99999999999\" is not a whole number"},
    };
    for (const TCase& c : cases) {
        // A new capture for each case, so that its text holds only the messages of that case.
        TDebugCapture capture;
        ASSERT_EQ(MatchKeyword(&mFilter, 1, c.keyword), 0) << c.keyword;
        // Both start at -1, so that a variable overwritten by a failed read would show.
        int32_t whole = -1;
        float number = -1;
        bool read = c.isFloat ? ReadKeywordFloat(number) : ReadKeywordInteger(whole);
        // An empty message marks the case that must be read without a report.
        if (!*c.message) {
            EXPECT_TRUE(read);
            EXPECT_EQ(whole, 12);
            EXPECT_EQ(capture.Text(), "");
            continue;
        }
        EXPECT_FALSE(read) << GetKeywordText();
        EXPECT_EQ(whole, -1) << "a broken value leaves the variable alone";
        EXPECT_EQ(number, -1.0f);
        EXPECT_NE(capture.Text().find("Error in " + Path() + " " + c.message), std::string::npos) << capture.Text();
    }
    TDebugCapture capture;
    ASSERT_EQ(MatchKeyword(&mFilter, 1, "Position="), 0);
    TVector3 position(9, 9, 9);
    EXPECT_FALSE(ReadKeywordVector(&position));
    // The numbers are stored as they are read, so a short line leaves the vector partly changed: y
    // is already 2 while z keeps its 9.
    EXPECT_FLOAT_EQ(position.y, 2.0f);
    EXPECT_FLOAT_EQ(position.z, 9.0f);
    EXPECT_NE(capture.Text().find("at line 6: three numbers were expected, 2 found"), std::string::npos);
    ASSERT_EQ(MatchKeyword(&mFilter, 1, "Radius="), 0);
    float radius = 1;
    EXPECT_FALSE(ReadKeywordFloat(radius));
    EXPECT_EQ(radius, 1.0f);
    // A number no float holds is refused, not kept as an infinity.
    ASSERT_EQ(MatchKeyword(&mFilter, 1, "Position="), 0);
    position = TVector3(9, 9, 9);
    EXPECT_FALSE(ReadKeywordVector(&position));
    // 1e40 is beyond the largest float, about 3.4e38, so y keeps its 9.
    EXPECT_FLOAT_EQ(position.y, 9.0f);
    EXPECT_NE(capture.Text().find("at line 8: number 2 is out of range"), std::string::npos) << capture.Text();
}

TEST_F(KeywordReaderTest, ARecordThatNeverClosesIsReported) {
    Open("LockSet\nCurrentLock=1\nMystery=2\nLockSet\nCurrentLock=3\n");
    // The first pass stops at an unknown line, the second at the end of the file. The match
    // returns -1 both times, and the report has to tell them apart.
    for (int pass = 0; pass < 2; ++pass) {
        TDebugCapture capture;
        ASSERT_EQ(MatchKeyword(&mFilter, 1, "LockSet"), 0);
        int found;
        // Takes the record's own lines. It stops with 0 at a closing line, which this text does
        // not have, or with -1.
        while ((found = MatchKeyword(&mFilter, 2, "---", "CurrentLock=")) == 1) {}
        ASSERT_EQ(found, -1);
        EXPECT_FALSE(ReportKeywordBlockNotClosed("LockSet"));
        const char* expected = pass == 0 ? "at line 3: unexpected line in the LockSet record: \"Mystery=2\""
                                         : "the file ends inside the LockSet record";
        EXPECT_NE(capture.Text().find(expected), std::string::npos) << capture.Text();
        if (pass == 0) {
            // This match also uses up "Mystery=2", so that the second pass finds "LockSet" as its
            // next line.
            EXPECT_EQ(MatchKeyword(&mFilter, 1, "Mystery"), 0) << "the unknown line is left for others";
        }
    }
}

TEST_F(KeywordReaderTest, OverlongLineIsCutAndReported) {
    // 5 + 5000 = 5005 characters, more than the 4095 a line may have. Some 900 of them are left
    // over after the cut.
    std::string longLine = "Name=" + std::string(5000, 'x');
    Open(longLine + "\nNext=1\n");
    TDebugCapture capture;
    EXPECT_EQ(MatchKeyword(&mFilter, 1, "Name="), 0);
    EXPECT_EQ(GetKeywordLine().GetLength(), kMaxKeywordLineLength);
    EXPECT_NE(capture.Text().find("Error in " + Path() + " at line 1: the line is longer than 4095"),
              std::string::npos);
    // The rest comes as lines of its own; reading ends normally.
    int lines = 0;
    // Each round drops a leftover piece that does not fit. The bound on the count makes the test
    // fail instead of running forever if the input never ended.
    while (MatchKeyword(&mFilter, 1, "Next=") != 0 && !KeywordAtEndOfInput()) {
        ReadKeywordLine(&mFilter);
        ASSERT_LT(++lines, 10);
    }
    EXPECT_STREQ(GetKeywordText(), "Next=1");
}

TEST_F(KeywordReaderTest, KeptLineDoesNotLeakIntoTheNextFile) {
    Open("Stray\n");
    EXPECT_EQ(MatchKeyword(&mFilter, 1, "Other"), -1);
    // Open is called again below with the same filter and file, so both are closed here, the
    // filter first.
    mFilter.CloseLayer();
    mFile.Close();
    Open("Fresh\n");
    // "Stray" was still waiting when the first file was closed. The reset in Open discards it, so
    // the match is made against "Fresh" and fails.
    EXPECT_EQ(MatchKeyword(&mFilter, 1, "Stray"), -1);
    EXPECT_STREQ(GetKeywordText(), "Fresh");
    // Line numbers start again with the new file.
    EXPECT_EQ(GetKeywordLineNumber(), 1);
}

TEST(KeywordReaderNoInput, NullFilterAndTooManyKeywordsAreHarmless) {
    ResetKeywordLine();
    EXPECT_EQ(MatchKeyword(nullptr, 1, "A"), -1);
    EXPECT_TRUE(KeywordAtEndOfInput());
    EXPECT_FALSE(ReadKeywordLine(nullptr));
    std::vector<const char*> many(60, "Z");
    EXPECT_EQ(MatchKeywordArray(many.data(), nullptr, 60), -1);
    // A null list with a count of 3 gives -1 as well and is not read.
    EXPECT_EQ(MatchKeywordArray(nullptr, nullptr, 3), -1);
}

// Text lines of a resource found through the resource manager.
class ResourceTextLinesTest : public mgrtest::TManagerFixture {
protected:
    void SetUp() override {
        TManagerFixture::SetUp();
        // The rule uses the file's own name as its tag, which is the name the tests ask for. The
        // files are in place before Mount is called.
        mDir.WriteFile("rules.rre", "PATHRULE \"./<*.txt>\" Tag=\"$1\" Type=\"TNote\"\n");
        mDir.WriteFile("src/IntroMovies.txt", "  intro_one\n\n\tintro_two\r\nintro three\n");
        Mount(false);
    }
};

TEST_F(ResourceTextLinesTest, ReadsEveryNonEmptyLine) {
    TLibVector<char*> lines;
    ASSERT_TRUE(ReadTextLines("IntroMovies.txt", lines));
    std::vector<std::string> read(lines.begin(), lines.end());
    // Leading blanks, empty lines and the carriage return are gone, but the blank inside "intro
    // three" stays.
    EXPECT_EQ(read, (std::vector<std::string>{"intro_one", "intro_two", "intro three"}));
    // The lines pass through the shared keyword line, so the last one is still there afterwards.
    EXPECT_STREQ(GetKeywordText(), "intro three");
    // The caller owns each line and has to give it back to the allocator; the vector frees only
    // its array of pointers.
    for (char* line : lines) GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(line));

    TLibVector<char*> none;
    EXPECT_FALSE(ReadTextLines("Missing.txt", none));
    EXPECT_TRUE(none.empty());
}

TEST_F(ResourceTextLinesTest, OpenAndCloseAResourceFile) {
    TAsciiInFilter filter;
    TResourceStorage_I* source = nullptr;
    TFileObj* file = nullptr;
    // The name is found although its case differs. The source, the file and the filter all go back
    // to CloseResourceFile together.
    ASSERT_TRUE(OpenResourceFile("introMOVIES.txt", source, file, &filter));
    ASSERT_NE(source, nullptr);
    ASSERT_NE(file, nullptr);
    ResetKeywordLine();
    EXPECT_EQ(MatchKeyword(&filter, 1, "intro_"), 0);
    EXPECT_NE(std::string(GetKeywordFileName()).find("IntroMovies.txt"), std::string::npos);
    CloseResourceFile(source, file, &filter);
    EXPECT_FALSE(filter.IsOpen());

    EXPECT_FALSE(OpenResourceFile("Missing.txt", source, file, &filter));
    // A failed open leaves no file behind, so there is nothing to close on this path.
    EXPECT_EQ(file, nullptr);
    ResetKeywordLine();
}

} // namespace
