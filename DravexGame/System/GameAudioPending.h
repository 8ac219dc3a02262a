#pragma once
// What the game's audio needs of systems that are not linked in yet: the
// in-game GUI controller's camera, rooms and their descriptions, the
// characters in a tile's bucket, the subtitle control, the day and night
// clock, the weather, text descriptions of entity descriptions, the sound
// library's reverb blend and speaker array, and the real-time timer's rate.
// Until their systems exist each answers as a game without them would (no
// camera, no rooms, daytime, dry weather); tests script the answers.
#include <cstdint>
#include <string>
#include <vector>

#include "TarnBase/Maths/Vector.h"

// The game camera as the audio sees it.
struct TAudioCamera {
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    TVector3 mViewDirection{0.0f, 0.0f, -1.0f};
    TVector3 mCursorRay{0.0f, 0.0f, -1.0f}; // the ray through the cursor
    bool mFollowing = false;
    int mFollowMode = 0;
    TVector3 mFollowedPosition{0.0f, 0.0f, 0.0f};
};

// A room as its reverb needs it: the reverbs and mixer of its description
// and the indexes of its tiles.
struct TAudioRoom {
    uint32_t mReverbMin = 0;
    uint32_t mReverbMax = 0;
    uint32_t mMixer = 0;
    std::vector<int> mTiles;
};

namespace AudioPending {

// Scripted answers; tests fill them, Reset restores the empty game.
struct TState {
    bool mHasCamera = false;
    TAudioCamera mCamera;
    bool mSolidTopView = false;
    std::vector<TAudioRoom> mRooms;
    std::vector<int> mTileRoom;       // room index per tile, -1 none (empty: no rooms)
    std::vector<int> mTileCharacters; // characters in each tile's bucket
    std::vector<int> mBeachTiles;     // tile indexes whose building block is a beach
    std::vector<int> mOceanTiles;     // tile indexes whose pattern set is the ocean's
    bool mDaytime = true;
    bool mRaining = false;
    std::vector<std::pair<uint32_t, std::string>> mDescriptionTexts;
    uint32_t mShownSubtitle = 0; // the last ShowSubtitle asked for
    int mShowSubtitleCalls = 0;
    float mPlaybackRate = 1.0f;
    int mSpeakerCount = 2;
};
TState& GetState();
void Reset();

bool GetCamera(TAudioCamera& camera);
bool IsSolidTopView();
const TAudioRoom* GetRoomOfTile(int tileIndex);
int CountCharactersAt(int tileIndex);
bool IsBeachTile(int tileIndex);
bool IsBeachOrOceanTile(int tileIndex);
void ShowSubtitle(uint32_t stringID);
bool IsDaytime();
bool IsRaining();
// The text description of an entity description; false when there is none.
bool GetDescriptionText(uint32_t descriptionID, std::string& text);
float GetPlaybackRate();
int GetSpeakerCount();
void SetReverb3Way(uint32_t a, uint32_t b, uint32_t c, float t1, float t2);
void SetReverbInputDampingModifier(float x);
void SetReverbFDNDampingModifier(float x);

} // namespace AudioPending
