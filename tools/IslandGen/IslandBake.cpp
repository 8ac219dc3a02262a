// The draft through the game: loaded as the start level of an in-process
// run, saved by the level writer the moment it is in play.
#include "tools/IslandGen/IslandGen.h"

#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Game/LevelLoading.h"
#include "DravexGame/Game/Program.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Win32/windows.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

namespace islandgen {

namespace {

namespace fs = std::filesystem;

// The seed of the effects' random generator in a held run.
constexpr uint32_t kEffectsSeed = 5489u;

// A level that has not come into play after this many frames has failed.
constexpr int kMostLoadingFrames = 5000;
// The fixed step the frozen clock is moved on by after each frame.
constexpr LONGLONG kStepTicks = 1000000000LL / 30;
// Where the held game timers start: one second of game time.
constexpr int64_t kHeldStartMicroseconds = 1000000;

} // namespace

void StepHeldClock(int frame) {
    // The routes planned a frame follow the processor clock start-up
    // measured, and each level's set-up applies that measure again: on a
    // machine whose clock is near the measure's bound a busy moment reads
    // it either side. They are held at one after every frame, so the load's
    // set-up, some frames on, cannot raise them before any route is planned.
    SetPlansPerFrame(1);
    if (frame > 0) {
        Win32AdvancePerformanceCounter(kStepTicks);
        return;
    }
    // The run is this frame observer's: the sample script the configuration
    // names would click, type and hold the counter too.
    if (TGameInput* input = GetGameInput(); input && input->mInput) input->mInput->ClearScript();
    // Start-up measured the processor against the real counter, so it is
    // held only from here on.
    Win32FreezePerformanceCounter();
    for (TGameTimer* timer : {&GetGameTimer(), &GetRealTimeTimer()}) {
        timer->SetTime(TTime(kHeldStartMicroseconds));
        timer->ResetFrame();
    }
}

void HoldEffectsSeed() {
    SetEffectsRandomSeedHook([]() { return kEffectsSeed; });
}

// The generated levels and their saves live under Layouts itself, not in
// the player's save folder of the sample.
std::string HeadlessCommandLine(const std::string& startLevel, const std::string& saveName, bool flushLog) {
    return "--cfg LevelSetup StartLevel " + startLevel + " --cfg WorldSaving RunSaveName " + saveName +
           " --cfg \"Game Data\" UserLayoutPath ..\\DynamicResources\\Layouts\\" +
           " --cfg Debug FramesToRun 0 --cfg Debug YieldEachFrame false --cfg Debug DebugFlushLog " +
           (flushLog ? "true" : "false") + " --cfg State StartupState 1";
}

bool BakeIsland(const std::string& dataDir, const std::string& draftName, const std::string& outName,
                const std::string& header, std::string& error) {
    fs::path layouts = fs::path(dataDir) / "dynamicresources" / "Layouts";
    fs::path out = layouts / (outName + ".lay");
    fs::remove(out);
    bool saved = false;
    int frames = 0;
    {
        TInFolder folder(fs::path(dataDir) / "bin");
        setenv("DRAVEX_MUTEX_DIR", dataDir.c_str(), 1);
        HoldEffectsSeed();
        TDravexProgram program;
        program.SetFrameObserver([&](int frame, double) {
            frames = frame;
            StepHeldClock(frame);
            if (!IsLevelInPlay()) return frame < kMostLoadingFrames && !*GetLevelLoadFailure();
            TError result;
            saved = bool(GetWorldGrid().SaveLayout(result, outName.c_str()));
            return false;
        });
        // Henchmen made with all their abilities trained: the random player
        // of the play checks uses each of them.
        program.Run((HeadlessCommandLine(draftName, "Saves\\" + draftName, false) +
                     " --cfg Debug SetDebugFlags DF_FullyTrainedHenchmen")
                        .c_str());
        Win32ThawPerformanceCounter();
        fs::remove(layouts / "Saves" / (draftName + ".lay"));
    }
    if (!saved) {
        error = *GetLevelLoadFailure() ? std::string("the level ") + GetLevelLoadFailure()
                                       : "the level was not saved after " + std::to_string(frames) + " frames";
        return false;
    }
    // The writer's first line is the wall-clock time of the save: the
    // generated file states what it is instead, so one seed gives one file.
    std::ifstream in(out, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    size_t firstLine = text.find('\n');
    text = "// " + header + (firstLine == std::string::npos ? "\n" : text.substr(firstLine));
    std::ofstream(out, std::ios::binary | std::ios::trunc) << text;
    return true;
}

bool PlayIsland(const std::string& dataDir, const std::string& levelName, int frames, const std::string& saveName,
                std::string& error) {
    return PlayIslandSaving(dataDir, levelName, {{frames, saveName}}, error);
}

bool PlayIslandSaving(const std::string& dataDir, const std::string& levelName,
                      const std::vector<std::pair<int, std::string>>& saves, std::string& error) {
    size_t saved = 0;
    int played = 0;
    {
        TInFolder folder(fs::path(dataDir) / "bin");
        setenv("DRAVEX_MUTEX_DIR", dataDir.c_str(), 1);
        HoldEffectsSeed();
        TDravexProgram program;
        program.SetFrameObserver([&](int frame, double) {
            StepHeldClock(frame);
            if (!IsLevelInPlay()) return frame < kMostLoadingFrames && !*GetLevelLoadFailure();
            ++played;
            while (saved < saves.size() && played >= saves[saved].first) {
                TError result;
                if (!GetWorldGrid().SaveLayout(result, saves[saved].second.c_str())) return false;
                ++saved;
            }
            return saved < saves.size();
        });
        program.Run(HeadlessCommandLine(levelName, "Saves\\" + levelName, false).c_str());
        Win32ThawPerformanceCounter();
    }
    if (saved < saves.size())
        error = *GetLevelLoadFailure() ? std::string("the level ") + GetLevelLoadFailure()
                                       : "the level was not saved after " + std::to_string(played) + " frames in play";
    return saved == saves.size();
}

} // namespace islandgen
