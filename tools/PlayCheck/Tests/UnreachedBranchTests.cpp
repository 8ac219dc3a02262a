// A branch point a play run could not reach: the game refuses to save once
// its avatar has died, and nothing lifts a hold that began after a replay's
// last move; the run notes either and passes. A hold the replayed moves
// played on through is an error of the run.
#include "DravexGame/Tests/SampleDataTestSupport.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(UnreachedBranch, IsANoteWhenTheGameIsRightToHoldItAndAnErrorOtherwise) {
    const char* source = std::getenv("DRAVEX_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "PlayCheck";
    if (!fs::exists(tool)) GTEST_SKIP() << "the play check is not built beside the tests";
    TScratchDir dir;
    const fs::path data = sampledata::CopySampleData(source, dir.Path());
    // Moves as the random player writes them: each with its span. The
    // avatar of the sample island is of description 1, and the harbour
    // notice is a box its OK alone closes.
    struct TCase {
        const char* mName;
        const char* mMoves;
        int mCode;
        const char* mLine;
    } const cases[] = {
        {"avatar", "# move 10 10\n10 type KillAll 1 1\n", 0,
         "note: the branch point at frame 50 was not reached: the avatar died at frame 10, and the game refuses to "
         "save while its avatar is dead\n"},
        {"box", "# move 10 10\n10 type AddGameRule HarbourNotice\n", 0,
         "note: the branch point at frame 50 was not reached: a message box is open from frame 50, after the last "
         "replayed move (frame 10)\n"},
        {"moves", "# move 10 10\n10 type AddGameRule HarbourNotice\n# move 80 80\n80 type Goto 0.00 0.00\n", 1,
         "error: a branch point was not reached: a message box is open from frame 50\n"},
    };
    for (const TCase& test : cases) {
        const fs::path moves = fs::path(dir.Path()) / (std::string(test.mName) + ".moves");
        const fs::path log = fs::path(dir.Path()) / (std::string(test.mName) + ".log");
        std::ofstream(moves) << "# seed 1 level Island\n" << test.mMoves;
        const std::string command = "'" + tool.string() + "' play '" + data.string() +
                                    "' Island --seed 1 --frames 100 --branch 50 --branch-frames 20 --replay '" +
                                    moves.string() + "' --out '" + dir.Path() + "/" + test.mName + "' > '" +
                                    log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << test.mName;
        const std::string output = ReadFile(log);
        EXPECT_EQ(WEXITSTATUS(status), test.mCode) << test.mName << "\n" << output;
        EXPECT_NE(output.find(test.mLine), std::string::npos) << test.mName << "\n" << output;
    }
}

} // namespace
