#pragma once
// TGameAudio: the game's audio policy over the sound library. It opens and
// closes the sound manager with the options' output settings, turns the
// volumes into the three virtual-channel group levels (0 music, 1 effects,
// 2 speech), selects the mixer snapshot of the game phase (a movie may put
// its own in place for a while), blends the reverb of the room the camera
// looks at, places the listener, and owns the music director, the ambient
// soundscape and the voice-overs with their subtitles.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DravexGame/System/MusicDirector.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnSound/Managers/SfxManagerConfig.h"

class TAmbientSoundscape;
class TEntRoom;
class TGridTile;
class TSubtitleTrack;

class TGameAudio {
public:
    static constexpr float kUnsentLevel = -21.0f;

    TGameAudio();
    ~TGameAudio();
    TGameAudio(const TGameAudio&) = delete;
    TGameAudio& operator=(const TGameAudio&) = delete;

    void Open();
    void Update();
    void Close();

    // --- Output options ---
    void SetSoundQuality(int quality);
    void SetSpeakerMode(const std::string& name);
    void SetEnvironmentMode(int mode) { mOutput.mEnvironmentMode = mode; }
    void SetBitDepth(int bits) { mOutput.mBitDepth = bits; }
    void ApplyOutputOptions();
    void SetMusicVolume(float v) { mMusicLevel = VolumeToLevel(v); }
    void SetSpeechVolume(float v) { mSpeechLevel = VolumeToLevel(v); }
    void SetSfxVolume(float v) { mEffectsLevel = VolumeToLevel(v); }
    static float VolumeToLevel(float volume);
    void ApplyGroupLevels();

    // --- Game phases ---
    void SetInGameDefaultMixer();
    void SetLoadingMixer();
    void SetInGameMenuMixer();
    void SetWorldMapMixer();
    void SetCreditsMixer();
    void SetShutdownMixer();
    void StopMusic();
    void SetMixerOverride(uint32_t snapshot);
    void RestoreMixerSnapshot(uint32_t snapshot);

    void PlayMusicSting(uint32_t sectionID);

    // --- Ambience ---
    void ResetAmbientSounds();
    void PlaceCoastEmitters();
    void AddTreeEmitter(const TVector3* position, uint32_t descriptionID, float footprint, float height);

    // --- Reverb and listener ---
    void UpdateReverb();
    void UpdateListener(const TVector3& position, const TVector3& target, const TVector3& up);
    TEntRoom* GetRoomAt(const TVector3& position) const;

    // --- Voice-over ---
    uint32_t PlaySpeech(uint32_t category, uint32_t sound);
    void FadeOutSpeech();
    bool IsSpeechPlaying() const;
    void ReloadVoiceoverSubtitles();
    // Rebuilds the subtitle table from the lines of the subtitle file.
    void BuildSubtitleTable(const std::vector<std::string>& lines);

    // --- State ---
    const TSfxManagerOutputConfiguration& GetOutputConfiguration() const { return mOutput; }
    TMusicDirector& GetMusicDirector() { return mMusic; }
    TAmbientSoundscape* GetSoundscape() const { return mSoundscape.get(); }
    bool IsOverrideActive() const { return mOverrideActive; }
    bool IsInGameDefaultPending() const { return mInGameDefaultPending; }
    bool IsRoomMixerOn() const { return mRoomMixer; }
    const TSubtitleTrack* GetCurrentTrack() const { return mCurrentTrack; }
    size_t GetSubtitleTrackCount() const { return mSubtitles.size(); }
    uint32_t GetSpeechTag() const { return mSpeechTag; }

    // Reverb size from a room's tile count, 0 to 1.
    static float ReverbSize(int tiles);
    // Occupancy from the characters counted over its tiles, its solid tiles
    // and its tile count, at most 0.95.
    static float RoomOccupancy(int characters, int solidTiles, int tiles);

private:
    struct TSubtitleEntry {
        uint32_t mKey;
        std::unique_ptr<TSubtitleTrack> mTrack;
    };

    void SelectMixer(const char* name);
    void ClearSubtitleTable();

    std::vector<const void*> mCharacterWorkList;
    TMusicDirector mMusic;
    std::unique_ptr<TAmbientSoundscape> mSoundscape;
    uint32_t mSpeechTag = 0;
    TSubtitleTrack* mCurrentTrack = nullptr;
    bool mRoomMixer = false;
    float mMusicLevel = 1.0f, mLastMusicLevel = kUnsentLevel;
    float mSpeechLevel = 0.0f, mLastSpeechLevel = kUnsentLevel;
    float mEffectsLevel = 0.0f, mLastEffectsLevel = kUnsentLevel;
    uint32_t mSavedSnapshot = 0;
    uint32_t mReportedMixer = 0; // the last mixer the run's report named
    bool mOverrideActive = false;
    bool mInGameDefaultPending = false;
    TSfxManagerOutputConfiguration mOutput;
    std::vector<TSubtitleEntry> mSubtitles;
};

TGameAudio& GetGameAudio();

// Whether the view looks at outdoor tiles (also when off the grid).
bool IsViewOutdoors();
// The camera's height when it looks at water or beach, else the largest float.
float GetCameraHeightOverWater();
// Whether a position's tile lies inside the world grid.
bool IsInsideWorldGrid(const TVector3& position);
// Whether the tile's building block is a beach; and whether it is a beach
// or a tile of the ocean's tile set ("ocean.pat").
bool IsBeachTile(const TGridTile* tile);
bool IsBeachOrOceanTile(const TGridTile* tile);
