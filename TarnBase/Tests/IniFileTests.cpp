/*
 * Exercises TIniFile and TIniFileScanner through their public calls, mostly on text held in
 * memory, with temporary files where a name is needed. Load fills an object from a string and
 * Saved writes it out again, so a test can compare the whole stored content at once. Where a load
 * is meant to fail with a message, a TDebugCapture set up beforehand collects the text that the
 * test then searches. A TIniFile accepts one load, so tests start from fresh objects; the scanner
 * instead moves forward through an open file, so the order of its calls matters.
 */
#include <string>
#include <unistd.h>
#include "TarnBase/Files/IniFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Tests/FileTestSupport.h"

namespace {

// Loads `text` into `ini` through a memory file.
void Load(TIniFile& ini, const std::string& text) {
    // The memory file is gone when this helper returns, so later lookups work on lines that the
    // object keeps itself.
    TMemoryText file(text);
    // A failed ASSERT_TRUE leaves only this helper; the calling test still runs on with whatever
    // ini holds.
    ASSERT_TRUE(ini.LoadAscii(file.Get()));
}

// The text is normalised, not a copy of the input: blank lines from the source are dropped, one
// blank line is put before a header that follows other lines, and "\r\n" becomes "\n".
std::string Saved(TIniFile& ini) {
    TMemorySink sink;
    EXPECT_TRUE(ini.SaveAscii(sink.Get()));
    return sink.Text();
}
} // namespace

TEST(TIniFile, LookupsFoldCaseAndTakeTheFirstEntry) {
    TIniFile ini;
    Load(ini, "top=1\n[Sound]\nVolume=80\nvolume=20\nName = Bob\n [Indented]\nafter=3\n[Other]\nk=v\n");
    // The default 5 does not occur in the text, so it cannot pass for a found entry. 80 rather
    // than 20 shows that the first match wins.
    EXPECT_EQ(ini.GetIniInt("SOUND", "VOLUME", 5), 80);
    EXPECT_EQ(ini.GetIniInt("Sound", "Missing", 5), 5);
    EXPECT_EQ(ini.GetIniInt("Nowhere", "Volume", 7), 7);

    TString value("untouched");
    // The key is the text before "=", blanks included. "Name = Bob" is therefore stored under
    // "Name " with the value " Bob", and the failed lookup leaves the output string alone.
    EXPECT_FALSE(ini.GetIniString("Sound", "Name", value));
    EXPECT_STREQ(value, "untouched");
    EXPECT_TRUE(ini.GetIniString("Sound", "Name ", value));
    EXPECT_STREQ(value, " Bob");
    // A header that does not start in the first column is no section: its
    // entries belong to the section before.
    EXPECT_TRUE(ini.GetIniString("sound", "after", value));
    EXPECT_STREQ(value, "3");
    // Lines before the first header belong to no section.
    EXPECT_FALSE(ini.GetIniString("", "top", value));

    ini.GetIniString("Other", "nope", "fallback", value);
    EXPECT_STREQ(value, "fallback");
}

// "[Broken" has no closing bracket. The key scan of [A] stops there, so y cannot be reached
// through A, and no section named Broken exists to reach it through.
TEST(TIniFile, BrokenHeaderEndsTheKeyScanButIsNoSection) {
    TIniFile ini;
    Load(ini, "[A]\nx=1\n[Broken\ny=2\n");
    TString value;
    EXPECT_TRUE(ini.GetIniString("A", "x", value));
    EXPECT_FALSE(ini.GetIniString("A", "y", value));
    EXPECT_FALSE(ini.GetIniString("Broken", "y", value));
    // The lookups in [A] moved the position to that section, so the search goes on behind it
    // instead of returning "A".
    EXPECT_STREQ(ini.GetNextSection(), nullptr); // only [A] is a section
}

TEST(TIniFile, CharBufferLookupPadsAndMayLeaveNoTerminator) {
    TIniFile ini;
    Load(ini, "[S]\nk=abcdef\n");
    // Two bytes more than the size passed below, so the 'x' filler would reveal a write past the
    // limit. "abcdef" fills the 4 bytes with no room for a terminator, while the default "d" is
    // followed by three zeros.
    char buffer[6];
    std::memset(buffer, 'x', sizeof(buffer));
    ini.GetIniString("S", "k", "d", buffer, 4);
    EXPECT_EQ(std::string(buffer, 6), std::string("abcdxx"));
    ini.GetIniString("S", "none", "d", buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), std::string("d\0\0\0", 4));
}

