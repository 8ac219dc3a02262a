#include "TarnSound/SubBand/Panner.h"

void TSubBandPanner::Configure(TString name) {
    mCurrent = FindSpeakerArrayName(name);
    if (!mCurrent) mCurrent = FindSpeakerArrayType(2.0f);
    mOutputChannels = mCurrent ? mCurrent->GetSpeakerCount() : 0;
}

TSpeakerArray* TSubBandPanner::FindSpeakerArrayName(const char* name) {
    for (TSpeakerArray& array : mArrays)
        if (array.GetName() == TString(name)) return &array;
    return nullptr;
}

TSpeakerArray* TSubBandPanner::FindSpeakerArrayType(float mode) {
    for (TSpeakerArray& array : mArrays)
        if (array.GetMode() == mode) return &array;
    return nullptr;
}

TSpeakerArray* TSubBandPanner::FindSpeakerArrayMask(uint32_t mask) {
    for (TSpeakerArray& array : mArrays)
        if (array.GetChannelMask() == mask) return &array;
    return nullptr;
}
