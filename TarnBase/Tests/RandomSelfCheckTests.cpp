/*
 * Runs the printed self-check of the generators while debugger output is captured, then examines
 * the text: sizes, section order, count grids and shuffled strings. The capture object has to
 * exist before the call, or there is nothing to examine. A separate test covers saving and
 * restoring TCRTRand.
 */
#include "Platform/Win32/windows.h"
#include "TarnBase/Maths/RandomSelfCheck.h"
#include "TestSupport/DebugCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

namespace {

// Resumes one character after each hit, so overlapping matches count too.
size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace

TEST(UnitTest_RandomNumbers, ReportsEveryGenerator) {
    TDebuggerOutputCapture capture;
    UnitTest_RandomNumbers(3000);
    const std::string& out = capture.Text();

    for (const char* line :
         {"SeedSize=2496, StateSize=2508\n", "SeedSize=64, StateSize=152\n", "SeedSize=1024, StateSize=2072\n"})
        EXPECT_EQ(CountOf(out, line), 1u) << line;
    // Two of the generators keep a single word of state, so this line appears twice.
    EXPECT_EQ(CountOf(out, "SeedSize=4, StateSize=4\n"), 2u);
    EXPECT_EQ(CountOf(out, "LOAD/SAVE"), 0u);
    EXPECT_LT(out.find("Testing Mersenne Twister"), out.find("Testing ISAAC (Sim)"));
    EXPECT_LT(out.find("Testing Linear Congruent Generator"), out.find("Testing CRT rand()"));
    EXPECT_EQ(out.substr(out.size() - 6), "Done!\n");

    // Each generator prints a grid of ten lines of ten counts.
    const std::string gridTitle = "[iRandm(2048),iRandm(2048)]\n";
    size_t grids = 0;
    for (size_t at = out.find(gridTitle); at != std::string::npos; at = out.find(gridTitle, at + 1), ++grids) {
        size_t start = at + gridTitle.size();
        // The grid ends at the first blank line, so its tenth row has no newline; that is why the
        // pattern is nine rows with one and a last row without. Counts are right-aligned to four
        // characters and followed by a space.
        std::string grid = out.substr(start, out.find("\n\n", start) - start);
        EXPECT_TRUE(std::regex_match(grid, std::regex("((( {3}\\d| {2}\\d\\d| \\d{3}|\\d{4,}) ){10}\n){9}"
                                                      "(( {3}\\d| {2}\\d\\d| \\d{3}|\\d{4,}) ){10}")))
            << grid;
    }
    EXPECT_EQ(grids, 5u);

    // The shuffled text keeps its five-character blocks.
    const std::string header = "randomised in blocks of 5 chars:\n";
    for (size_t at = out.find(header); at != std::string::npos; at = out.find(header, at + 1)) {
        std::string shuffled = out.substr(at + header.size(), 30);
        std::string original = "This is a crazy test string.. ";
        std::vector<std::string> a, b;
        for (int k = 0; k < 6; ++k) {
            a.push_back(shuffled.substr(5 * k, 5));
            b.push_back(original.substr(5 * k, 5));
        }
        // Sorting both lists removes the order but keeps repeats, so a lost or doubled block still
        // shows.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << shuffled;
    }
}

TEST(TCRTRand, StateRestartsTheSequence) {
    TCRTRand crt;
    crt.SetSeed(99);
    uint32_t block = 0;
    crt.SaveState(&block);
    // Saved before the first draw, so loading must bring back the first value even after a second
    // has been taken.
    uint32_t first = crt.iRand32();
    crt.iRand32();
    ASSERT_TRUE(static_cast<bool>(crt.LoadState(&block, TCRTRand::StateSize)));
    EXPECT_EQ(crt.iRand32(), first);
    EXPECT_FALSE(static_cast<bool>(crt.LoadState(&block, 8)));
}
