/*
 * Checks the text reader and the text writer, mostly on a file held in memory. The reader fixture
 * writes a string to the file, reopens it and parses it, while the writer fixture compares the
 * bytes that reached the file. Binary blocks go through both directions. The last test sends one
 * long series of items to a memory file and through the safe writer to disk, and expects equal
 * bytes.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Files/SafeFileWriter.h"
#include "TarnBase/General/Time.h"
#include "TarnBase/Maths/Vector.h"
#include "TestSupport/ScratchDir.h"

namespace {

class TTextInTest : public ::testing::Test {
protected:
    // Opens the reader on `text`.
    void Load(const std::string& text) {
        // A test may load several texts in turn, so the reader must let go of the previous one
        // first.
        if (mIn.IsOpen()) mIn.Close(); // closes the file too
        // A failed ASSERT returns from Load only. The calling test goes on, with its failure
        // recorded.
        ASSERT_TRUE(mFile.Open(4, 0));
        mFile.Write(text.data(), static_cast<int>(text.size()));
        mFile.Close();
        ASSERT_TRUE(mFile.Open(2, 0));
        ASSERT_TRUE(mIn.Open(&mFile));
    }
    char NextChar() {
        char c = 0;
        mIn >> c;
        return c;
    }
    // Declared before the filter, so it is destroyed after it and the filter never outlives the
    // file it points to.
    TManagedFileBuf mFile;
    TAsciiInFilter mIn;
};

class TTextOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mFile.Open(4, 0));
        ASSERT_TRUE(mOut.Open(&mFile));
    }
    // Takes exactly Length() bytes, so no terminating zero is needed and zero bytes would be kept.
    // The file stays open, so a test can look between writes.
    std::string Text() {
        return std::string(reinterpret_cast<const char*>(mFile.GetBuffer()), static_cast<size_t>(mFile.Length()));
    }
    TManagedFileBuf mFile;
    TAsciiOutFilter mOut;
};

} // namespace

TEST_F(TTextInTest, IntegersSkipWhiteSpaceAndStopAtOtherCharacters) {
    Load("  12 -7\nabc");
    // The 5 in c shows that a failed read stores 0 instead of leaving the variable alone.
    int a = 0, b = 0, c = 5;
    mIn >> a >> b;
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -7);
    mIn >> c;
    EXPECT_EQ(c, 0); // "a" is no number
    // The failed read used up the "a", so parsing goes on with the next character and cannot stick
    // at the same place.
    EXPECT_EQ(NextChar(), 'b');
    EXPECT_EQ(mIn.GetLineNumber(), 2);
    int end = 9;
    mIn >> c >> end >> end; // runs off the end: empty tokens read as 0
    EXPECT_EQ(end, 0);
}

TEST_F(TTextInTest, BoolsDoublesAndLookahead) {
    Load("1 2 true 1.5e3,");
    // Each variable starts with the opposite of its expected value. Of the three tokens only "1"
    // gives true; "2" and the word "true" give false.
    bool x = false, y = true, z = true;
    mIn >> x >> y >> z;
    EXPECT_TRUE(x);
    EXPECT_FALSE(y);
    EXPECT_FALSE(z);
    Load("1.5e3,");
    double d = 0;
    mIn >> d;
    EXPECT_DOUBLE_EQ(d, 1500.0);
    EXPECT_EQ(NextChar(), ',');
}

TEST_F(TTextInTest, GetLineDropsLineEndsAndReportsTruncation) {
    Load("ab\r\nc");
    char buf[16];
    bool truncated = true;
    EXPECT_EQ(mIn.GetLine(buf, 16, '\n', &truncated), 2);
    EXPECT_STREQ(buf, "ab");
    EXPECT_FALSE(truncated);
    EXPECT_EQ(mIn.GetLine(buf, 16, '\n', &truncated), 1);
    EXPECT_STREQ(buf, "c");
    EXPECT_EQ(mIn.GetLine(buf, 16, '\n', &truncated), 0);

    Load("0123456789\nnext\n");
    // A size of 4 leaves room for three characters and the terminator. The fourth character is
    // read and dropped, so the rest of the line starts at "4".
    EXPECT_EQ(mIn.GetLine(buf, 4, '\n', &truncated), 3);
    EXPECT_STREQ(buf, "012");
    EXPECT_TRUE(truncated);
    EXPECT_EQ(mIn.GetLine(buf, 16, '\n', &truncated), 6); // the '3' was lost
    EXPECT_STREQ(buf, "456789");
}

TEST_F(TTextInTest, StringsWordsAndHex) {
    Load("  first line\nsecond  word ff -1A");
    TString s;
    // With a newline as the append character, a string runs to the end of the line and keeps its
    // inner blanks. Leading blanks are still skipped.
    mIn.SetAppendChar('\n');
    mIn >> s;
    EXPECT_EQ(s, "first line");
    char word[16];
    EXPECT_EQ(mIn.ReadChars(word, 16, nullptr), 6);
    EXPECT_STREQ(word, "second");
    mIn.ReadCharsInl(word, 16);
    EXPECT_STREQ(word, "word");
    int hex = 0;
    mIn.ReadHexInt(hex);
    EXPECT_EQ(hex, 0xff);
}

TEST_F(TTextInTest, SeekStringFindsKeywordsAtLineStarts) {
    Load("alpha\nbeta x\n gamma\ndelta here\n");
    char buffer[256];
    // The result is the position of the keyword in the argument list, so "delta" gives 1. The
    // "gamma" line begins with a blank and does not match.
    EXPECT_EQ(mIn.SeekString(buffer, 2, "gamma", "delta"), 1);
    EXPECT_STREQ(buffer, "delta here");
    Load("one\ntwo\n");
    EXPECT_EQ(mIn.SeekString(buffer, 1, "three"), -1);
    Load("aaa\nbb key cc\nlast key");
    buffer[0] = 0;
    // Unlike SeekString, this finds the keyword anywhere in a line and copies that whole line.
    EXPECT_EQ(mIn.SeekStringLine(buffer, 1, "key"), 0);
    EXPECT_STREQ(buffer, "bb key cc");
    EXPECT_EQ(mIn.SeekStringLine(buffer, 1, "zzz"), -1);
}

TEST_F(TTextInTest, LongTokensAreCutNotOverrun) {
    Load(std::string(200, '7') + " 5");
    // 200 digits come as tokens of at most 63 characters; then the 5.
    int pieces = 0, value = 0;
    // 200 digits split into 63, 63, 63 and 11, which makes four reads, and the fifth gets the 5.
    // The limit of 10 ends the loop if that value never comes.
    for (; pieces < 10 && value != 5; ++pieces) mIn >> value;
    EXPECT_EQ(value, 5);
    EXPECT_EQ(pieces, 5);
}

TEST_F(TTextOutTest, TypedItemsAndTheAppendCharacter) {
    mOut.SetAppendChar(' ');
    mOut << 5;
    mOut.SetAppendChar(TAsciiOutFilter::kNoAppendChar);
    // A double is written in short form ("1.5"), a float with six decimals ("2.000000") and true
    // as "1". The blank after the 5 is the append character, switched off before this line.
    mOut << true << static_cast<unsigned int>(7) << 'x' << 1.5 << 2.0f << static_cast<int64_t>(-3);
    EXPECT_EQ(Text(), "5 17x1.52.000000-3");
}

TEST_F(TTextOutTest, SPrintfWritesAtMost511CharactersAndTheAppendCharacter) {
    mOut.SetAppendChar(';');
    mOut.SPrintf("Cash=%d,%s\n", -5, "Keeper");
    mOut.SetAppendChar(TAsciiOutFilter::kNoAppendChar);
    std::string wide(600, 'w');
    // The 600 letters use up the whole limit, so nothing of the %f is written.
    mOut.SPrintf("%s%f", wide.c_str(), 1.0);
    mOut.SPrintf("|%5.1f", 2.25);
    // 2.25 is exact in binary and lies halfway between 2.2 and 2.3; it rounds to the even digit
    // and is padded to five places.
    EXPECT_EQ(Text(), "Cash=-5,Keeper\n;" + std::string(511, 'w') + "|  2.2");
}

TEST_F(TTextOutTest, WindowsLineEndingsAndPrefix) {
    mOut.SetWindowsStyleLineEndings(true);
    mOut << "a\nb";
    mOut << "\r\n";
    mOut.SetLinePrefix("> ");
    mOut << "c\nd";
    // An existing CR LF is not doubled. The prefix is written after a line end inside an item, so
    // "d" gets it and "c", which begins a new item, does not.
    EXPECT_EQ(Text(), "a\r\nb\r\nc\r\n> d");
}

TEST_F(TTextOutTest, VectorsUseTheDelimiter) {
    mOut.SetDelimiter(" ");
    mOut << TVector3(1, 2, 3);
    EXPECT_EQ(Text(), "1.000000 2.000000 3.000000");
}

TEST_F(TTextOutTest, BinaryBlocksRoundTripThroughText) {
    unsigned char six[6] = {1, 2, 3, 4, 5, 6};
    TIOBinaryBlock block;
    block.mData = six;
    block.mSize = 6;
    mOut << block << 99;
    // The data goes out in groups of four bytes, so six bytes are filled up with two zeros. The
    // size line keeps the true length, and the reader returns 6 bytes, not 8.
    EXPECT_EQ(Text(), "1\r\n6\r\n01020304 05060000\r\n99");

    mFile.Close();
    ASSERT_TRUE(mFile.Open(2, 0));
    TAsciiInFilter in;
    ASSERT_TRUE(in.Open(&mFile));
    TIOBinaryBlock back;
    int next = 0;
    in >> back >> next;
    ASSERT_EQ(back.mSize, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.mData), 6), std::string(reinterpret_cast<char*>(six), 6));
    EXPECT_EQ(next, 99);
    // Reading allocated the data from the library heap, and the caller has to give it back there.
    GetAllocatorInstance().Unalloc(back.mData);
}

TEST_F(TTextOutTest, SixteenByteBlockEndsWithAnEmptyLine) {
    unsigned char bytes[16] = {};
    TIOBinaryBlock block;
    block.mData = bytes;
    block.mSize = 16;
    mOut << block;
    // A full row of 16 bytes ends its own line, and the line end that closes the block then adds
    // an empty one. A shorter row gets only the closing one.
    EXPECT_EQ(Text(), "1\r\n16\r\n00000000 00000000 00000000 00000000\r\n\r\n");
}

TEST_F(TTextInTest, ABlockWhoseSizeTheDataDoesNotBackIsBad) {
    Load("1\r\n4000000000\r\n01020304\r\n");
    TIOBinaryBlock block;
    mIn >> block;
    // Four bytes of data follow a claimed size of 4,000,000,000. The reader must refuse and leave
    // the block empty, so there is nothing to free.
    EXPECT_TRUE(mIn.IsBad());
    EXPECT_EQ(block.mData, nullptr);
    EXPECT_EQ(block.mSize, 0u);
}

namespace {

// Every kind of item, the append character on and off, line processing
// switched on and off between items, texts longer than a line buffer and
// than the safe writer's block.
void WriteEveryKindOfItem(TAsciiOutFilter& out, int round) {
    // The text depends on the round alone, so two filters given the same round must produce the
    // same bytes.
    const std::string huge(70000 + round, char('a' + round % 26));
    out.SPrintf("Key%d=%u,%s,%f,%.2f,%g,%x\n", round, 4000000000u + unsigned(round), "Name", 0.1f * float(round),
                -1.005, 1e-7 * round, unsigned(round) * 2654435761u);
    out << "Text=" << round << ' ' << unsigned(round) << ' ' << 1.5f * float(round) << ' ' << 0.25 * round << ' '
        << (round % 2 == 0) << static_cast<int64_t>(-round) << "\n";
    // Varies what follows each item: a comma in rounds divisible by 3, a newline in the others.
    out.SetAppendChar(round % 3 == 0 ? ',' : '\n');
    out << TString("a string") << 7 << TVector3(1.0f, float(round), -0.5f);
    out.SPrintf("%s", std::string(600, 'w').c_str());                    // cut at 511
    out.SPrintf("|%5.1f%c%s", 2.25, 'z', std::string(600, 'v').c_str()); // through the C library, cut
    out.SetAppendChar(TAsciiOutFilter::kNoAppendChar);
    if (round % 7 == 3) {
        out << "x\r"; // the CR LF begun here is not doubled below
        out.SetWindowsStyleLineEndings(true);
        out.SetLinePrefix("> ");
        out << "\na\nb\r\n" << 5;
        out.SPrintf("c\nd%d\n", round);
        // Prefix and line processing are switched off again, so the next round starts from the
        // same state.
        out.SetLinePrefix("");
        out.SetWindowsStyleLineEndings(false);
    }
    // True for rounds 10, 60, 110 and so on up to 360. Each writes the huge text three times, by
    // three different calls.
    if (round % 50 == 10) {
        out << huge.c_str() << "|" << TString(huge.c_str());
        out.Write(huge.data(), int(huge.size()));
    }
    out.Write("raw\n", 4);
}

} // namespace

// Through the safe writer the text is formatted straight into its block:
// the file gets the very bytes a memory file gets, the position counts all
// of them and a flush writes them out.
TEST(TextOutOnSafeWriter, TheFileHoldsTheBytesAMemoryFileGets) {
    TManagedFileBuf memory;
    ASSERT_TRUE(memory.Open(4, 0));
    TAsciiOutFilter toMemory;
    ASSERT_TRUE(toMemory.Open(&memory));
    TScratchDir dir;
    std::string target = dir / "items.txt";
    TSafeFileWriter writer;
    ASSERT_TRUE(writer.Open(target.c_str()));
    TAsciiOutFilter toFile;
    ASSERT_TRUE(toFile.Open(writer.GetFile()));
    for (int round = 0; round < 400; ++round) {
        WriteEveryKindOfItem(toMemory, round);
        WriteEveryKindOfItem(toFile, round);
        // Comparing after each round stops the test at the first round whose lengths differ.
        ASSERT_EQ(toFile.GetPos(), memory.GetPos()) << "round " << round;
    }
    EXPECT_TRUE(toFile.Flush());
    // Until Commit the text is in a file with ".tmp" added to the target name. After the flush its
    // size must equal the full position, with nothing held back.
    EXPECT_EQ(std::filesystem::file_size(target + ".tmp"), size_t(memory.GetPos()));
    // Text added after the flush has to reach the target as well.
    toFile << "end";
    toFile.CloseLayer();
    toMemory << "end";
    ASSERT_TRUE(writer.Commit());
    // Binary mode keeps CR LF pairs as they are on Windows, where text mode would change them.
    std::ifstream in(target, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string expected(reinterpret_cast<const char*>(memory.GetBuffer()), size_t(memory.Length()));
    EXPECT_GT(expected.size(), 3u * 65536u) << "the text fills several blocks";
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both texts, more than a million
    // characters each, on failure.
    EXPECT_TRUE(text.str() == expected) << "the file differs from the memory file";
}
