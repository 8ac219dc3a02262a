/*
 * Checks the helpers that find headers and keys among the stored lines of a TIniFile, and
 * TIniSourceLines, which turns a stored line index back into a line number of the source file.
 * Stored lines leave out blank ones, so the two numberings drift apart. TIniSourceLines uses file
 * numbers when the file matches the stored lines and otherwise counts stored lines from 1.
 */
#include <unistd.h>
#include "TarnBase/Files/IniSourceLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Tests/FileTestSupport.h"

namespace {
// A file of `text`, deleted when the test ends.
class TTextFile : public TTempFilePath {
public:
    TTextFile(const char* name, const std::string& text)
        : TTempFilePath(testing::TempDir() + std::to_string(::getpid()) + "-" + name) {
        // The temporary stream closes at the end of the statement, so the file is complete when
        // the constructor returns; binary mode keeps "\r\n" as given.
        std::ofstream(Get(), std::ios::binary) << text;
    }
};

void Load(TIniFile& ini, const std::string& text) {
    TMemoryText file(text);
    ASSERT_TRUE(ini.LoadAscii(file.Get()));
}
} // namespace

TEST(TIniSections, KeysAndSectionEnds) {
    TIniFile ini;
    Load(ini, "[A]\nKey=1\n[broken\nlate=2\n[b]\nkey=3\n");
    int a = FindIniHeader(ini, "a");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(IniHeaderName(ini.GetLine(a)), "A");
    EXPECT_EQ(FindIniKeyLine(ini, a, "KEY", TIniSectionEnd::AnyBracket), 1);
    // The key is compared with the whole text before "=", so a key with "=" in it finds nothing.
    EXPECT_EQ(FindIniKeyLine(ini, a, "key=", TIniSectionEnd::AnyBracket), -1);
    // "[broken" ends the section for TIniFile's rule but not for headers only.
    EXPECT_EQ(FindIniKeyLine(ini, a, "late", TIniSectionEnd::AnyBracket), -1);
    EXPECT_EQ(FindIniKeyLine(ini, a, "late", TIniSectionEnd::HeaderOnly), 3);
    EXPECT_EQ(IniSectionEnd(ini, a, TIniSectionEnd::AnyBracket), 2);
    EXPECT_EQ(IniSectionEnd(ini, a, TIniSectionEnd::HeaderOnly), 4);
    // -1 is what FindIniHeader gives for a missing section, so its result can be passed on
    // unchecked.
    EXPECT_EQ(FindIniKeyLine(ini, -1, "key", TIniSectionEnd::AnyBracket), -1);

    TLibVector<int> headers;
    CollectIniHeaders(ini, headers);
    EXPECT_EQ(headers, (TLibVector<int>{0, 4}));
    EXPECT_FALSE(IsIniHeader(("[" + std::string(256, 'n') + "]").c_str()));
}

TEST(TIniSections, CurrentLineHeaderWinsOverFirstOfThatName) {
    TIniFile ini;
    Load(ini, "[S]\nk=1\n[s]\nk=2\n");
    EXPECT_EQ(FindIniHeader(ini, "S"), 0);
    ini.SetPos(2);
    EXPECT_EQ(FindIniHeader(ini, "S"), 2);
    ini.SetPos(1);
    EXPECT_EQ(FindIniHeader(ini, "S"), 0);
    EXPECT_EQ(FindIniHeader(ini, "T"), -1);
}

TEST(TIniSourceLines, ReportsAtTheFileLineSkippingBlankLines) {
    std::string text = "\n[S]\r\n\r\n\nk=1\n\nbad\n";
    TTextFile file("IniSourceLines.ini", text);
    const std::string& path = file.Get();
    TIniFile ini;
    Load(ini, text);
    ini.SetFilename(path.c_str());
    TDebugCapture capture;
    TIniSourceLines source(ini, "fallback.ini");
    EXPECT_EQ(source.GetFileName(), path.c_str());
    EXPECT_EQ(source.FileLine(0), 2);
    EXPECT_EQ(source.FileLine(2), 7);
    source.ReportFormat(1, "value %d", 7);
    EXPECT_NE(capture.Text().find("Error in " + path + " at line 5: value 7"), std::string::npos) << capture.Text();
    EXPECT_EQ(source.GetErrorCount(), 1);
}

// Without the file, or with a file holding other lines, numbers count the
// stored lines from 1.
TEST(TIniSourceLines, FallsBackToStoredLines) {
    TIniFile ini;
    Load(ini, "[S]\nk=1\n");
    TIniSourceLines unnamed(ini, "surely-missing.ini");
    EXPECT_EQ(unnamed.GetFileName(), "surely-missing.ini");
    EXPECT_EQ(unnamed.FileLine(1), 2);

    TTextFile otherFile("IniSourceLinesOther.ini", "\n\n[S]\n\nk=1\nextra=2\n");
    const std::string& other = otherFile.Get();
    TIniSourceLines mismatched(ini, other.c_str(), true);
    EXPECT_EQ(mismatched.FileLine(1), 2);

    TTextFile sameFile("IniSourceLinesSame.ini", "\n[S]\n\nk=1\n");
    const std::string& same = sameFile.Get();
    // The flag decides whether the fallback name may supply line numbers: k=1 is 4 with it and 2
    // without.
    EXPECT_EQ(TIniSourceLines(ini, same.c_str(), true).FileLine(1), 4);
    EXPECT_EQ(TIniSourceLines(ini, same.c_str(), false).FileLine(1), 2);
}
