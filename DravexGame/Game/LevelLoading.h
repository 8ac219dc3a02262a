#pragma once
// The application's side of the level load sequencer: it hands the loading
// screen the game's steps, runs the sequencer once a frame, and saves the
// level in play when a run of the program ends.

// Starts loading a level behind the loading screen.
void StartLevelLoading(const char* levelName);
// Runs the sequencer once this frame (later calls in the same frame do
// nothing) while the loading screen is up.
void UpdateLevelLoading();
// At the end of a run: the level in play is saved under the run's save name.
// False when no level is in play or the save failed (logged either way).
bool SaveLevelInPlay();

// Why the run failed, for its exit status: the last level load that failed
// ("" when none did) and a failed final save.
const char* GetLevelLoadFailure();
void NoteRunSaveFailed(const char* reason);
const char* GetRunSaveFailure();
void ClearRunFailures();
// Exit: the loading screen, the world grid and the tile sets go.
void ReleaseLevelSystems();
