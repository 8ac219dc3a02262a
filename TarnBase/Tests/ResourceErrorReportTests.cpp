/*
 * Checks the resource error report, which writes an HTML page and hands a summary to a reporter
 * object. The fixture starts the report in a scratch directory before each test and shuts it down
 * afterwards. Tests open and close loads, report errors in between, and then compare the page on
 * disk with what the reporter collected. An error goes to the page at once, but reaches the
 * reporter only when the load it is counted for ends.
 */
#include "TarnBase/Resources/ResourceErrorReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport/ScratchDir.h"

namespace {
// Holds its own copies of the text, so a test can look at them after Report has returned.
struct TSeen {
    std::string mSummary, mDetails, mName, mPath;
};

class TCollectingReporter : public TResourceErrorReporter {
public:
    void Report(TResourceErrorReportInfo* info) override {
        mSeen.push_back({info->mSummary, info->mDetails, info->mName, info->mPath});
    }
    std::vector<TSeen> mSeen;
};

class ResourceErrorReportTest : public testing::Test {
protected:
    void SetUp() override { InitResourceReport(&mReporter, mPrefix.c_str()); }
    // Ends the report while mReporter still exists. It also runs after the test that has already
    // shut down, so a second shutdown has to do no harm.
    void TearDown() override { ShutdownResourceReport(); }
    std::string Page() { return mDir.ReadFile("ResourceErrors.html"); }

    TScratchDir mDir;
    // The page name is appended directly, hence the slash at the end. mDir has to be declared
    // first, because members are initialised in the order of declaration.
    std::string mPrefix = mDir.Path() + "/";
    TCollectingReporter mReporter;
};
} // namespace

TEST_F(ResourceErrorReportTest, StartsWithANoteAndWritesMissingIdentifiers) {
    std::string page = Page();
    EXPECT_EQ(page.rfind("<html>\r\n<head>\r\n<title>", 0), 0u);
    // A pattern is used because the note holds the current time and date.
    EXPECT_TRUE(std::regex_search(page, std::regex("<td><b>note</b></td>\r\n<td>\r\n<font class=err>Starting .* "
                                                   "resource log at \\d\\d:\\d\\d [AP]M on \\w{3}, "
                                                   "\\d\\d-\\d\\d-\\d\\d</font><br>\r\n</td>")))
        << page;
    // The suffix selects the overload for identifiers, which prints hexadecimal and then decimal:
    // 255 is FF.
    ReportMissingResource(255ul);
    page = Page();
    EXPECT_NE(page.find("<td><b>missing</b></td>\r\n<td>\r\n<font class=err>Resource FF (255) not found.</font>"),
              std::string::npos)
        << page;
    // The closing tags are 24 characters with the line end. They come last even after an added
    // row, so the page is complete after each report.
    EXPECT_EQ(page.substr(page.size() - 24), "</table></body></html>\r\n");
}

TEST_F(ResourceErrorReportTest, NestedLoadsGiveTheStackAndTheSummary) {
    ReportResourceStartLoad("A", "main");
    // Without a second text the stack line has no brackets, unlike "A (main)".
    ReportResourceStartLoad("B", nullptr);
    ReportResourceError("bad", "broken value");
    // The stack is listed from the innermost load outwards.
    EXPECT_NE(Page().find("<font class=st>- while loading B<br>\r\n- while loading A (main)<br>\r\n</font>"),
              std::string::npos);
    ReportResourceError("mcchild", "child failed"); // counted for the outermost load
    ReportResourceEndLoad();
    // Ending B reports only its own error: the count is 1 although two errors have been made by
    // now.
    ASSERT_EQ(mReporter.mSeen.size(), 1u);
    EXPECT_EQ(mReporter.mSeen[0].mSummary, "1 Errors occurred\r\n- while loading B\r\n- while loading A (main)\r\n");
    EXPECT_EQ(mReporter.mSeen[0].mDetails, "* broken value\r\n");
    EXPECT_EQ(mReporter.mSeen[0].mName, "B");
    EXPECT_EQ(mReporter.mSeen[0].mPath, mPrefix + "ResourceErrors.html");
    ReportResourceEndLoad();
    ASSERT_EQ(mReporter.mSeen.size(), 2u);
    EXPECT_EQ(mReporter.mSeen[1].mName, "A");
    EXPECT_EQ(mReporter.mSeen[1].mDetails, "* child failed\r\n");
}

TEST_F(ResourceErrorReportTest, ALoneErrorIsALoadOfItsOwn) {
    // No load is open, so the error gets one named "<unknown>" that ends at once. The reporter
    // hears of it without an end call, and the page shows no stack.
    ReportMissingResource("font.tga");
    ASSERT_EQ(mReporter.mSeen.size(), 1u);
    EXPECT_EQ(mReporter.mSeen[0].mName, "<unknown>");
    EXPECT_EQ(mReporter.mSeen[0].mSummary, "1 Errors occurred\r\n- while loading <unknown>\r\n");
    EXPECT_EQ(Page().find("<font class=st>"), std::string::npos);
}

TEST_F(ResourceErrorReportTest, NamesAreEscapedOnThePage) {
    ReportResourceStartLoad("<script>x</script>", "a&b");
    ReportMissingResource("<img src=x>");
    std::string page = Page();
    // The page has no script or img tag of its own, so a hit could only come from a name written
    // without escaping.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_NE(page.find("Resource &quot;&lt;img src=x&gt;&quot; not found."), std::string::npos);
    EXPECT_NE(page.find("- while loading &lt;script&gt;x&lt;/script&gt; (a&amp;b)<br>"), std::string::npos);
    ReportResourceEndLoad();
    EXPECT_EQ(mReporter.mSeen.back().mName, "<script>x</script>"); // the reporter gets the raw text
}

TEST_F(ResourceErrorReportTest, ShutdownKeepsThePageOnlyAndStopsReporting) {
    ShutdownResourceReport();
    EXPECT_FALSE(std::filesystem::exists(mDir / "ResourceErrors.tmp"));
    std::string page = Page();
    // After the shutdown a report changes neither the page nor the reporter's list.
    ReportMissingResource(1ul);
    EXPECT_EQ(Page(), page);
    EXPECT_TRUE(mReporter.mSeen.empty());
}

TEST(ResourceErrorFormat, RotatesEightGrowingBuffers) {
    const char* first = ResourceErrorFormat("%d", 1);
    std::string longText(3000, 'x');
    // 3001 characters have to come back whole, so a buffer grows to fit instead of cutting the
    // text.
    const char* wide = ResourceErrorFormat("%s!", longText.c_str());
    EXPECT_EQ(std::string(wide), longText + "!");
    // One call for first, one for wide and six here make eight, so each of the eight buffers is
    // used once and none is taken again.
    for (int i = 0; i < 6; ++i) ResourceErrorFormat("%d", i);
    EXPECT_STREQ(first, "1"); // still valid after seven further calls
}
