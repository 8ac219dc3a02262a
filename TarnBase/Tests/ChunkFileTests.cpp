/*
 * Checks the reading and writing of text files made of nested, named and versioned chunks, and of
 * the tables stored in them. A test builds a tree of chunks, and ReadInto or WriteOut runs a
 * TExtensibleFile over it with text in memory in place of a file. The file object handles tags,
 * indents and line ends and hands the lines to the chunk they belong to. Several tests hold it to
 * one rule: what would not read back as it was written is refused, and the write reports failure.
 */
#include "TarnBase/Files/ChunkFile.h"
#include "TarnBase/Files/TextTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TarnBase/Tests/FileTestSupport.h"

namespace {

// A registered chunk that keeps the lines it reads and writes its own lines.
class TLinesChunk : public TExtensibleChunkData {
public:
    // The version passed here is the newest one the chunk accepts; GetDataVersion tells which
    // version the file had.
    TLinesChunk(const char* name, uint32_t version) : mVersion(version) { SetDataName(name); }
    uint32_t GetVersion() override { return mVersion; }
    TError ReadInitialise() override {
        // A later read starts afresh, but terminated goes on counting.
        read.clear();
        return kErrOk;
    }
    TError Read(TString& line, uint32_t index) override {
        // Puts index, text and data version into one string, such as "1:kept@v0", so that one
        // comparison covers all three. A root chunk shows v0 even when its tag says VERSION=1.
        read.push_back(std::to_string(index) + ":" + line.GetData() + "@v" + std::to_string(GetDataVersion()));
        return kErrOk;
    }
    TError ReadTerminate() override {
        ++terminated;
        return kErrOk;
    }
    TError WriteInitialise() override { return kErrOk; }
    TError Write(TExtensibleFile* file) override {
        // Goes on after a refused line, so the good lines behind it are still written while the
        // result stays a failure.
        TError result(kErrOk);
        for (const std::string& line : lines) {
            file->GetLineBuffer() = line.c_str();
            if (!file->WriteLine()) result = kErrFail;
        }
        return result;
    }
    TError WriteTerminate() override { return kErrOk; }

    // Reading does not fill this list; a test that writes after a read has to set it by hand.
    std::vector<std::string> lines;
    std::vector<std::string> read;
    int terminated = 0;

private:
    uint32_t mVersion;
};

// Read returns success for damaged texts as well. What went wrong shows in the chunks or in the
// debug output.
void ReadInto(TExtensibleChunkData* root, const std::string& text) {
    TMemoryText source(text);
    TExtensibleFile file;
    file.SetSource(source.Get());
    EXPECT_TRUE(file.Read(root));
}

// Returns what was written even when the write failed, so tests can see what was left out.
std::string WriteOut(TExtensibleChunkData* root, bool* ok = nullptr) {
    TMemorySink sink;
    TExtensibleFile file;
    file.SetSource(sink.Get());
    TError result = file.Write(root);
    if (ok) *ok = static_cast<bool>(result);
    return sink.Text();
}
} // namespace

// A chunk's own lines come before its children. Each level below the root adds one tab, for tags
// and lines alike.
TEST(TExtensibleFile, WritesTagsIndentedAndInOrder) {
    TLinesChunk root("Root", 2);
    TLinesChunk child("Child", 1);
    root.lines = {"root line"};
    child.lines = {"c1", "c2"};
    root.AddChildData(&child, false);
    EXPECT_EQ(WriteOut(&root), "<CHUNK,DATA=Root,VERSION=2>\r\nroot line\r\n"
                               "\t<CHUNK,DATA=Child,VERSION=1>\r\n\tc1\r\n\tc2\r\n\t</CHUNK,DATA=Child>\r\n"
                               "</CHUNK,DATA=Root>\r\n");
}

