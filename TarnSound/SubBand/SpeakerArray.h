#pragma once
// Loudspeaker layouts. TSpeaker is one loudspeaker of a layout: the output
// channel it feeds, its direction and its two reverb taps. TSpeakerArray is
// one layout read from a "SpeakerArray" section of "Speakers.cfg"; it turns a
// direction into one gain per output channel (the pan law the panner's matrix
// is built from). TSpeakerOutputDefinition names every bit of a channel mask.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TIniFile;

// One row of the speaker channel table: the masks are the SPEAKER_ bits of
// WAVEFORMATEXTENSIBLE.
struct TSpeakerOutputDefinition {
    const char* mFullName;
    const char* mShortName;
    uint32_t mChannelMask;
};

constexpr int kSpeakerOutputDefinitionCount = 18;
extern const TSpeakerOutputDefinition SpeakerOutputDefinitions[kSpeakerOutputDefinitionCount];

class TSpeaker : public TBaseAllocator {
public:
    static constexpr int kBandCount = 32;
    static constexpr int kReverbTapCount = 2;

    TSpeaker();
    TSpeaker(const TSpeaker& other) = default;
    TSpeaker& operator=(const TSpeaker& other) = default;

    // Reads speaker number `number` from the keys "Speaker_NN_..." of the
    // section. Broken values are reported (file and line) and read as 0.
    bool Read(const char* section, TIniFile& ini, int number);

    int GetOutputChannel() const { return mOutputChannel; }
    uint32_t GetChannelMask() const { return mChannelMask; }
    float GetReverbGain(int tap) const { return mReverbGain[tap]; }
    float GetReverbDelay(int tap) const { return mReverbDelay[tap]; } // milliseconds

    int32_t mIndex;
    int32_t mOutputChannel;
    uint32_t mChannelMask;
    bool mEnable;
    float mAzimuth;
    float mElevation;
    float mDistance;
    float mLevel;
    float mBands[kBandCount];
    float mReverbGain[kReverbTapCount];
    float mReverbDelay[kReverbTapCount];
};

class TSpeakerArray : public TBaseAllocator {
public:
    typedef TLibVector<TSpeaker> TSpeakerVector;

    // The pan law accumulates at most this many output channels.
    static constexpr int kMaxPanChannels = 16;
    // Speakers read from one section at most; the keys number them with two
    // digits, and a larger count is a broken line, not a layout.
    static constexpr int kMaxSpeakers = 100;

    TSpeakerArray();
    ~TSpeakerArray();
    TSpeakerArray(const TSpeakerArray& other);
    TSpeakerArray& operator=(const TSpeakerArray& other);

    // Reads the array from the section. When the file's current line
    // (TIniFile::GetPos) is that section's header, that occurrence of the
    // section is the one broken lines are reported in; otherwise the first.
    void Read(const char* section, TIniFile& ini);
    // Sorts the speakers by azimuth and builds the ring of the pan law.
    void Prepare();
    // Gains of the first `count` output channels for a sound from `azimuth`
    // degrees, widened by spread (0 to 1) times 180 degrees plus the array's
    // own spread. Allocates nothing.
    void GetPanResult(float* out, int count, float azimuth, float spread) const;

    static bool SpeakerSort(const TSpeaker& first, const TSpeaker& second);

    const TString& GetName() const { return mName; }
    float GetMode() const { return mModeValue; }
    int GetSpeakerCount() const { return mChannelCount; }
    uint32_t GetChannelMask() const { return mChannelMask; }
    uint32_t GetNameID() const { return mNameID; }
    const TString& GetModeText() const { return mMode; }
    uint32_t GetModeID() const { return mModeID; }
    bool IsConstantPower() const { return mConstantPower; }
    float GetSpread() const { return mSpread; }
    // Entries of the speakers vector (the channel count counts channels:
    // speakers sharing one, or without one, make the two differ).
    int GetSpeakerEntryCount() const { return static_cast<int>(mSpeakers.size()); }
    const TSpeakerVector& GetRing() const { return mRing; }

    // The i-th entry of the speakers vector, for i below GetSpeakerEntryCount.
    const TSpeaker& GetSpeaker(int i) const { return mSpeakers[static_cast<size_t>(i)]; }
    // These read 0 for an index out of range.
    float GetSpeakerAzimuth(int i) const;
    float GetSpeakerElevation(int i) const;
    float GetSpeakerDistance(int i) const;
    uint32_t GetSpeakerChannelMask(int i) const;

    // Rows of the channel table, or null. Names match exactly.
    static const TSpeakerOutputDefinition* FindSpeakerChannelByFullName(const char* name);
    static const TSpeakerOutputDefinition* FindSpeakerChannelByShortName(const char* name);
    static const TSpeakerOutputDefinition* FindSpeakerChannelByChannelMask(uint32_t mask);

private:
    void AssignOutputChannels();

    TString mName;
    uint32_t mNameID;
    TString mMode;
    uint32_t mModeID;
    float mModeValue;
    bool mConstantPower;
    float mSpread;
    uint32_t mChannelMask;
    int32_t mChannelCount;
    TSpeakerVector mSpeakers;
    TSpeakerVector mRing;
};
