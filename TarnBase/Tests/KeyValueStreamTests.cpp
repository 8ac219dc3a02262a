/*
 * Checks the static TIniFile functions that write and read "key=value" lines one after another,
 * over the ascii filters and over standard streams. Written collects what a callback writes, and
 * TReader supplies text to the read functions. Reading goes by position, not by key, so values
 * must be read in the order they were written, and much of the checking is about bad values not
 * shifting the ones that follow.
 */
#include <string>
#include <unistd.h>
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Maths/Vector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "TarnBase/Tests/FileTestSupport.h"

namespace {

// Text written through a TAsciiOutFilter by `write`.
template <class F>
std::string Written(F write) {
    TMemorySink sink;
    TAsciiOutFilter out;
    EXPECT_TRUE(out.Open(sink.Get()));
    write(out);
    // The filter is closed before the sink is read, so that text it may still hold has reached the
    // sink.
    out.CloseLayer();
    return sink.Text();
}

// A reader over `text`.
class TReader {
public:
    explicit TReader(const std::string& text) : mFile(text) { EXPECT_TRUE(mIn.Open(mFile.Get())); }
    TAsciiInFilter& operator*() { return mIn; }

private:
    // Declared before mIn because members are built in this order and destroyed in reverse: the
    // filter opens this file in the constructor and must not outlive it.
    TMemoryText mFile;
    TAsciiInFilter mIn;
};
} // namespace

TEST(TIniKeyValue, LinesWritten) {
    TLibVector<int> ids{1, 2, 3};
    TLibVector<TString> names{TString("alpha"), TString("beta")};
    EXPECT_EQ(Written([&](TAsciiOutFilter& out) { TIniFile::WriteNextIniIntVec("Ids", ids, out); }),
              "Ids=3\n{ 1 2 3 }\n");
    // An empty vector still writes its count and braces, so it takes the same two-line form as a
    // filled one.
    EXPECT_EQ(Written([&](TAsciiOutFilter& out) { TIniFile::WriteNextIniIntVec("Ids", TLibVector<int>(), out); }),
              "Ids=0\n{ }\n");
    EXPECT_EQ(Written([&](TAsciiOutFilter& out) {
                  TIniFile::WriteNextIniInt("Count", 5, out);
                  TIniFile::WriteNextIniFloat("F", 1.5f, out);
                  TIniFile::WriteNextIniBool("B", true, out);
                  TIniFile::WriteNextIniString("K", "a=b", out);
                  TIniFile::WriteNextIniStringVec("Names", names, out);
                  TIniFile::WriteNextSectionHeader("Lights", out);
              }),
              "Count=5\nF=1.500000\nB=true\nK=a=b\nNames={alpha, beta}\n\n[Lights]\n");
}

TEST(TIniKeyValue, ValuesReadBackInOrderWhateverTheKey) {
    TLibVector<int> ids{1, -2, 3};
    TLibVector<float> floats{0.5f, 2.25f};
    std::string text = Written([&](TAsciiOutFilter& out) {
        TIniFile::WriteNextIniInt("Count", 5, out);
        TIniFile::WriteNextIniInt("Count", 5, out);
        TIniFile::WriteNextIniIntVec("Ids", ids, out);
        TIniFile::WriteNextIniFloatVec("Fs", floats, out);
        TIniFile::WriteNextIniString("K", "a=b", out);
        TIniFile::WriteNextIniBool("Flag", false, out);
        TIniFile::WriteNextIniInt("Height", 7, out);
    });
    // Neither "Note" nor the blank line has an "=", so the first read passes over both and lands
    // on Count.
    TReader in("Note\n\n" + text);
    int count = 0;
    TString value;
    char key[TIniFile::LineBufferSize];
    EXPECT_TRUE(TIniFile::GetNextIniInt(&count, *in, key));
    EXPECT_EQ(count, 5);
    EXPECT_STREQ(key, "Count");
    // The second Count line is read as a string: a line has no type of its own, only the reader's
    // choice.
    EXPECT_TRUE(TIniFile::GetNextIniString(value, *in));
    EXPECT_STREQ(value, "5");
    // The 99 must be gone afterwards: counted vectors replace the content, while string vectors
    // append to it.
    TLibVector<int> readIds{99};
    EXPECT_TRUE(TIniFile::CheckNextIniIntVec("Ids", readIds, *in));
    EXPECT_EQ(readIds, ids);
    TLibVector<float> readFloats;
    EXPECT_TRUE(TIniFile::GetNextIniFloatVec(readFloats, *in));
    EXPECT_EQ(readFloats, floats);
    EXPECT_TRUE(TIniFile::CheckNextIniString("K", value, *in));
    EXPECT_STREQ(value, "a=b");
    bool flag = true;
    EXPECT_TRUE(TIniFile::CheckNextIniBool("Flag", flag, *in));
    EXPECT_FALSE(flag);
    int width = 0;
    // The line is "Height=7"; it is consumed and 7 returned although Width was asked for.
    EXPECT_TRUE(TIniFile::CheckNextIniInt("Width", width, *in)); // keys are not compared
    EXPECT_EQ(width, 7);
    EXPECT_FALSE(TIniFile::GetNextIniInt(&width, *in)); // nothing left
    EXPECT_EQ(width, 7);
}