// Names match without regard to case, and a version is accepted up to the one the chunk reports.
// Comment lines are skipped without using up an index, and the count goes on after a child, so
// "second" has index 1. An empty line does count, and leading blanks are removed.
TEST(TExtensibleFile, RegisteredChunksMatchByNameAndVersion) {
    TLinesChunk root("Root", 1);
    TLinesChunk settings("settings", 1);
    root.AddChildData(&settings, false);
    ReadInto(&root, "<CHUNK,DATA=Root,VERSION=1>\n"
                    "# a comment\n"
                    "first\n"
                    "  <CHUNK,DATA=SETTINGS,VERSION=2>\n  newer\n  </CHUNK,DATA=Settings>\n"
                    "  <CHUNK,DATA=SETTINGS,VERSION=0>\n\n  kept\n  </CHUNK,DATA=settings>\n"
                    "second\n"
                    "</CHUNK,DATA=root>\n");
    EXPECT_EQ(root.read, (std::vector<std::string>{"0:first@v0", "1:second@v0"}));
    // The version-2 chunk went past the version-1 reader and was dropped.
    EXPECT_EQ(settings.read, (std::vector<std::string>{"0:@v0", "1:kept@v0"}));
    // The newer chunk was not kept as an unknown one either.
    EXPECT_EQ(root.GetChildDataCount(), 1u);
    EXPECT_EQ(settings.terminated, 1);
    EXPECT_EQ(root.terminated, 1);
}

// A chunk that nobody registered is stored as an extra child with its version and lines. It is
// added behind the registered ones and is therefore written after Known, although the file had it
// first.
TEST(TExtensibleFile, UnknownChunksSurviveAReadAndAWrite) {
    TLinesChunk root("Root", 1);
    TLinesChunk known("Known", 1);
    root.AddChildData(&known, false);
    known.lines = {"k"};
    ReadInto(&root, "<CHUNK,DATA=Root,VERSION=1>\r\n"
                    "\t<CHUNK,DATA=Alien,VERSION=7>\r\n"
                    "\t\tline one\r\n"
                    "\t\t<CHUNK,DATA=Inner,VERSION=3>\r\n\t\t\tdeep\r\n\t\t</CHUNK,DATA=Inner>\r\n"
                    "\r\n"
                    "\t</CHUNK,DATA=Alien>\r\n"
                    "\t<CHUNK,DATA=Known,VERSION=1>\r\n\tk\r\n\t</CHUNK,DATA=Known>\r\n"
                    "</CHUNK,DATA=Root>\r\n");
    ASSERT_EQ(root.GetChildDataCount(), 2u);
    EXPECT_EQ(root.GetChildData(1)->GetDataVersion(), 7u);
    EXPECT_NE(root.GetChildData("alien"), nullptr);
    std::string written = WriteOut(&root);
    // Stored lines lost their indent on reading and are written without one. They all come before
    // the inner chunk, so the empty line that followed Inner now stands ahead of it.
    EXPECT_EQ(written, "<CHUNK,DATA=Root,VERSION=1>\r\n"
                       "\t<CHUNK,DATA=Known,VERSION=1>\r\n\tk\r\n\t</CHUNK,DATA=Known>\r\n"
                       "\t<CHUNK,DATA=Alien,VERSION=7>\r\n"
                       "line one\r\n\r\n"
                       "\t\t<CHUNK,DATA=Inner,VERSION=3>\r\ndeep\r\n\t\t</CHUNK,DATA=Inner>\r\n"
                       "\t</CHUNK,DATA=Alien>\r\n"
                       "</CHUNK,DATA=Root>\r\n");

    // And once more: what was written reads back into the same tree.
    TLinesChunk again("Root", 1);
    TLinesChunk knownAgain("Known", 1);
    // Only Known needs its line set; Alien is rebuilt from the text.
    knownAgain.lines = {"k"};
    again.AddChildData(&knownAgain, false);
    ReadInto(&again, written);
    EXPECT_EQ(WriteOut(&again), written);
}

