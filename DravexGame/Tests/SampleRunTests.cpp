// A whole run of the program on a fresh copy of the sample data, as `make run`
// does it: it loads, plays and saves the island, leaves the mixed sound in
// its capture (heard on the first run), and exits by itself. Its scripted
// input selects and moves the avatar and selects the security camera.
#include <gtest/gtest.h>

#include <cstdint>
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

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SampleRun, PlaysTheIslandWithSoundAndExits) {
    const char* source = std::getenv("DRAVEX_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
    fs::path game = fs::read_symlink("/proc/self/exe").parent_path() / "DravexGame";
    if (!fs::exists(game)) GTEST_SKIP() << "the game program is not built beside the tests";
    TScratchDir dir;
    fs::path data = fs::path(dir.Path()) / "data";
    fs::copy(fs::path(source) / "data", data, fs::copy_options::recursive);
    // What earlier runs left in the source tree is not part of the sample.
    for (const char* left : {"temp", "AudioResource/Binary"}) fs::remove_all(data / left);
    fs::create_directories(data / "temp");

    // As `make run` does on a fresh clone: a one-frame run compiles the sample
    // waves, then the run itself plays them. A hang at exit ends the run here
    // rather than the test suite. Its instance lock is its own, so other runs
    // of the program do not stop it.
    std::string command = "cd '" + (data / "bin").string() + "' && DRAVEX_MUTEX_DIR='" + dir.Path() +
                          "' timeout 300 '" + game.string() + "' >/dev/null 2>&1";
    for (int run = 1; run <= 2; ++run) {
        std::string line = command;
        if (run == 1) line.insert(line.find(" >/dev/null"), " --cfg Debug FramesToRun 1");
        int status = std::system(line.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "run " << run << " (124: the program did not exit)";
    }
    std::string save = ReadBytes(data / "dynamicresources/Layouts/Saves/Island run.lay");
    EXPECT_NE(save.find("EntityID=3\nPosition=14.000000,16.000000,"), std::string::npos)
        << "the worker has used the bench and carried the crate";

    // The scripted clicks picked the avatar where its body shows, walked it to
    // the square right-clicked at (8, 12), then picked the security camera,
    // whose view cone shows while it is selected.
    const std::string log = ReadBytes(data / "temp/debug.log");
    size_t at = 0;
    for (const char* line : {"Effects: effect manager created", "Effects: started", "Selected entity 651",
                             "Move command: entity 651 to (", "Selected entity 621", "View cone of entity 621 shown",
                             "Effects: all effects ended", "Effects: effect manager destroyed"}) {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << "\"" << line << "\" after offset " << at;
        if (found != std::string::npos) at = found;
    }
    const size_t avatar = save.find("EntityID=651\nPosition=");
    ASSERT_NE(avatar, std::string::npos);
    float x = 0.0f, y = 0.0f;
    ASSERT_EQ(std::sscanf(save.c_str() + avatar, "EntityID=651\nPosition=%f,%f", &x, &y), 2);
    EXPECT_NEAR(x, 8.0f, 1.0f) << "the avatar stands on the square it was sent to";
    EXPECT_NEAR(y, 12.0f, 1.0f);

    std::string capture = ReadBytes(data / "temp/soundcapture.wav");
    ASSERT_GT(capture.size(), 44u + 44100u) << "a wave header and the mix of the run";
    EXPECT_EQ(capture.compare(0, 4, "RIFF"), 0);
    size_t heard = 0;
    for (size_t at = 44; at + 1 < capture.size(); at += 2)
        heard += int16_t(uint8_t(capture[at]) | (uint8_t(capture[at + 1]) << 8)) != 0;
    EXPECT_GT(heard, 1000u) << "the capture holds sound, not silence";
}

} // namespace
