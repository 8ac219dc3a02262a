#include "DravexGame/World/LayoutSectionsPending.h"

#include "DravexGame/System/DifficultySettings.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/Entities/GameSession.h"
#include "TarnBase/Files/AsciiFilter.h"

namespace {

struct TPendingState {
    bool mRaining = false;
};

TPendingState& State() {
    static TPendingState state;
    return state;
}

} // namespace

// The records of the subsystems not built yet are empty: nothing after the
// keyword line is theirs, so their readers consume nothing.
void SaveIslandTransferData(TAsciiOutFilter&) {}
void LoadIslandTransferData(TAsciiInFilter&) {}
bool IsIslandTransferPending() { return false; }
void SaveGuiState(TAsciiOutFilter&) {}
void LoadGuiState(TAsciiInFilter&) {}

void SetWeatherRaining(bool raining) { State().mRaining = raining; }
bool IsWeatherRaining() { return State().mRaining; }

TDifficultySettings& GetSessionDifficulty() { return GetGameSession()->GetDifficultySettings(); }

void PlaceCoastEmitters() { GetGameAudio().PlaceCoastEmitters(); }

void ResetLayoutSectionsPending() { State() = TPendingState(); }
