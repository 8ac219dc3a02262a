#pragma once
// The game in play for the fuzz targets that play what they load: on top of
// TGameScope (the sample copy, the descriptions, the session), what a level
// in play has in the game (the agents' data, the action-tree data, the
// effects on the game's task list, a minion order manager for each level)
// and the game's frame: the clock, the grid, the session, the scripts, the
// entities, the planning queue, the game tasks (the minion orders' ticks and
// the effects among them) and the effect materials.
#include "fuzz/Game/GameFuzzSupport.h"

class TTaskList;

namespace fuzz::game {

class TPlayedGame {
public:
    explicit TPlayedGame(TStartup startup);
    ~TPlayedGame();
    TPlayedGame(const TPlayedGame&) = delete;
    TPlayedGame& operator=(const TPlayedGame&) = delete;

    // Takes down the level in play and loads a layout by name under the
    // layouts folder, with a new order manager and new effects, as the
    // game's level load does; the TError code.
    int Load(const char* name);
    int Save(const char* name);
    // Frames of play, each kFrameSeconds of game time.
    void Play(int frames);

    static constexpr double kFrameSeconds = 0.1;

private:
    void TearDownLevel();

    TGameScope mScope;
    TTaskList* mTasks = nullptr;
};

// The round every played target makes: the layout loaded and played, saved,
// the save loaded and played again, and saved and loaded once more. A layout
// the game refuses is fine; a save the game wrote and then refuses aborts
// (with the reason on standard error), as a sanitizer report, a crash or a
// hang (the fuzzer's time-out) ends the run.
void PlayAndReload(const char* name, int framesEachRound, TStartup startup);

} // namespace fuzz::game
