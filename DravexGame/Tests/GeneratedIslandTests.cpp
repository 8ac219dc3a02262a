// The generated large island (tools/IslandGen) on a copy of the sample data:
// the game loads and re-saves it, then plays it on a fixed step and saves it
// again; a second run with the same seed does the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "DravexGame/Tests/SampleDataTestSupport.h"
#include "TestSupport/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The squares of a level's grid that are not sea, row by row.
std::vector<std::vector<bool>> GroundOf(const std::string& text) {
    std::vector<std::vector<bool>> ground;
    std::istringstream in(text.substr(text.find("GridDimensions=")));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && line.find(',') != std::string::npos) {
        ground.emplace_back();
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) ground.back().push_back(cell != "21503A");
    }
    return ground;
}

// The squares a walk over ground (no sea) reaches from the square, eight
// ways, as a count.
int WalkFrom(std::vector<std::vector<bool>> ground, int x, int y) {
    std::vector<std::pair<int, int>> open{{x, y}};
    int reached = 0;
    while (!open.empty()) {
        auto [at, row] = open.back();
        open.pop_back();
        if (row < 0 || at < 0 || row >= int(ground.size()) || at >= int(ground[size_t(row)].size()) ||
            !ground[size_t(row)][size_t(at)])
            continue;
        ground[size_t(row)][size_t(at)] = false;
        ++reached;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) open.push_back({at + dx, row + dy});
    }
    return reached;
}