TEST(TExtensibleFile, MismatchedEndTagsAndTruncatedFiles) {
    TDebugCapture capture;
    TLinesChunk root("Root", 1);
    // The line reaches the root although the tag names another chunk, but the end tag does not
    // match and the root is not terminated.
    ReadInto(&root, "<CHUNK,DATA=Other,VERSION=1>\nline\n</CHUNK,DATA=Other>\n");
    EXPECT_EQ(root.read, (std::vector<std::string>{"0:line@v0"}));
    EXPECT_EQ(root.terminated, 0);
    EXPECT_NE(capture.Text().find("Error in ManagedFileBuf at line 3"), std::string::npos) << capture.Text();

    TLinesChunk cut("Root", 1);
    TLinesChunk child("Child", 1);
    cut.AddChildData(&child, false);
    // The text ends inside Child: it gets one empty line, and both open chunks are still
    // terminated.
    ReadInto(&cut, "<CHUNK,DATA=Root,VERSION=1>\n<CHUNK,DATA=Child,VERSION=1>\n");
    EXPECT_EQ(child.read, (std::vector<std::string>{"0:@v1"}));
    EXPECT_EQ(child.terminated, 1);
    EXPECT_EQ(cut.terminated, 1);
}

TEST(TExtensibleFile, LongLinesAndDeepNesting) {
    TLinesChunk root("Root", 1);
    ReadInto(&root, "<CHUNK,DATA=Root,VERSION=1>\n" + std::string(600, 'x') + "\n</CHUNK,DATA=Root>\n");
    // 600 characters arrive as 511 and the remaining 89.
    ASSERT_EQ(root.read.size(), 2u);
    EXPECT_EQ(root.read[0], "0:" + std::string(511, 'x') + "@v0");

    std::string deep = "<CHUNK,DATA=Root,VERSION=1>\n";
    // 5000 start tags without one end tag; the message has to come, whatever the limit is.
    for (int i = 0; i < 5000; ++i) deep += "<CHUNK,DATA=n,VERSION=1>\n";
    TLinesChunk nested("Root", 1);
    TDebugCapture capture;
    ReadInto(&nested, deep);
    EXPECT_NE(capture.Text().find("nested too deeply"), std::string::npos);
}

TEST(TExtensibleFile, LinesTheReaderWouldMisreadAreRefused) {
    TLinesChunk root("Root", 1);
    // In order: read as a tag, skipped as a comment, split in two, and longer than the reader's
    // buffer. Only the last line would come back unchanged.
    root.lines = {"<looks like a tag", "# looks like a comment", "two\nlines", std::string(600, 'y'), "fine"};
    bool ok = true;
    EXPECT_EQ(WriteOut(&root, &ok), "<CHUNK,DATA=Root,VERSION=1>\r\nfine\r\n</CHUNK,DATA=Root>\r\n");
    EXPECT_FALSE(ok);

    // A comma separates the parts of a tag, so this name cannot be written. Without a start tag
    // the whole chunk is left out.
    TLinesChunk badName("a,b", 1);
    EXPECT_EQ(WriteOut(&badName, &ok), "");
    EXPECT_FALSE(ok);
}

// A line that exactly fills the reader's buffer came back with an extra empty
// line on every read and write cycle: the longest line written is 510.
TEST(TExtensibleFile, TheLongestWrittenLineRoundTrips) {
    TLinesChunk longest("Root", 1);
    longest.lines = {std::string(510, 'z')};
    bool ok = true;
    std::string written = WriteOut(&longest, &ok);
    EXPECT_TRUE(ok);
    TLinesChunk again("Root", 1);
    ReadInto(&again, written);
    EXPECT_EQ(again.read, (std::vector<std::string>{"0:" + std::string(510, 'z') + "@v0"}));

    TLinesChunk tooLong("Root", 1);
    tooLong.lines = {std::string(511, 'z')};
    EXPECT_EQ(WriteOut(&tooLong, &ok), "<CHUNK,DATA=Root,VERSION=1>\r\n</CHUNK,DATA=Root>\r\n");
    EXPECT_FALSE(ok);
}