TEST(TIniFile, NextSectionFollowsTheLastLookup) {
    TIniFile ini;
    Load(ini, "[One]\n[Two]\n[Three]\nk=1\n[Four]\n");
    EXPECT_STREQ(ini.GetNextSection(), "One");
    // The lookup moves the position to [Three], so the next call skips [Two] and gives "Four".
    // Unlike the scanner, TIniFile does report a header on the last line.
    EXPECT_EQ(ini.GetIniInt("three", "k", 0), 1);
    EXPECT_STREQ(ini.GetNextSection(), "Four");
    EXPECT_EQ(ini.GetNextSection(), nullptr);
    EXPECT_EQ(ini.GetNextSection(), nullptr);
}

TEST(TIniFile, WritesInsertBeforeTheNextHeaderAndAppendNewSections) {
    TIniFile ini;
    Load(ini, "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n");
    EXPECT_TRUE(ini.WriteIniString("a", "new", "x"));
    // The whole line is replaced, so the key takes the spelling of this call: "a=1" becomes
    // "A=changed".
    EXPECT_TRUE(ini.WriteIniString("A", "A", "changed"));
    TString value;
    EXPECT_TRUE(ini.GetIniString("B", "b", value)); // B's record moved one line on
    EXPECT_STREQ(value, "2");
    EXPECT_TRUE(ini.WriteIniString("C", "c", "3"));
    EXPECT_EQ(Saved(ini), "[A]\nA=changed\nnew=x\n\n[B]\nb=2\n\n[C]\nc=3\n");
}

