#pragma once
// What the game's audio still needs of systems that are not linked in yet:
// the subtitle control of the in-game GUI and the game clock's day and
// night. Until they exist each answers as a game without them would
// (daytime, no subtitle shown); tests script the answers.
#include <cstdint>

namespace AudioPending {

// Scripted answers; tests fill them, Reset restores the empty game.
struct TState {
    bool mDaytime = true;
    uint32_t mShownSubtitle = 0; // the last ShowSubtitle asked for
    int mShowSubtitleCalls = 0;
};
TState& GetState();
void Reset();

void ShowSubtitle(uint32_t stringID);
bool IsDaytime();

} // namespace AudioPending