// What the reader cannot give back as it was written is not written: a tag
// longer than the reader's line, and a stored line that arrived as pieces of
// a longer one. The save fails naming the chunk, so a read and write cycle
// never changes a file.
TEST(TExtensibleFile, ChunksThatWouldNotReadBackFailTheSave) {
    TDebugCapture capture;
    // The name alone is longer than the 511 characters the reader takes as one line.
    std::string longName(600, 'n');
    TLinesChunk root("Root", 1);
    TLinesChunk child(longName.c_str(), 1);
    child.lines = {"data"};
    root.AddChildData(&child, false);
    bool ok = true;
    // The child is left out with its data, while its parent is still written.
    EXPECT_EQ(WriteOut(&root, &ok), "<CHUNK,DATA=Root,VERSION=1>\r\n</CHUNK,DATA=Root>\r\n");
    EXPECT_FALSE(ok);
    EXPECT_NE(capture.Text().find("its tag cannot be read back"), std::string::npos) << capture.Text();

    TLinesChunk reader("Root", 1);
    // Alien is not registered, so its lines are stored, and the 700 characters arrive as pieces of
    // 511 and 189.
    ReadInto(&reader, "<CHUNK,DATA=Root,VERSION=1>\n<CHUNK,DATA=Alien,VERSION=2>\n" + std::string(700, 'x') +
                          "\nshort\n</CHUNK,DATA=Alien>\n</CHUNK,DATA=Root>\n");
    ASSERT_EQ(reader.GetChildDataCount(), 1u);
    EXPECT_EQ(WriteOut(&reader, &ok).find("xxxx"), std::string::npos);
    EXPECT_FALSE(ok);
    EXPECT_NE(capture.Text().find("Chunk \"Alien\": a line of it cannot be read back"), std::string::npos)
        << capture.Text();
}

TEST(TExtensibleChunkData, ChildNamesIgnoreCase) {
    TLinesChunk root("Root", 1);
    TLinesChunk a("Child", 1);
    TLinesChunk b("CHILD", 1);
    EXPECT_TRUE(root.AddChildData(&a, false));
    // Refused, as the name differs only in case; the lookup below still finds the first chunk.
    EXPECT_FALSE(root.AddChildData(&b, false));
    EXPECT_EQ(root.GetChildDataCount(), 1u);
    EXPECT_EQ(root.GetChildData("child"), &a);
    TString name;
    uint32_t version = 0;
    TExtensibleChunkData::ParseStartTag("<CHUNK,DATA=Abc,VERSION=12>", name, version);
    EXPECT_STREQ(name, "Abc");
    EXPECT_EQ(version, 12u);
    // A malformed tag empties the name, so the "Abc" from the call before must not remain.
    TExtensibleChunkData::ParseStartTag("<odd>", name, version);
    EXPECT_STREQ(name, "");
    TExtensibleChunkData::ParseEndTag("</CHUNK,DATA=Abc>", name);
    EXPECT_STREQ(name, "Abc");
}

TEST(TFormattedAsciiTable, VerticalTableRoundTrip) {
    TLinesChunk root("Root", 1);
    TFormattedAsciiTable table;
    table.SetDataName("Table");
    root.AddChildData(&table, false);
    EXPECT_TRUE(table.AddField("A"));
    EXPECT_FALSE(table.AddField("a"));
    EXPECT_TRUE(table.AddField("B"));
    table.GetField("a")->mValues = {TString("1"), TString("2")};
    // B has one value fewer than A, so its second cell is written empty.
    table.GetField("B")->mValues = {TString("3")};
    std::string written = WriteOut(&root);
    EXPECT_EQ(written, "<CHUNK,DATA=Root,VERSION=1>\r\n\t<CHUNK,DATA=Table,VERSION=1>\r\n"
                       "\tOrientation=Vertical\r\n\tA,\tB,\t\r\n\t1,\t3,\t\r\n\t2,\t,\t\r\n"
                       "\t</CHUNK,DATA=Table>\r\n</CHUNK,DATA=Root>\r\n");

    TLinesChunk back("Root", 1);
    TFormattedAsciiTable read;
    read.SetDataName("table");
    back.AddChildData(&read, false);
    ReadInto(&back, written);
    ASSERT_EQ(read.GetFieldCount(), 2u);
    // The filler cell comes back as a real empty value, so B now has two values.
    EXPECT_EQ(read.GetField("b")->mValues, (TLibVector<TString>{TString("3"), TString("")}));
    EXPECT_EQ(read.GetFieldAtIndex(0)->mValues.size(), 2u);
}