// A line break would split the entry in two, "a=b" would read back as the key "a", and a key
// starting with "[" would look like a header. Names and lines beyond the length limits could not
// be loaded again either.
TEST(TIniFile, WritesThatWouldNotReadBackAreRefused) {
    TIniFile ini;
    Load(ini, "[S]\nk=v\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "k", "two\nlines"}, {"S", "k", "cr\r"}, {"S", "a=b", "v"}, {"S", "[k", "v"}, {"S\n", "k", "v"},
    };
    for (const Case& c : cases) EXPECT_FALSE(ini.WriteIniString(c.section, c.key, c.value)) << c.key;
    std::string longName(300, 'n');
    EXPECT_FALSE(ini.WriteIniString(longName.c_str(), "k", "v"));
    std::string longValue(5000, 'v');
    EXPECT_FALSE(ini.WriteIniString("S", "k", longValue.c_str()));
    // Nothing is returned to check here; the saved text below shows that neither line break got
    // into the stored lines.
    ini.AppendLine("a\nb");
    ini.ResetPos();
    ini.SetCurrentLine("x\ny");
    EXPECT_EQ(Saved(ini), "[S]\nk=v\n");
}

TEST(TIniFile, OverlongLinesFailTheLoadNamingFileAndLine) {
    TDebugCapture capture;
    TIniFile ini;
    TMemoryText file("[S]\nok=1\nlong=" + std::string(5000, 'x') + "\n");
    EXPECT_FALSE(ini.LoadAscii(file.Get()));
    EXPECT_NE(capture.Text().find("Error in ManagedFileBuf at line 3"), std::string::npos) << capture.Text();
    EXPECT_EQ(ini.GetNumLines(), 0);

    TIniFile longest; // 4094 characters is still a line
    // "k=" and 4092 characters make 4094.
    Load(longest, "k=" + std::string(4092, 'y') + "\n");
    EXPECT_EQ(std::strlen(longest.GetLine(0)), 4094u);
}

TEST(TIniFile, SectionNamesTooLongForTheRecordAreReportedNotIndexed) {
    TDebugCapture capture;
    TIniFile ini;
    // Load asserts success, so an overlong section name costs only its index entry and a message,
    // not the load.
    Load(ini, "[" + std::string(300, 's') + "]\nk=1\n[B]\nb=2\n");
    EXPECT_NE(capture.Text().find("at line 1"), std::string::npos) << capture.Text();
    EXPECT_EQ(ini.GetIniInt("B", "b", 0), 2);
    EXPECT_EQ(ini.GetNumLines(), 4); // the lines are kept for writing back
}

TEST(TIniFile, RenameAndPrune) {
    TIniFile ini;
    Load(ini, "lead\n[Keep]\nk=1\n[Drop]\nd=2\n[Also]\na=3\n");
    ini.RenameSection("KEEP", "Kept");
    EXPECT_EQ(ini.GetPos(), 1);
    EXPECT_EQ(ini.GetIniInt("kept", "k", 0), 1);
    ini.RemoveUnneededSections("kept,ALSO");
    EXPECT_EQ(Saved(ini), "lead\n\n[Kept]\nk=1\n\n[Also]\na=3\n");
    EXPECT_EQ(ini.GetIniInt("Also", "a", 0), 3);
    EXPECT_EQ(ini.GetIniInt("Drop", "d", 0), 0);
}

TEST(TIniFile, VersionsAndSecondLoad) {
    TIniFile ini;
    Load(ini, "[S]\n");
    EXPECT_TRUE(ini.IsValidVersion(1, true));
    EXPECT_FALSE(ini.IsValidVersion(0, false));
    EXPECT_TRUE(ini.IsValidVersion(1, false));
    // Called on the class, so the change is not tied to this object. The first argument is the
    // version accepted when IsValidVersion gets true: 1 passed before and fails now, while 0
    // passes.
    TIniFile::AcceptVersion(0, 1);
    EXPECT_FALSE(ini.IsValidVersion(1, true));
    EXPECT_TRUE(ini.IsValidVersion(0, true));
    TMemoryText again("[T]\n");
    // GotVersion is false afterwards although the load itself is refused.
    EXPECT_FALSE(ini.LoadAscii(again.Get())); // loaded once already
    EXPECT_FALSE(TIniFile::GotVersion);       // a load outside a bank resets the versions
}

TEST(TIniFile, BinaryFormRoundTrips) {
    TIniFile ini;
    // "Note line" has no "=", which shows that lines other than entries survive the binary form as
    // well.
    Load(ini, "[Audio]\nVolume=80\nNote line\n[Video]\nWidth=1024\n");
    TMemorySink sink;
    ASSERT_TRUE(ini.SaveBinary(sink.Get()));
    EXPECT_EQ(sink.Text().find("Volume"), std::string::npos); // deflated
    TIniFile back;
    ASSERT_TRUE(back.LoadBinary(sink.Reread()));
    EXPECT_EQ(Saved(back), Saved(ini));
    EXPECT_EQ(back.GetIniInt("video", "width", 0), 1024);
}

// Damaged deflate data hung the reader, and a cut-short binary file loaded
// as success with part of its lines: both fail now, naming the file.
TEST(TIniFile, DamagedOrCutBinaryFormsFail) {
    TDebugCapture capture;
    TIniFile damaged;
    TMemoryText bytes(std::string("\x78\x9c\xff\xff\xff\xff", 6));
    EXPECT_FALSE(damaged.LoadBinary(bytes.Get()));
    EXPECT_EQ(damaged.GetNumLines(), 0);

    TIniFile big;
    std::string text = "[S]\n";
    // The changing products keep the lines from being mere repeats, so the compressed form stays
    // long enough for a cut in its middle to matter.
    for (int i = 0; i < 4000; ++i) text += "key" + std::to_string(i) + "=" + std::to_string(i * 7919) + "\n";
    Load(big, text);
    TMemorySink sink;
    ASSERT_TRUE(big.SaveBinary(sink.Get()));
    std::string whole = sink.Text();
    // Half of the data could still yield many lines; the count of 0 below shows that such a
    // partial result is not kept.
    TMemoryText half(whole.substr(0, whole.size() / 2));
    TIniFile cut;
    EXPECT_FALSE(cut.LoadBinary(half.Get()));
    EXPECT_EQ(cut.GetNumLines(), 0);
    EXPECT_NE(capture.Text().find("compressed data is damaged or cut short"), std::string::npos) << capture.Text();
}

// A zero byte inside a line would lose the rest of it: the load fails,
// with the file and line.
TEST(TIniFile, AZeroByteInALineFailsTheLoad) {
    TDebugCapture capture;
    TIniFile ini;
    // The length must be given, because a string built from the literal alone would stop at the
    // zero byte: 4 + 8 + 4 = 16.
    TMemoryText file(std::string("[S]\nk=ab\0cd\nn=2\n", 16));
    EXPECT_FALSE(ini.LoadAscii(file.Get()));
    EXPECT_EQ(ini.GetNumLines(), 0);
    EXPECT_NE(capture.Text().find("at line 2: a zero byte inside the line"), std::string::npos) << capture.Text();
}

TEST(TIniFile, SaveWritesTheNamedFile) {
    // The process id keeps test programs running at the same time from sharing a file.
    TTempFilePath saved(testing::TempDir() + std::to_string(::getpid()) + "-inifile_save.ini");
    const std::string& path = saved.Get();
    TIniFile ini;
    EXPECT_FALSE(ini.Save()); // neither loaded nor named
    ini.SetFilename(path.c_str());
    // No load is needed before writing: the missing section and its key are both created.
    EXPECT_TRUE(ini.WriteIniString("S", "k", "v"));
    ASSERT_TRUE(ini.Save());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[S]\nk=v\n");

    TRealFile file;
    ASSERT_TRUE(file.Open(TString(path.c_str()), TFileObj::FlagReadable));
    TIniFile back;
    EXPECT_TRUE(back.LoadAscii(&file));
    file.Close();
    TString value;
    EXPECT_TRUE(back.GetIniString("s", "K", value));
    EXPECT_STREQ(value, "v");
}

TEST(TIniFile, FactoryAnswers) {
    TResourceFactory& factory = TIniFile::mFactory;
    EXPECT_EQ(factory.GetTypeID(), TResource::StrToID("TIniFile"));
    EXPECT_STREQ(factory.GetTypeName(), "TIniFile");
    EXPECT_EQ(factory.GetVersion(true), 0);
    EXPECT_EQ(factory.GetVersion(false), 1);
    EXPECT_TRUE(factory.HasAsciiForm());
    EXPECT_FALSE(factory.IsCompilable());
    // The object is given back through ReleaseRef, not delete.
    TResource* made = factory.Create();
    EXPECT_EQ(made->GetFactory(), &factory);
    EXPECT_EQ(made->ReleaseRef(), nullptr);
}

#include "TarnBase/Files/IniFileScanner.h"

TEST(TIniFileScanner, SectionsAndEntries) {
    TMemoryText file("lead=0\n[Audio]\n  Key =  12.5  \nnote\n=skipped\n[Video]\nWidth=1024\n[Last]\n");
    TIniFileScanner scanner;
    ASSERT_TRUE(scanner.Open(file.Get()));
    TString section;
    ASSERT_TRUE(scanner.SeekNextSection(section));
    EXPECT_STREQ(section, "Audio");
    TIniFileScanner::TIniNameValuePair pair;
    ASSERT_TRUE(scanner.GetNextEntry(pair));
    // Blanks are cut only next to the "=": "  Key =  12.5  " gives the name "  Key" and the value
    // "12.5  ". The integer is the leading part of the number, 12.
    EXPECT_STREQ(pair.mName, "  Key");
    EXPECT_STREQ(pair.mValue, "12.5  ");
    EXPECT_EQ(pair.mIntValue, 12);
    EXPECT_FLOAT_EQ(pair.mFloatValue, 12.5f);
    // "note" has no "=" and is passed over. "=suppressed names" such as "=skipped" still count as
    // a step, so true does not prove that the pair is new.
    EXPECT_TRUE(scanner.GetNextEntry(pair)); // "=skipped" leaves the pair as it was
    EXPECT_STREQ(pair.mName, "  Key");
    EXPECT_FALSE(scanner.GetNextEntry(pair)); // stops at [Video], which stays to be read
    ASSERT_TRUE(scanner.SeekNextSection(section));
    EXPECT_STREQ(section, "Video");
    EXPECT_FALSE(scanner.SeekNextSection(section)); // a header on the last line is not reported

    // The scan has already passed [Video], so GetEntry has to go back to find it; it does not
    // depend on the current position.
    EXPECT_TRUE(scanner.GetEntry("VIDEO", "width", pair));
    EXPECT_EQ(pair.mIntValue, 1024);
    EXPECT_FALSE(scanner.GetEntry("Audio", "Key", pair)); // the name keeps its leading blanks
    EXPECT_FALSE(scanner.SeekSection("Missing"));
    scanner.CloseLayer();
}

// The first character is dropped unchecked and the name runs to "]" or to the end of the line.
// "Path=a]b" thus gives "ath=a", "[NoClose" gives "NoClose", and "]x" leaves nothing.
TEST(TIniFileScanner, OddHeaderLines) {
    TMemoryText file("Path=a]b\n[NoClose\n]x\nk=v\n");
    TIniFileScanner scanner;
    ASSERT_TRUE(scanner.Open(file.Get()));
    TString section;
    ASSERT_TRUE(scanner.SeekNextSection(section));
    EXPECT_STREQ(section, "ath=a");
    ASSERT_TRUE(scanner.SeekNextSection(section));
    EXPECT_STREQ(section, "NoClose");
    ASSERT_TRUE(scanner.SeekNextSection(section));
    EXPECT_STREQ(section, "");
    scanner.CloseLayer();
}

TEST(TIniFileScanner, OpensFilesByName) {
    TTempFilePath file(testing::TempDir() + std::to_string(::getpid()) + "-scanner_open.ini");
    const std::string& path = file.Get();
    {
        // The stream closes at the end of this block, so the text is on disk before the scanner
        // opens it.
        std::ofstream out(path);
        out << "[S]\r\nName=Rock\r\n[T]\r\n";
    }
    TIniFileScanner scanner;
    EXPECT_FALSE(scanner.Open(TString((path + ".missing").c_str())));
    ASSERT_TRUE(scanner.Open(TString(path.c_str())));
    TIniFileScanner::TIniNameValuePair pair;
    ASSERT_TRUE(scanner.GetEntry("s", "NAME", pair));
    EXPECT_STREQ(pair.mValue, "Rock");
    // Close goes with a file the scanner opened by name; the tests that hand in their own file
    // object call CloseLayer.
    scanner.Close();
}
