// The island of every kind as the game saves it after loading the draft:
// each object stands on its square, the occupant of a footprint the game
// placed it by; and as it plays, its thieves steal early.
#include "DravexGame/AI/Minion/Orders/TheftOrder.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Game/LevelLoading.h"
#include "DravexGame/Game/Program.h"
#include "DravexGame/Tests/SampleDataTestSupport.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Win32/Win32Timer.h"
#include "TestSupport/ScratchDir.h"
#include "tools/IslandGen/IslandGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An entity record of a level file: its description and the lines up to the
// next record.
struct TRecord {
    std::string mDescription;
    std::vector<std::string> mLines;

    bool Has(const std::string& line) const {
        for (const std::string& own : mLines)
            if (own == line) return true;
        return false;
    }
    std::string Value(const std::string& key) const {
        for (const std::string& own : mLines)
            if (own.rfind(key + "=", 0) == 0) return own.substr(key.size() + 1);
        return {};
    }
};

std::vector<TRecord> ReadRecords(const fs::path& level) {
    std::ifstream in(level);
    std::vector<TRecord> records;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("EntityDescriptionID=", 0) == 0)
            records.push_back({line.substr(20), {}});
        else if (!records.empty())
            records.back().mLines.push_back(line);
    }
    return records;
}

// The island of every kind drafted and baked by the game in a process of its
// own (one game a process); the path of the level it saved.
fs::path BakeKinds(const fs::path& data) {
    const fs::path layouts = data / "dynamicresources" / "Layouts";
    std::ofstream(layouts / "IslandKindsDraft40.lay", std::ios::binary) << islandgen::DraftIsland(40, 1, nullptr, true);
    pid_t child = fork();
    if (child == 0) {
        std::string error;
        bool baked = islandgen::BakeIsland(data.string(), "IslandKindsDraft40", "IslandKinds40", "test", error);
        if (!baked) std::fprintf(stderr, "%s\n", error.c_str());
        std::_Exit(baked ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the island of every kind was not baked";
    return layouts / "IslandKinds40.lay";
}

// A copy of the sample data with the island of every kind baked into it.
class IslandKinds : public testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("DRAVEX_SOURCE_DIR");
        if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
        mData = sampledata::CopySampleData(source, mDir.Path());
        mLayout = BakeKinds(mData);
    }
    TScratchDir mDir;
    fs::path mData;
    fs::path mLayout;
};

// Every placed object (a record with an object block) but the depots, which
// their rooms place, keeps a footprint through the game's
// load and save: a pattern the game found (its writer names it), at a square
// of the grid, with the object's position on that square.
TEST_F(IslandKinds, EveryObjectStandsOnItsSquare) {
    const std::vector<TRecord> records = ReadRecords(mLayout);
    int objects = 0;
    for (const TRecord& record : records) {
        if (record.Value("NumInteractionSlots").empty() || record.mDescription == "13020") continue;
        ++objects;
        SCOPED_TRACE("description " + record.mDescription);
        EXPECT_TRUE(record.Has("PatternMatchData"));
        const std::string pattern = record.Value("PatternFilename");
        EXPECT_NE(pattern.find(".pat"), std::string::npos) << "no pattern the game found: '" << pattern << "'";
        float x = 0.0f, y = 0.0f;
        ASSERT_EQ(std::sscanf(record.Value("Position").c_str(), "%f,%f", &x, &y), 2);
        const int column = std::atoi(record.Value("PatternX").c_str()),
                  row = std::atoi(record.Value("PatternY").c_str());
        // A tile's centre lies on the even metres: a one-tile footprint's
        // object stands there, the security door's two tiles side by side
        // have theirs on the edge between them.
        const float across = record.mDescription == "13021" ? 1.0f : 0.0f;
        EXPECT_FLOAT_EQ(x, float(2 * column) + across);
        EXPECT_FLOAT_EQ(y, float(2 * row));
    }
    EXPECT_GT(objects, 40);
}

