#pragma once
// The configuration of the sound-effect manager: the output configuration
// the game hands over, and the settings of the "Audio" sections of
// "audio.cfg". Every setting starts at zero and takes its key's default only
// when an "Audio" section is read, so a missing file leaves them all at zero.
#include <cstdint>

#include "TarnBase/General/Strings/StringInt.h"

class TIniFile;

struct TSfxManagerOutputConfiguration {

    bool mOutputEnabled = true; // false: the engine writes to the null device
    TString mSpeakerMode = "Stereo";
    int mEnvironmentMode = 1; // 1 or 2 give the engine its reverb path
    int mSampleRate = 44100;
    int mBitDepth = 16;
    int mMaxBandOutput = 24;
};

struct TSfxManagerConfig {

    static constexpr int kMinPoolSize = 1024;
    static constexpr int kMaxPoolSize = 16384;
    static constexpr int kMaxRestoresLimit = 32;
    static constexpr float kDetailFloor = 0.125f;

    bool mTouchAllProps = false;
    bool mDumpUsedResources = false;
    bool mVerifyBinaries = false;
    float mMasterVolume = 0.0f;
    bool mDumpStats = false;
    bool mDisableCPUExtensions = false;
    int mPlayPoolSize = 0;
    float mDiscardableLength = 0.0f;
    float mMinimumPlayableLevel = 0.0f;
    float mDetail = 0.0f;
    bool mUsePerceptualLevels = false;
    int mMaxRestores = 0;
    bool mPlaytimeEvictions = false;

    // Library-wide copies that every playing record reads.
    static float DiscardableLength; // seconds
    static bool UsePerceptualLevels;

    // Reads one "Audio" section; values that are not what the key takes are
    // reported against the file and line and read as the parser reads them.
    void ReadSection(TIniFile& file, const char* section);
    // (MinimumPlayableLevel - 0.125) x Detail + 0.125.
    float EffectiveMinimumPlayableLevel() const;
};

// Reports the lines of the "Audio" sections of the text (the file as it is on
// disk) that the reader would drop or misread: no "=", unknown keys, values
// that are not numbers or not "true"/"false".
void CheckAudioSections(const char* fileName, const char* text);
