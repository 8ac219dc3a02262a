// The program's exit status and what it tells the terminal when a run goes
// wrong: a level that does not load, a configuration file that is missing,
// a debug log or a sound capture that cannot be created.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "TestSupport/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// Runs the built game as a child process on a private copy of the data folder and judges it by
// exit status and printed text. SetUp makes the copy afresh for each test, the test then damages a
// file, blocks a folder or passes an argument, and Run starts the game and fills mOutput, which
// the checks and LastLine read. Nothing in mOutput is meaningful before Run.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ProgramExitTest : public testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("DRAVEX_SOURCE_DIR");
        // A skip here returns from SetUp and keeps the test body from running, so no test sees an
        // empty mGame.
        if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
        mGame = fs::read_symlink("/proc/self/exe").parent_path() / "DravexGame";
        if (!fs::exists(mGame)) GTEST_SKIP() << "the game program is not built beside the tests";
        mData = fs::path(mDir.Path()) / "data";
        fs::copy(fs::path(source) / "data", mData, fs::copy_options::recursive);
        // Leftovers copied from the source tree go, so a file found there later comes from this
        // run.
        for (const char* left : {"temp", "AudioResource/Binary", "dynamicresources/Layouts/Saves"})
            fs::remove_all(mData / left);
        fs::create_directories(mData / "temp");
        fs::create_directories(mData / "dynamicresources/Layouts/Saves");
    }
    // Runs the game for a few frames; its exit status, its output in mOutput.
    int Run(const std::string& arguments) {
        fs::path output = fs::path(mDir.Path()) / "output.txt";
        // The game starts in data/bin, so relative arguments resolve from there. The arguments are
        // left unquoted for the shell to split into words.
        std::string command = "cd '" + (mData / "bin").string() + "' && DRAVEX_MUTEX_DIR='" + mDir.Path() +
                              "' timeout 300 '" + mGame.string() + "' --cfg Debug FramesToRun 3000 " + arguments +
                              " >'" + output.string() + "' 2>&1";
        int status = std::system(command.c_str());
        mOutput = ReadBytes(output);
        EXPECT_TRUE(WIFEXITED(status));
        // The -1 lies outside the 0 to 255 of a real exit status, so it matches no expected value.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // For "a\nb\n\n", end is 2 and start is 1, giving "b". With empty output the length wraps to 0
    // and the result is empty.
    std::string LastLine() const {
        size_t end = mOutput.find_last_not_of('\n');
        size_t start = mOutput.rfind('\n', end);
        return mOutput.substr(start == std::string::npos ? 0 : start + 1,
                              end - (start == std::string::npos ? 0 : start + 1) + 1);
    }

    TScratchDir mDir;
    fs::path mGame, mData;
    std::string mOutput;
};

TEST_F(ProgramExitTest, ALevelThatFailsToLoadEndsTheRunWithStatusOneAndItsReason) {
    fs::path level = mData / "dynamicresources/Layouts/Island.lay";
    std::string text = ReadBytes(level);
    // The temporary stream closes at the end of the statement, so the halved level is on disk
    // before the game starts.
    std::ofstream(level, std::ios::binary) << text.substr(0, text.size() / 2);
    EXPECT_EQ(Run(""), 1) << mOutput;
    EXPECT_NE(mOutput.find("Exit status 1: the level Island failed to load: Error in "), std::string::npos) << mOutput;
    EXPECT_NE(mOutput.find("Island.lay at line "), std::string::npos) << mOutput;
    EXPECT_EQ(mOutput.find("<No string defined>"), std::string::npos) << mOutput;
    EXPECT_FALSE(fs::exists(mData / "dynamicresources/Layouts/Saves/Island run.lay")) << "nothing of it is saved";
}

TEST_F(ProgramExitTest, AMissingConfigurationIsNamedAndTheDefaultsAreUsed) {
    // From data/bin this names data/nowhere.cfg. The exit status is not checked, only the
    // messages.
    Run("-config ../nowhere.cfg");
    EXPECT_NE(mOutput.find("Configuration file "), std::string::npos) << mOutput;
    EXPECT_NE(mOutput.find("nowhere.cfg not found, using defaults"), std::string::npos) << mOutput;
    EXPECT_EQ(mOutput.find("Configuration read from"), std::string::npos) << mOutput;
}

TEST_F(ProgramExitTest, ADebugLogAndSoundCaptureThatCannotBeCreatedAreSaidAndNotNamedAtTheEnd) {
    // A file where the folder of the log and the capture should be: not even
    // root can make them.
    fs::remove_all(mData / "temp");
    std::ofstream(mData / "temp") << "in the way\n";
    Run("");
    EXPECT_NE(mOutput.find("debug.log could not be created"), std::string::npos) << mOutput;
    EXPECT_NE(mOutput.find("soundcapture.wav could not be created: this run records no sound"), std::string::npos)
        << mOutput;
    // Only the last line is searched, since the failure message earlier in the output does name
    // debug.log.
    EXPECT_EQ(LastLine().find("debug.log"), std::string::npos) << LastLine();
    EXPECT_NE(LastLine().find("Debug log: (none)"), std::string::npos) << LastLine();
}

} // namespace
