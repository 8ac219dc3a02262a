/*
 * Checks the text TDebugLogger writes to its file, byte for byte, and how it opens that file. Most
 * tests go through LogOf, which opens a logger in a scratch directory, sends it some lines and
 * returns the file's content. Each log starts with a header and a line on flushing, and the texts
 * follow, each ended with CR LF.
 */
#include "TarnBase/General/DebugLogger.h"

#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

std::string LogOf(const TScratchDir& dir, const std::string& leaf, bool flush, bool append,
                  const std::vector<const char*>& lines, const char* header = "Header") {
    TString name((dir / leaf).c_str());
    TString headerText(header);
    TDebugLogger logger(name, &headerText, flush, append);
    EXPECT_TRUE(logger.IsOpen());
    for (const char* line : lines) logger.OutputFDString(line);
    // The content is read before the logger is destroyed, so even with flush off the opening lines
    // must already have reached the file.
    return dir.ReadFile(leaf);
}

} // namespace

TEST(TDebugLogger, HeaderAndFlushLine) {
    TScratchDir dir;
    EXPECT_EQ(LogOf(dir, "a.log", true, false, {}), "Header\r\nOutput is  flushed.\r\n");
    EXPECT_EQ(LogOf(dir, "b.log", false, false, {}), "Header\r\nOutput is NOT flushed.\r\n");
}

TEST(TDebugLogger, EachTextBecomesOneLine) {
    TScratchDir dir;
    // One trailing line feed goes; a carriage return before it stays; an
    // empty text is an empty line.
    std::string log = LogOf(dir, "x.log", true, false, {"plain", "with lf\n", "with crlf\r\n", "", "two\n\n"});
    // For "with crlf\r\n" the line feed is dropped and CR LF is added, which leaves two carriage
    // returns. "two\n\n" loses just one of its line feeds.
    EXPECT_EQ(log, "Header\r\nOutput is  flushed.\r\nplain\r\nwith lf\r\nwith crlf\r\r\n\r\ntwo\n\r\n");
}

TEST(TDebugLogger, AppendKeepsEarlierContentAndReplaceDropsIt) {
    TScratchDir dir;
    LogOf(dir, "x.log", true, false, {"first"});
    // The first logger was destroyed when LogOf returned, so this one reopens a closed file.
    // Appending writes a new header and flush line after the old content.
    std::string appended = LogOf(dir, "x.log", true, true, {"second"}, "Again");
    EXPECT_EQ(appended, "Header\r\nOutput is  flushed.\r\nfirst\r\nAgain\r\nOutput is  flushed.\r\nsecond\r\n");
    EXPECT_EQ(LogOf(dir, "x.log", true, false, {}, "New"), "New\r\nOutput is  flushed.\r\n");
}

TEST(TDebugLogger, CreatesMissingDirectories) {
    TScratchDir dir;
    EXPECT_EQ(LogOf(dir, "one/two/x.log", true, false, {"in"}), "Header\r\nOutput is  flushed.\r\nin\r\n");
}

TEST(TDebugLogger, UnopenableFileLeavesItClosedAndSilent) {
    TScratchDir dir;
    // A regular file named like the parent directory makes the log's path impossible to create.
    dir.WriteFile("blocker", "a file where a directory should be");
    TString name((dir / "blocker/x.log").c_str());
    TDebugLogger logger(name, nullptr, true, false);
    EXPECT_FALSE(logger.IsOpen());
    logger.OutputFDString("dropped");
    EXPECT_STREQ(logger.GetFilename().GetData(), name.GetData()) << "the name it was given, open or not";
}

TEST(TDebugLogger, DefaultHeaderNamesExecutableAndConfig) {
    TString header = TDebugLogger::MakeHeader("my.cfg");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(std::string(header.GetData()).rfind("Running ", 0), 0u);
    // The executable's own date and time follow "built at".
    EXPECT_TRUE(std::regex_search(std::string(header.GetData()),
                                  std::regex(" built at on \\d+/\\d+/\\d{4} at \\d\\d:\\d\\d:\\d\\d with ")))
        << header.GetData();
    EXPECT_NE(std::string(header.GetData()).find("with config my.cfg"), std::string::npos);
    EXPECT_NE(std::string(TDebugLogger::MakeHeader(nullptr).GetData()).find("with config Unknown"), std::string::npos);

    TScratchDir dir;
    TString name((dir / "d.log").c_str());
    { TDebugLogger logger(name, nullptr, false, false); }
    std::string log = dir.ReadFile("d.log");
    EXPECT_EQ(log.rfind("Running ", 0), 0u);
    EXPECT_NE(log.find("with config Unknown\r\nOutput is NOT flushed.\r\n"), std::string::npos);
}
