// IslandGen: writes a generated large island into a data tree.
//
//   IslandGen <data dir> <characters> [seed] [--kinds] [--play <frames>]
//   IslandGen <data dir> --replay <level> <frames>[,<frames>...]
//
// The level goes to <data dir>/dynamicresources/Layouts/Island<characters>.lay,
// (IslandKinds<characters>.lay with --kinds: the island of every kind the
// play checks play), written by the game's own level writer after the game has loaded the draft
// (see IslandGen.h). The same count and seed give the same file. With
// --play the island is then played for that many frames on a fixed step and
// saved as Saves/Island<characters>Played.lay (the game is deterministic:
// the same frames give the same file). --replay plays an existing level of
// the data tree (the sample's Island, or an island generated before) the
// same way and saves it as Saves/<level>Played.lay, to compare the game's
// saves before and after a change; given several ascending frame counts it
// saves after each, as Saves/<level>Played<frames>.lay.
#include "tools/IslandGen/IslandGen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[2]) == "--replay") {
        std::string data = std::filesystem::absolute(argv[1]).string(), error;
        std::string level = argv[3];
        // One count saves as <level>Played; a list of counts saves after each
        // as <level>Played<count>.
        std::vector<std::pair<int, std::string>> saves;
        std::string counts = argv[4];
        bool list = counts.find(',') != std::string::npos;
        for (size_t at = 0; at < counts.size();) {
            size_t end = std::min(counts.find(',', at), counts.size());
            int frames = std::atoi(counts.substr(at, end - at).c_str());
            saves.emplace_back(frames, "Saves\\" + level + "Played" + (list ? std::to_string(frames) : ""));
            at = end + 1;
        }
        if (!islandgen::PlayIslandSaving(data, level, saves, error)) {
            std::fprintf(stderr, "IslandGen: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc < 3 || std::atoi(argv[2]) < 10) {
        std::fprintf(stderr,
                     "usage: IslandGen <data dir> <characters, at least 10> [seed] [--kinds] [--play <frames>]\n");
        return 2;
    }
    std::string data = std::filesystem::absolute(argv[1]).string();
    int characters = std::atoi(argv[2]);
    uint32_t seed = argc > 3 && argv[3][0] != '-' ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 1u;
    int play = 0;
    bool everyKind = false;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--play" && i + 1 < argc) play = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "--kinds") everyKind = true;
    }
    const std::string stem = everyKind ? "IslandKinds" : "Island";
    std::string draft = stem + "Draft" + std::to_string(characters);
    std::string name = stem + std::to_string(characters);
    std::filesystem::path layouts = std::filesystem::path(data) / "dynamicresources" / "Layouts";
    islandgen::TIslandCounts counts;
    std::ofstream(layouts / (draft + ".lay"), std::ios::binary)
        << islandgen::DraftIsland(characters, seed, &counts, everyKind);
    std::string error;
    char header[160];
    std::snprintf(header, sizeof header, "A generated island: %d characters, seed %u.", characters, seed);
    bool baked = islandgen::BakeIsland(data, draft, name, header, error);
    if (!baked) {
        std::fprintf(stderr, "IslandGen: %s (the draft is kept)\n", error.c_str());
        return 1;
    }
    std::filesystem::remove(layouts / (draft + ".lay"));
    std::printf("%s: %d characters (%d minions, %d agents in %d groups), %d rooms, %d objects\n",
                (layouts / (name + ".lay")).c_str(), counts.mCharacters, counts.mMinions, counts.mAgents,
                counts.mAgentGroups, counts.mRooms, counts.mObjects);
    if (play > 0) {
        std::string played = "Saves\\" + name + "Played";
        if (!islandgen::PlayIsland(data, name, play, played, error)) {
            std::fprintf(stderr, "IslandGen: %s\n", error.c_str());
            return 1;
        }
        std::printf("played %d frames: %s\n", play, (layouts / "Saves" / (name + "Played.lay")).c_str());
    }
    return 0;
}
