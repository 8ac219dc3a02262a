// A branch point a play run could not reach: the game refuses to save once
// its avatar has died, and nothing lifts a hold that began after a replay's
// last move; the run notes either and passes. A hold the replayed moves
// played on through is an error of the run, named with the frame it began.
// A scene play leaves a screen that holds the game as a player does.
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

struct TPlayed {
    int mCode = -1;
    std::string mOutput;
};

// A replay of the moves on the sample island, a branch point at frame 50.
TPlayed Replay(const fs::path& tool, const fs::path& data, const std::string& dir, const std::string& name,
               const std::string& moves, const std::string& options = "") {
    const fs::path file = fs::path(dir) / (name + ".moves");
    const fs::path log = fs::path(dir) / (name + ".log");
    std::ofstream(file) << "# seed 1 level Island\n" << moves;
    const std::string command = "'" + tool.string() + "' play '" + data.string() +
                                "' Island --seed 1 --frames 100 --branch 50 --branch-frames 20 --replay '" +
                                file.string() + "' --out '" + dir + "/" + name + "' " + options + " > '" +
                                log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    TPlayed played;
    if (WIFEXITED(status)) played.mCode = WEXITSTATUS(status);
    played.mOutput = ReadFile(log);
    return played;
}

fs::path PlayCheckTool() { return fs::read_symlink("/proc/self/exe").parent_path() / "PlayCheck"; }

// The play check beside the tests and a copy of the sample data to play.
class UnreachedBranch : public testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("DRAVEX_SOURCE_DIR");
        if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
        mTool = PlayCheckTool();
        if (!fs::exists(mTool)) GTEST_SKIP() << "the play check is not built beside the tests";
        mData = sampledata::CopySampleData(source, mDir.Path());
    }
    fs::path mTool;
    TScratchDir mDir;
    fs::path mData;
};

TEST_F(UnreachedBranch, IsANoteWhenTheGameIsRightToHoldItAndAnErrorOtherwise) {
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
        const TPlayed played = Replay(mTool, mData, mDir.Path(), test.mName, test.mMoves);
        EXPECT_EQ(played.mCode, test.mCode) << test.mName << "\n" << played.mOutput;
        EXPECT_NE(played.mOutput.find(test.mLine), std::string::npos) << test.mName << "\n" << played.mOutput;
    }
}

// Escape with nothing selected leaves the island for the main menu, which
// holds the game until the player goes back. A replay of the recorded game
// plays its moves as they were, and says when the hold began; a scene play,
// whose branch points change the game its moves were recorded in, goes back
// to the island with Escape and takes its branch.
TEST_F(UnreachedBranch, AMenuThatHoldsTheGameIsLeftByAScenePlayAlone) {
    const std::string moves =
        "# move 10 12\n10 key Escape down\n12 key Escape up\n# move 80 80\n80 type Goto 0.00 0.00\n";

    const TPlayed replay = Replay(mTool, mData, mDir.Path(), "replay", moves);
    EXPECT_EQ(replay.mCode, 1) << replay.mOutput;
    EXPECT_NE(replay.mOutput.find("error: a branch point was not reached: the game is paused from frame 11\n"),
              std::string::npos)
        << replay.mOutput;
    EXPECT_EQ(replay.mOutput.find("escape "), std::string::npos) << replay.mOutput;

    const TPlayed scene = Replay(mTool, mData, mDir.Path(), "scene", moves, "--scene 1");
    EXPECT_EQ(scene.mCode, 0) << scene.mOutput;
    EXPECT_NE(scene.mOutput.find("escape 51: a screen holds the game at the branch point\nmove 51 key Escape down\n"),
              std::string::npos)
        << scene.mOutput;
    EXPECT_NE(scene.mOutput.find("branch 0 saved at frame "), std::string::npos) << scene.mOutput;
}

} // namespace
