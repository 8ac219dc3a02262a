// The generator's held runs: one level played for a number of frames gives
// one game, whatever the machine it runs on.
#include "DravexGame/Tests/SampleDataTestSupport.h"
#include "TarnBase/General/CPU.h"
#include "TestSupport/ScratchDir.h"
#include "tools/IslandGen/IslandGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A processor whose time-stamp counter runs at `mMHz` of real time: start-up
// measures its clock as that.
class TClockedProcessor : public TCPUSource {
public:
    explicit TClockedProcessor(uint64_t mhz) : mMHz(mhz) {}
    uint64_t ReadTimeStamp() override {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) * mMHz;
    }

private:
    uint64_t mMHz;
};

std::string ReadAfterFirstLine(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.substr(std::min(text.size(), text.find('\n') + 1));
}

// A held run of the sample island in a process of its own (one game a
// process: the game keeps counters from one run to the next) on a processor
// clocked at `mhz`; its save after `frames` frames, without the first line
// (the wall-clock time of the save).
std::string PlayHeldInAProcess(const fs::path& data, uint64_t mhz, int frames) {
    fs::path save = data / "dynamicresources/Layouts/Saves/IslandPlayed.lay";
    fs::remove(save);
    pid_t child = fork();
    if (child == 0) {
        TClockedProcessor processor(mhz);
        TCPU::SetSource(&processor);
        std::string error;
        bool played = islandgen::PlayIsland(data.string(), "Island", frames, "Saves\\IslandPlayed", error);
        if (!played) std::fprintf(stderr, "%s\n", error.c_str());
        std::_Exit(played ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the held run at " << mhz << " MHz";
    return ReadAfterFirstLine(save);
}

// The routes the characters plan a frame follow the processor clock (one,
// two above 2000 MHz), and a level's set-up applies that measure again
// after start-up. The sample island's characters ask for routes together
// within its first hundred frames: a held run of it on a machine measured
// slow and one measured fast play the same game.
TEST(IslandHeldRun, PlaysTheSameGameOnASlowAndAFastProcessor) {
    const char* source = std::getenv("DRAVEX_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
    TScratchDir dir;
    const fs::path data = sampledata::CopySampleData(source, dir.Path());
    const std::string slow = PlayHeldInAProcess(data, 1000, 100);
    const std::string fast = PlayHeldInAProcess(data, 3000, 100);
    EXPECT_NE(slow.find("MinionOrders\n"), std::string::npos);
    EXPECT_TRUE(slow == fast) << "the runs measured at 1000 and 3000 MHz played different games";
}

} // namespace