TEST(TFormattedAsciiTable, ReadingRows) {
    TFormattedAsciiTable table;
    TString lines[] = {TString("orientation=horizontal"), TString("X,\tX,\tY,\t"), TString("1,\t2,\t3,\t4,\t5,\t"),
                       TString("6,\t7,\t8")};
    for (uint32_t i = 0; i < 4; ++i) table.Read(lines[i], i);
    EXPECT_EQ(table.GetOrientation(), TFormattedAsciiTable::Horizontal);
    ASSERT_EQ(table.GetFieldCount(), 2u); // X named twice adds one field
    EXPECT_EQ(table.GetField("x")->mValues, (TLibVector<TString>{TString("1"), TString("6")}));
    EXPECT_EQ(table.GetField("y")->mValues, (TLibVector<TString>{TString("2"), TString("7")}));
    TString wrong("Orientation=Diagonal");
    EXPECT_FALSE(table.Read(wrong, 0));
}

// Each field takes one line, its name first. Short has one value against three in Long and is
// filled up with two empty cells.
TEST(TFormattedAsciiTable, HorizontalLinesHaveEqualCells) {
    TLinesChunk root("R", 1);
    TFormattedAsciiTable table;
    table.SetDataName("T");
    root.AddChildData(&table, false);
    table.SetOrientation(TFormattedAsciiTable::Horizontal);
    table.AddField("Long");
    table.AddField("Short");
    table.GetField("Long")->mValues = {TString("1"), TString("2"), TString("3")};
    table.GetField("Short")->mValues = {TString("9")};
    std::string written = WriteOut(&root);
    EXPECT_NE(written.find("\tLong,\t1,\t2,\t3,\t\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\tShort,\t9,\t,\t,\t\r\n"), std::string::npos) << written;

    TFormattedAsciiTable empty;
    empty.SetDataName("E");
    EXPECT_EQ(WriteOut(&empty), "<CHUNK,DATA=E,VERSION=1>\r\nOrientation=Vertical\r\n</CHUNK,DATA=E>\r\n");
}

// A comma would split the cell, the leading blank would be lost and the line break would end the
// row. One such value keeps the whole table out, its orientation line included, and only the tags
// remain.
TEST(TFormattedAsciiTable, ValuesThatWouldNotReadBackAreRefused) {
    for (const char* value : {"a,b", " padded", "two\nlines"}) {
        TFormattedAsciiTable table;
        table.SetDataName("T");
        table.AddField("F");
        table.GetField("F")->mValues = {TString(value)};
        bool ok = true;
        EXPECT_EQ(WriteOut(&table, &ok), "<CHUNK,DATA=T,VERSION=1>\r\n</CHUNK,DATA=T>\r\n") << value;
        EXPECT_FALSE(ok);
    }
}

TEST(TFormattedAsciiTable, TouchedFields) {
    TFormattedAsciiTable table;
    table.AddField("A");
    table.AddField("B");
    table.GetField("A")->mValues = {TString("1")};
    table.GetField("B")->mValues = {TString("2")};
    // The GetField calls above touched both fields, so the marks have to be cleared before the
    // call that counts.
    table.ResetTouchedState();
    // Looking a field up is what marks it as touched; the result is not needed.
    table.GetField("b");
    // Empties the values of touched fields but keeps the fields themselves.
    table.ClearTouchedFields();
    EXPECT_EQ(table.GetField("A")->mValues.size(), 1u);
    EXPECT_TRUE(table.GetField("B")->mValues.empty());
    EXPECT_TRUE(table.RemoveField("a"));
    EXPECT_FALSE(table.RemoveField("A"));
    EXPECT_FALSE(table.ClearField("A"));
    EXPECT_EQ(table.GetFieldCount(), 1u);
    // B moves up to index 0 once A is removed.
    EXPECT_STREQ(table.GetFieldAtIndex(0)->mName, "B");
}
