#pragma once
// The least implementation of the level-file sections whose owners are not
// built yet: the island-transfer state, the
// dynamic tasks, the GUI state, the forests' tree caches and
// the coast sounds. Each keeps
// what the file gives it so that a level saves as it was read, and each
// reader consumes exactly its own lines. Replaced by their owners.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TAsciiInFilter;
class TAsciiOutFilter;
class TDifficultySettings;

// Records of other subsystems: each writes its block after its keyword line
// and reads it back after the keyword line was matched.
void SaveIslandTransferData(TAsciiOutFilter& out);
void LoadIslandTransferData(TAsciiInFilter& in);
bool IsIslandTransferPending();
void SaveGuiState(TAsciiOutFilter& out);
void LoadGuiState(TAsciiInFilter& in);

// The session's difficulty.
TDifficultySettings& GetSessionDifficulty();

// After a level is read.
void PlaceCoastEmitters();

// Everything above back to its start (a new level).
void ResetLayoutSectionsPending();
