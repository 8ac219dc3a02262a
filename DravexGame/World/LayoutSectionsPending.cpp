#include "DravexGame/World/LayoutSectionsPending.h"

#include "DravexGame/System/DifficultySettings.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/Entities/GameSession.h"
#include "TarnBase/Files/AsciiFilter.h"

// The records of the subsystems not built yet are empty: nothing after the
// keyword line is theirs, so their readers consume nothing.
void SaveIslandTransferData(TAsciiOutFilter&) {}
void LoadIslandTransferData(TAsciiInFilter&) {}
bool IsIslandTransferPending() { return false; }
void SaveGuiState(TAsciiOutFilter&) {}
void LoadGuiState(TAsciiInFilter&) {}

TDifficultySettings& GetSessionDifficulty() { return GetGameSession()->GetDifficultySettings(); }

void PlaceCoastEmitters() { GetGameAudio().PlaceCoastEmitters(); }

void ResetLayoutSectionsPending() {}
