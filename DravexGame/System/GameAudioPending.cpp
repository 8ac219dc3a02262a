#include "DravexGame/System/GameAudioPending.h"

#include "DravexGame/Visuals/Core/GameClock.h"
namespace AudioPending {

namespace {
TState g_State;
}

TState& GetState() { return g_State; }
void Reset() { g_State = TState(); }

bool GetCamera(TAudioCamera& camera) {
    if (!g_State.mHasCamera) return false;
    camera = g_State.mCamera;
    return true;
}

bool IsSolidTopView() { return g_State.mSolidTopView; }

const TAudioRoom* GetRoomOfTile(int tileIndex) {
    if (tileIndex < 0 || size_t(tileIndex) >= g_State.mTileRoom.size()) return nullptr;
    int room = g_State.mTileRoom[size_t(tileIndex)];
    return room >= 0 && size_t(room) < g_State.mRooms.size() ? &g_State.mRooms[size_t(room)] : nullptr;
}

int CountCharactersAt(int tileIndex) {
    if (tileIndex < 0 || size_t(tileIndex) >= g_State.mTileCharacters.size()) return 0;
    return g_State.mTileCharacters[size_t(tileIndex)];
}

namespace {
bool Holds(const std::vector<int>& tiles, int tileIndex) {
    for (int index : tiles)
        if (index == tileIndex) return true;
    return false;
}
} // namespace

bool IsBeachTile(int tileIndex) { return Holds(g_State.mBeachTiles, tileIndex); }
bool IsBeachOrOceanTile(int tileIndex) { return IsBeachTile(tileIndex) || Holds(g_State.mOceanTiles, tileIndex); }

void ShowSubtitle(uint32_t stringID) {
    g_State.mShownSubtitle = stringID;
    ++g_State.mShowSubtitleCalls;
}
bool IsDaytime() { return GetGameClock().IsDay(); }
bool IsRaining() { return g_State.mRaining; }

bool GetDescriptionText(uint32_t descriptionID, std::string& text) {
    for (const auto& entry : g_State.mDescriptionTexts)
        if (entry.first == descriptionID) {
            text = entry.second;
            return true;
        }
    return false;
}

float GetPlaybackRate() { return g_State.mPlaybackRate; }
int GetSpeakerCount() { return g_State.mSpeakerCount; }
void SetReverb3Way(uint32_t, uint32_t, uint32_t, float, float) {}
void SetReverbInputDampingModifier(float) {}
void SetReverbFDNDampingModifier(float) {}

} // namespace AudioPending
