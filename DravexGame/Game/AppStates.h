#pragma once
// The application states: records of three functions (enter, exit, frame)
// that the application's tick runs. ID 0 selects the intro movies, 1 to 3
// the game state, 4 the null state (which does nothing). The bookkeeping
// (current and requested ID, the pending flag, the current record) lives in
// the game configuration.
//
// The intro-movie state plays the movies of the intro list and then shows
// the "Copyright" backdrop for CopyrightScreenDuration seconds before the
// game state takes over. Headless there is no movie player, so no movie is
// ever started and the state goes on to the game state as soon as it is
// entered, as it does with an empty list.
#include "Platform/Win32/Win32Types.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/StringInt.h"

struct TAppState {
    void (*Enter)();
    void (*Exit)();
    void (*Frame)();
};

extern TAppState IntroMoviesState;
extern TAppState GameState;
extern TAppState NullState;

// The record of a state ID; null for an ID outside 0 to 4.
TAppState* GetAppStateForID(int id);

// Leaves the current state (when there is one), makes the given one current
// with the configuration's requested ID as the current ID, and enters it.
void SetApplicationState(TAppState* state);

// The movie descriptions to play, in order; filled at start-up.
TLibVector<TStringInt<TDynamicStringAllocationStrategy>>& GetIntroMovieList();

// Counts the game state's first frames: -1 at start, 3 when the game state
// is entered, down to -1 over its next four frames.
int GetGameStateFrameCounter();

// The clock of the copyright wait. Tests give their own.
typedef DWORD (*TTickCountFunction)();
typedef void (*TSleepFunction)(DWORD milliseconds);
void SetCopyrightClock(TTickCountFunction tickCount, TSleepFunction sleep);
