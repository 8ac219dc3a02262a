#pragma once
// The generated large island: a 128 x 128 tile base whose contents grow with
// a number of characters, for measuring the game at the size a player
// builds. DraftIsland writes the level text from a seed alone (the same
// seed and count give the same text); BakeIsland loads that draft in the
// game and saves it again through the game's own level writer, so the file
// a benchmark plays is one the game wrote.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace islandgen {

constexpr int kIslandTiles = 128;

// While it lives the working directory is the given folder (a run of the
// game works in its data tree's bin/ folder); the old one comes back after.
class TInFolder {
public:
    explicit TInFolder(const std::filesystem::path& folder) : mOld(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~TInFolder() { std::filesystem::current_path(mOld); }
    TInFolder(const TInFolder&) = delete;
    TInFolder& operator=(const TInFolder&) = delete;

private:
    std::filesystem::path mOld;
};

// What a draft holds, counted as it is written.
struct TIslandCounts {
    int mCharacters = 0; // minions, henchmen, the avatar and agents
    int mMinions = 0;
    int mAgents = 0;
    int mAgentGroups = 0;
    int mRooms = 0;
    int mObjects = 0; // furniture, security, traps, sensors and items
};

// The level text of an island with about `characters` characters (at least
// 10). Counts are returned through `counts` when it is given. An island of
// every kind carries, beside the rooms every island has, one of each room,
// object, trap and sensor kind of the data set and each agent group kind,
// with prisoners, tourists and thieves, a torture, a theft and a rocket-cave
// structure to come (the play checks' island; the benchmarks measure the
// plain one).
std::string DraftIsland(int characters, uint32_t seed, TIslandCounts* counts = nullptr, bool everyKind = false);

// Runs the game in this process on the data tree `dataDir` (its bin/,
// Resource/ and dynamicresources/ folders): loads the level file
// `dynamicresources/Layouts/<draftName>.lay`, and as soon as it is in play
// saves it through the game's writer as `<outName>.lay` in the same folder,
// with its first line (the writer's wall-clock stamp) replaced by `header`.
// False, with the reason, when the game did not start, the level did not
// load or the save failed.
bool BakeIsland(const std::string& dataDir, const std::string& draftName, const std::string& outName,
                const std::string& header, std::string& error);

// Plays the level `levelName` of the data tree for `frames` frames once it
// is in play, on the fixed step BakeIsland uses, and saves it as
// `<saveName>.lay` under the layouts folder. False, with the reason, when it
// did not come into play or the save failed.
bool PlayIsland(const std::string& dataDir, const std::string& levelName, int frames, const std::string& saveName,
                std::string& error);
// The same, saving once after each of the frame counts (ascending), each
// under its own name.
bool PlayIslandSaving(const std::string& dataDir, const std::string& levelName,
                      const std::vector<std::pair<int, std::string>>& saves, std::string& error);

// Holds the game's clock for a frame observer: at frame 0 (start-up done,
// no tick yet) the counter is frozen and both game timers start from one
// fixed time, and after each tick it moves on by one fixed step, so a run
// does not depend on how long start-up took. Thaw it after the run.
void StepHeldClock(int frame);

// Fixes the seed the effects' random generator takes when the game starts
// up (the tick count otherwise). Its draws decide when a storm's lightning
// strikes, and each thunder draws from the game's own generator, so on an
// island where it rains the run would otherwise play differently from one
// process to the next. Call before each run of the game; it holds for the
// process.
void HoldEffectsSeed();

// The configuration overrides that run the game headless from the data
// tree's bin/ folder on the given start level, saving as `saveName` at the
// end: no frame limit, no per-frame sleep, the intro skipped, and the debug
// log flushed after every line or not.
std::string HeadlessCommandLine(const std::string& startLevel, const std::string& saveName, bool flushLog);

} // namespace islandgen