TEST(TIniKeyValue, StringVectors) {
    struct Case {
        const char* line;
        std::vector<std::string> elements;
    } cases[] = {
        {"Names={alpha, beta}\n", {"old", "alpha", "beta"}},
        {"N={a,,b}\n", {"old", "a", ",b"}},
        {"N={}\n", {"old"}},
        {"N={ x }\n", {"old", "x"}},
    };
    for (const Case& c : cases) {
        TReader in(c.line);
        TLibVector<TString> values{TString("old")};
        EXPECT_TRUE(TIniFile::GetNextIniStringVec(values, *in));
        std::vector<std::string> got;
        for (const TString& v : values) got.emplace_back(v.GetData());
        EXPECT_EQ(got, c.elements) << c.line;
    }
}

TEST(TIniKeyValue, BooleansMustBeExact) {
    for (const char* line : {"Flag=TRUE\n", "Flag=true \n", "Flag=1\n"}) {
        TReader in(line);
        // Starts as true so that a failed read that stored false would be noticed.
        bool flag = true;
        EXPECT_FALSE(TIniFile::GetNextIniBool(&flag, *in)) << line;
        EXPECT_TRUE(flag);
    }
}

TEST(TIniKeyValue, SectionHeaderLeavesTheKeyLineToTheNextReader) {
    TReader in("\n[Lights]\nCount=3\n");
    TString name;
    EXPECT_TRUE(TIniFile::GetNextSectionHeader(name, *in));
    EXPECT_STREQ(name, "Lights");
    int count = 0;
    EXPECT_TRUE(TIniFile::GetNextIniInt(&count, *in));
    EXPECT_EQ(count, 3);

    // The first line with a bracket is taken as the header, and the name passed to the check is
    // not compared.
    TReader odd("Path=a]b\nx=1\n"); // "]" without "[": the name runs to the "]"
    EXPECT_TRUE(TIniFile::CheckNextSectionHeader("any", *odd));
}

TEST(TIniKeyValue, Vector2NeedsAComma) {
    TReader in("P=1.5,-2\nQ=3\n");
    TVector2 v(0, 0);
    EXPECT_TRUE(TIniFile::GetNextIniVector2(&v, *in));
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.y, -2.0f);
    // "Q=3" has no comma, so the read fails and v keeps the values from the first line.
    EXPECT_FALSE(TIniFile::GetNextIniVector2(&v, *in));
    EXPECT_FLOAT_EQ(v.x, 1.5f);
}

TEST(TIniKeyValue, ValuesThatWouldBreakTheReaderAreCutAndMarkTheStreamBad) {
    TMemorySink sink;
    TAsciiOutFilter out;
    ASSERT_TRUE(out.Open(sink.Get()));
    TIniFile::WriteNextIniString("Text", "first\nsecond", out);
    EXPECT_TRUE(out.IsBad());
    // A bad stream still takes further lines; the mark only records that something was cut.
    TIniFile::WriteNextIniInt("Next", 42, out);
    out.CloseLayer();
    EXPECT_EQ(sink.Text(), "Text=first\nNext=42\n");

    TReader in(sink.Text());
    TString text;
    int next = 0;
    EXPECT_TRUE(TIniFile::GetNextIniString(text, *in));
    EXPECT_TRUE(TIniFile::GetNextIniInt(&next, *in));
    EXPECT_EQ(next, 42); // later values keep their place

    // "a,b" would read back as two elements and "" as none, so both are left out and only "ok" is
    // written.
    TLibVector<TString> elements{TString("ok"), TString("a,b"), TString("")};
    EXPECT_EQ(Written([&](TAsciiOutFilter& o) {
                  TIniFile::WriteNextIniStringVec("N", elements, o);
                  EXPECT_TRUE(o.IsBad());
              }),
              "N={ok}\n");
}

TEST(TIniKeyValue, CountedVectorsStopAtTheEndOfTheInput) {
    TDebugCapture capture;
    // The count promises four billion numbers but two follow. The reader must stop at the end of
    // the input and not size the vector by the count, hence at most 2 elements below.
    TReader in("Ids=4000000000\n{ 1 2");
    TLibVector<int> ids;
    EXPECT_FALSE(TIniFile::GetNextIniIntVec(ids, *in));
    EXPECT_LE(ids.size(), 2u);
    EXPECT_NE(capture.Text().find("Error in ManagedFileBuf at line 2"), std::string::npos) << capture.Text();

    // Without the "{" the read fails, and ids, still in use from the read above, comes back empty.
    TReader noBrace("Ids=2\n1 2\n");
    EXPECT_FALSE(TIniFile::GetNextIniIntVec(ids, *noBrace));
    EXPECT_TRUE(ids.empty());
}

TEST(TIniKeyValue, StandardStreams) {
    std::string path = testing::TempDir() + std::to_string(::getpid()) + "-keyvalue_stream.txt";
    {
        std::ofstream out(path);
        TIniFile::WriteNextIniString("Name", "Rock", out);
        TIniFile::WriteNextIniInt("Count", 12, out);
        TIniFile::WriteNextIniFloat("Scale", 0.5f, out);
    }
    std::ifstream in(path);
    TString name;
    int count = 0;
    float scale = 0;
    // The reader copies the key into this buffer, so it has the size of a full line.
    char key[TIniFile::LineBufferSize];
    EXPECT_TRUE(TIniFile::GetNextIniString(name, in, key));
    EXPECT_STREQ(key, "Name");
    EXPECT_STREQ(name, "Rock");
    EXPECT_TRUE(TIniFile::GetNextIniInt(&count, in));
    EXPECT_EQ(count, 12);
    EXPECT_TRUE(TIniFile::GetNextIniFloat(&scale, in));
    EXPECT_FLOAT_EQ(scale, 0.5f);
    EXPECT_FALSE(TIniFile::GetNextIniInt(&count, in));
    std::remove(path.c_str());
}
