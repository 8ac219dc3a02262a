#pragma once
// The application states: records of three functions (enter, exit, frame)
// that the application's tick runs. ID 0 selects the intro movies, 1 to 3
// the game state, 4 the null state (which does nothing). The bookkeeping
// (current and requested ID, the pending flag, the current record) lives in
// the game configuration.
//
// The intro-movie state plays the movies of the intro list one after the
// other (a key or button skips one) and then shows the "Copyright" backdrop
// for CopyrightScreenDuration seconds, pumping window messages while it
// waits, before the game state takes over. With no list, or with cut scenes
// switched off (CutScenes_Enable), it goes on to the game state at once.
// The game state runs the task framework once a frame.
#include "Platform/Win32/windows.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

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
TLibVector<TString>& GetIntroMovieList();

// Counts the game state's first frames: -1 at start, 3 when the game state
// is entered, down to -1 over its next four frames.
int GetGameStateFrameCounter();

// The clock of the copyright wait. Tests give their own.
typedef DWORD (*TTickCountFunction)();
typedef void (*TSleepFunction)(DWORD milliseconds);
void SetCopyrightClock(TTickCountFunction tickCount, TSleepFunction sleep);
// Sleeps on that clock (start-up lingers on the loading screen with it).
void SleepForStartup(DWORD milliseconds);

class TBinkDecoder;
// The intro movies' decoder while the intro state plays; else null.
TBinkDecoder* GetIntroDecoder();
