#include "DravexGame/World/LayoutSectionsPending.h"

#include "DravexGame/System/DifficultySettings.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/Entities/GameSession.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <cstring>

namespace {

struct TPendingState {
    float mLighting[2][8] = {{1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}};
    bool mRaining = false;
};

TPendingState& State() {
    static TPendingState state;
    return state;
}

} // namespace

void GetLightingValues(bool night, float values[8]) {
    std::memcpy(values, State().mLighting[night ? 1 : 0], 8 * sizeof(float));
}

void SetLightingValues(bool night, const float values[8]) {
    std::memcpy(State().mLighting[night ? 1 : 0], values, 8 * sizeof(float));
}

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