// The thieves land below the storeroom and steal within the island's first
// few hundred frames: the crate of the workbench that waits for it goes into
// the bag as the workbench (an object, which a spilled bag places anew),
// beside the gold bars they are sent for.
TEST_F(IslandKinds, ItsThievesStealTheWaitingWorkbenchsCrateEarly) {
    pid_t child = fork();
    if (child == 0) {
        std::string error;
        bool played = islandgen::PlayIsland(mData.string(), "IslandKinds40", 400, "Saves\\KindsPlayed", error);
        if (!played) std::fprintf(stderr, "%s\n", error.c_str());
        std::_Exit(played ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the island of every kind was not played";
    std::vector<std::string> stolen;
    for (const TRecord& record : ReadRecords(mData / "dynamicresources/Layouts/Saves/KindsPlayed.lay"))
        if (record.mDescription == "14502")
            for (const std::string& line : record.mLines)
                if (line.rfind("SwagID=", 0) == 0) stolen.push_back(line.substr(7));
    EXPECT_NE(std::find(stolen.begin(), stolen.end(), "13000"), stolen.end()) << "the workbench";
    EXPECT_NE(std::find(stolen.begin(), stolen.end(), "10032"), stolen.end()) << "a gold bar";
}

// Whether a thief standing on the work tile finds the object on a square
// beside him, as the theft order looks for it: the object the occupant of
// one of the eight squares round the tile.
bool FoundFromWorkTile(const TEntObject* object, const TGridTile* tile) {
    int column = 0, row = 0;
    tile->GetCoords(column, row);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const TGridTile* beside = GetWorldGrid().GetTile(column + dx, row + dy);
            if (beside && (beside->mFlags & TileFlagFinishedObject) && beside->mOccupant == object) return true;
        }
    return false;
}

// What the theft order finds from each of the player's minions as the
// level comes into play: 0 when every one reaches the stash and a stack of
// more than one bar, each from a work tile beside it; 3 when one misses
// either, 4 when one stands off its work tile, 5 with no minion at all.
int TheftFromEveryMinion() {
    int minions = 0;
    for (TEntCharacter* character : GetAllCharacters()) {
        auto* minion = dynamic_cast<TEntMinion*>(character);
        if (!minion || minion->IsKindOf(ET_Henchman) || !minion->IsInGame() ||
            minion->GetPlayer() != GetGameSession()->GetLocalPlayer())
            continue;
        for (uint32_t description : {TTheftOrder::kStashDescription, TTheftOrder::kGoldStackDescription}) {
            TGridTile* tile = nullptr;
            TEntObject* object = TTheftOrder::FindObject(description, minion, &tile);
            if (!object || !tile) {
                std::fprintf(stderr, "minion %u finds no %u\n", minion->GetEntityID(), description);
                return 3;
            }
            if (!FoundFromWorkTile(object, tile)) return 4;
        }
        ++minions;
    }
    return minions > 0 ? 0 : 5;
}

// The island of every kind offers a disloyal minion his theft as it comes
// into play: the storeroom's stash and the strong room's gold stack, each
// on its square, each reached from wherever the player's minions stand.
TEST_F(IslandKinds, EveryMinionFindsTheStashAndAStackToStealFrom) {
    pid_t child = fork();
    if (child == 0) {
        int code = 2;
        {
            islandgen::TInFolder folder(mData / "bin");
            setenv("DRAVEX_MUTEX_DIR", mData.c_str(), 1);
            islandgen::HoldEffectsSeed();
            TDravexProgram program;
            program.SetFrameObserver([&](int frame, double) {
                islandgen::StepHeldClock(frame);
                if (!IsLevelInPlay()) return frame < 600 && !*GetLevelLoadFailure();
                code = TheftFromEveryMinion();
                return false;
            });
            program.Run(islandgen::HeadlessCommandLine("IslandKinds40", "Saves\\KindsTheft", false).c_str());
            Win32ThawPerformanceCounter();
        }
        std::_Exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not in play; 3: a minion finds no stash or stack; 4: off its work tile";
}

} // namespace
