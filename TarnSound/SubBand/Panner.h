#pragma once
// TSubBandPanner: chooses the speaker arrangement the engine mixes for and
// turns directions into per-channel gains. So far it keeps the arrangements
// it was given, the channel masks the output device accepts, the current
// arrangement and the active pins; it reads no "Speakers.cfg" yet, so it
// knows no arrangement and configures to none.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/StringInt.h"
#include "TarnSound/SubBand/SpeakerArray.h"

#include <cstdint>

class TSubBandPanner {
public:
    typedef TStringInt<TDynamicStringAllocationStrategy> TString;

    TSubBandPanner() = default;
    TSubBandPanner(const TSubBandPanner&) = delete;
    TSubBandPanner& operator=(const TSubBandPanner&) = delete;

    // The current arrangement becomes the first one of that name, else the
    // first of mode 2.0, else none.
    void Configure(TString name);

    TLibVector<TSpeakerArray>& GetSpeakerConfigList() { return mArrays; }
    TSpeakerArray* GetSpeakerArray() const { return mCurrent; }
    int GetOutputChannels() const { return mOutputChannels; }
    TLibVector<uint32_t>& GetValidChannelMasksVector() { return mValidMasks; }
    uint32_t GetActivePins() const { return mActivePins; }
    void SetActivePins(uint32_t mask) { mActivePins = mask; }

    TSpeakerArray* FindSpeakerArrayName(const char* name);
    TSpeakerArray* FindSpeakerArrayType(float mode);
    TSpeakerArray* FindSpeakerArrayMask(uint32_t mask);

    // Once per mixing period.
    void Process() {}

private:
    uint32_t mActivePins = 0;
    int mOutputChannels = 0;
    TLibVector<TSpeakerArray> mArrays;
    TSpeakerArray* mCurrent = nullptr;
    TLibVector<uint32_t> mValidMasks;
};
