#pragma once
// What the game's audio still needs of a system that is not linked in yet:
// the subtitle control of the in-game GUI. Until it exists no subtitle is
// shown; tests see what was asked.
#include <cstdint>

namespace AudioPending {

// Scripted answers; tests fill them, Reset restores the empty game.
struct TState {
    uint32_t mShownSubtitle = 0; // the last ShowSubtitle asked for
    int mShowSubtitleCalls = 0;
};
TState& GetState();
void Reset();

void ShowSubtitle(uint32_t stringID);

} // namespace AudioPending
