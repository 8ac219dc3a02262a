/*
 * Keeps the latest subtitle ID and a request count in one state, which Reset replaces whole.
 */
#include "DravexGame/System/GameAudioPending.h"

namespace AudioPending {

namespace {
TState g_State;
}

TState& GetState() { return g_State; }
void Reset() { g_State = TState(); }

void ShowSubtitle(uint32_t stringID) {
    g_State.mShownSubtitle = stringID;
    ++g_State.mShowSubtitleCalls;
}

} // namespace AudioPending
