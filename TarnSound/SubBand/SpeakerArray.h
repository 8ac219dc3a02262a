#pragma once
// TSpeaker and TSpeakerArray: a loudspeaker of a speaker arrangement and the
// arrangement itself. The fields the mixer engine reads exist so far; the
// arrangements are read from "Speakers.cfg" by the panner.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/StringInt.h"

#include <cstdint>

class TSpeaker {
public:
    int GetOutputChannel() const { return mOutputChannel; }
    uint32_t GetChannelMask() const { return mChannelMask; }
    float GetReverbGain(int tap) const { return mReverbGain[tap]; }
    float GetReverbDelay(int tap) const { return mReverbDelay[tap]; } // milliseconds

    int mIndex = 0;
    int mOutputChannel = 0;
    uint32_t mChannelMask = 0;
    bool mEnable = false;
    float mAzimuth = 0.0f;
    float mReverbGain[2] = {0.5f, 0.5f};
    float mReverbDelay[2] = {0.0f, 0.0f};
};

class TSpeakerArray {
public:
    typedef TStringInt<TDynamicStringAllocationStrategy> TString;

    const TString& GetName() const { return mName; }
    float GetMode() const { return mModeValue; }
    int GetSpeakerCount() const { return mChannelCount; }
    uint32_t GetChannelMask() const { return mChannelMask; }
    int GetSpeakerEntryCount() const { return int(mSpeakers.size()); }
    const TSpeaker& GetSpeaker(int index) const { return mSpeakers[size_t(index)]; }

    TString mName;
    float mModeValue = 0.0f;
    uint32_t mChannelMask = 0;
    int mChannelCount = 0;
    TLibVector<TSpeaker> mSpeakers;
};