TEST(GeneratedIsland, GeneratesLoadsAndPlaysTwice) {
    const char* source = std::getenv("DRAVEX_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
    fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/IslandGen/IslandGen";
    if (!fs::exists(tool)) GTEST_SKIP() << "the island generator is not built beside the tests";
    TScratchDir dir;
    const fs::path data = sampledata::CopySampleData(source, dir.Path());
    fs::path level = data / "dynamicresources/Layouts/Island50.lay";
    fs::path played = data / "dynamicresources/Layouts/Saves/Island50Played.lay";

    std::string runs[2][2];
    for (auto& run : runs) {
        std::string command =
            "timeout 280 '" + tool.string() + "' '" + data.string() + "' 50 7 --play 100 >/dev/null 2>&1";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << command;
        run[0] = ReadBytes(level);
        run[1] = ReadBytes(played);
    }
    // Both runs hold the clock from start-up on, so they are the same game:
    // the generated levels and the saves after play are equal byte for
    // byte, but for the save's first line (the wall-clock time it was taken).
    for (const auto& run : runs) EXPECT_FALSE(run[0].empty()) << "the generated level";
    for (const auto& run : runs) EXPECT_NE(run[1].find("MinionOrders\n"), std::string::npos) << "a save after play";
    EXPECT_TRUE(runs[0][0] == runs[1][0]) << "the generated level differs between two runs";
    auto afterFirstLine = [](const std::string& text) { return text.substr(text.find('\n') + 1); };
    EXPECT_TRUE(afterFirstLine(runs[0][1]) == afterFirstLine(runs[1][1])) << "the saves after play differ";
    const std::string& text = runs[0][0];
    EXPECT_EQ(text.rfind("// A generated island: 50 characters, seed 7.\n", 0), 0u);
    for (const char* kind : {"EntityDescriptionID=1\n", "EntityDescriptionID=150\n", "EntityDescriptionID=14400\n",
                             "EntityDescriptionID=1011\n", "EntityDescriptionID=13021\n", "EntityDescriptionID=17101\n",
                             "EntityActionType=1\n", "GridDimensions=128,128\n"})
        EXPECT_NE(text.find(kind), std::string::npos) << kind;
    // The whole grid is the draft's sea, beach and grass: a row cut short
    // would leave the rest of it rock, and the rooms and characters there
    // walled in.
    EXPECT_EQ(text.find("20000A"), std::string::npos);
}

// The island of every kind: each further room, object, trap and sensor kind
// the generator places comes back in the level the game wrote, so none was
// left out on load (a trap description without a known kind would be), the
// sensors' and traps' links with them, and the island plays.
TEST(GeneratedIsland, IslandOfEveryKindKeepsEachKind) {
    const char* source = std::getenv("DRAVEX_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
    fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/IslandGen/IslandGen";
    if (!fs::exists(tool)) GTEST_SKIP() << "the island generator is not built beside the tests";
    TScratchDir dir;
    const fs::path data = sampledata::CopySampleData(source, dir.Path());
    std::string command =
        "timeout 280 '" + tool.string() + "' '" + data.string() + "' 40 1 --kinds --play 60 >/dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << command;
    const std::string text = ReadBytes(data / "dynamicresources/Layouts/IslandKinds40.lay");
    const std::string played = ReadBytes(data / "dynamicresources/Layouts/Saves/IslandKinds40Played.lay");
    EXPECT_NE(played.find("MinionOrders\n"), std::string::npos);
    const int kinds[] = {1013,  2101,  13005, 13031, 13045, 13091, 14252, 14680, 14700, 17102, 17110, 17111, 17112,
                         17113, 17114, 17115, 17116, 17117, 17118, 17119, 67100, 74001, 1500,  710,   1501,  1502,
                         720,   1550,  14110, 14634, 14635, 13132, 10005, 10032, 151,   14401, 712,   152,   153,
                         154,   155,   156,   157,   158,   159,   160,   13140, 13141, 13002};
    for (int kind : kinds) {
        const std::string line = "EntityDescriptionID=" + std::to_string(kind) + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // The ways agents come ashore beside the boat: a helipad, a port and a
    // grappling point.
    for (int kind : {14504, 14506, 14507}) {
        const std::string line = "EntityDescriptionID=" + std::to_string(kind) + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    size_t links = 0;
    for (size_t at = text.find("LinkedTo="); at != std::string::npos; at = text.find("LinkedTo=", at + 1)) ++links;
    EXPECT_GE(links, 6u) << "the pads and beams linked to traps and the traps linked on";
    // The harbour's two depots, each with its boat landing, so that a depot a
    // mission gathers at can be sold, and the depots of the helipad and the
    // port, whose transports go by the depot's doors and stairs.
    size_t landings = 0;
    for (size_t at = text.find("\nSpawnID="); at != std::string::npos; at = text.find("\nSpawnID=", at + 1)) ++landings;
    EXPECT_GE(landings, 4u) << "depots linked to their spawn points";
    // The story the level carries, as the game wrote it back: both cells
    // hold a prisoner, the harbour watch owns the thieves, the cave waits
    // for its gantry; and once in play the first prisoner's torture is
    // under way.
    size_t prisoners = 0;
    for (size_t at = text.find("\nPrisoner="); at != std::string::npos; at = text.find("\nPrisoner=", at + 1))
        ++prisoners;
    EXPECT_EQ(prisoners, 2u);
    EXPECT_NE(text.find("HyperTimer=0.000000\nAgentGroup="), std::string::npos);
    // The raiders' two members each carry the rifle their record names, and
    // no second one: one more, made as the level was read, would have taken
    // the ID of a record still to come and the level would not have loaded.
    size_t rifles = 0;
    for (size_t at = text.find("\nIsCurrentWeapon\n"); at != std::string::npos;
         at = text.find("\nIsCurrentWeapon\n", at + 1))
        ++rifles;
    EXPECT_EQ(rifles, 2u) << "the raiders' rifles";
    EXPECT_NE(text.find("OrderedCaveStructure\nRequiredResourceEntityDescriptionID=17610\n"), std::string::npos);
    // The crate chute keeps its count and its first crate's time as the
    // draft gave them; two agencies may send their super agents (whose
    // hunts work abroad while they may).
    EXPECT_NE(text.find("TimeUntilNextEntityCreated=4\nEntitiesLeft=3\n"), std::string::npos);
    size_t unlocked = 0;
    for (size_t at = text.find("SuperAgentLocked=false"); at != std::string::npos;
         at = text.find("SuperAgentLocked=false", at + 1))
        ++unlocked;
    EXPECT_EQ(unlocked, 2u);
    // Once in play the chute has dropped its first crate beside the level's
    // own, and each of those agencies' hunts is on the world map.
    auto count = [](const std::string& in, const std::string& what) {
        size_t n = 0;
        for (size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_NE(played.find("EntitiesLeft=2\n"), std::string::npos) << "the chute's first crate";
    EXPECT_EQ(count(played, "EntityDescriptionID=10005\n"), count(text, "EntityDescriptionID=10005\n") + 1);
    EXPECT_EQ(count(played, "EntityDescriptionID=66001\n"), 2u) << "the super agents' hunts";
    EXPECT_NE(played.find("MinionOrderType=18\n"), std::string::npos) << "the torture order";
    // Each ability of the henchman's table but the obsolete ones is some
    // henchman's, from his description, and trained: the perfumer's poison
    // cloud is the one that leaves an area effect behind.
    const char* const abilities[] = {"Super Head Shot",
                                     "Roar",
                                     "Gather Retinue",
                                     "Grenade Jig",
                                     "Monkey Pound",
                                     "Electro Shock Treatment",
                                     "Mine Field",
                                     "Wind Walk",
                                     "Voodoo Puppetry",
                                     "Eviscerate",
                                     "Ghetto Posse",
                                     "Voodoo Mind Fog",
                                     "Psychic Terror",
                                     "Smooth Operator",
                                     "Telepathic Mind Control",
                                     "Willpower Drain",
                                     "Facade of Normality",
                                     "Poison Pour Homme",
                                     "Hallucinogenic Powder",
                                     "Motherly Love",
                                     "Terror Tactics",
                                     "ManTraps",
                                     "Pendragon"};
    for (const char* ability : abilities) {
        const std::string line = std::string("SpecialAbility=") + ability + "\nTrainingComplete=true\n";
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // The crawl space: two hatches as the game wrote them back, one of them
    // on ground of more than three squares that no walk from the other
    // reaches (the islet in its pond).
    std::vector<std::pair<int, int>> hatches;
    for (size_t at = text.find("EntityDescriptionID=2101\n"); at != std::string::npos;
         at = text.find("EntityDescriptionID=2101\n", at + 1)) {
        const size_t position = text.find("Position=", at) + 9;
        hatches.push_back(
            {int(std::stof(text.substr(position))) / 2, int(std::stof(text.substr(text.find(',', position) + 1))) / 2});
    }
    ASSERT_EQ(hatches.size(), 2u) << "the laboratory's hatch and the islet's";
    const std::vector<std::vector<bool>> ground = GroundOf(text);
    const int first = WalkFrom(ground, hatches[0].first, hatches[0].second);
    const int second = WalkFrom(ground, hatches[1].first, hatches[1].second);
    EXPECT_GT(std::min(first, second), 3);
    EXPECT_LT(std::min(first, second), 17) << "the islet's four by four squares stand apart";
}

} // namespace
