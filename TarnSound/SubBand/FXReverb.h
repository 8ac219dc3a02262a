#pragma once
// TFXReverb: the reverb of the FX path. Its room, rate, output and output
// taps are set up by the engine; it adds nothing to the mix yet.
#include "TarnSound/SubBand/FrameBuffer.h"

class alignas(16) TFXReverb {
public:
    TFXReverb() = default;
    TFXReverb(const TFXReverb&) = delete;
    TFXReverb& operator=(const TFXReverb&) = delete;

    // Room size kept in [10, 500].
    void Init(float roomSize, float rate);
    void Build() {}
    void SetOutput(TMultiChannelFrameBuffer* output) { mOutput = output; }
    TMultiChannelFrameBuffer* GetOutput() const { return mOutput; }
    TMonoFrameBuffer* GetInputBuffer() { return &mInput; }
    // Line 0 or 1; delays in samples, gains limited to [-1, 1].
    void SetOutputTaps(int line, int count, const float* delays, const float* gains);
    int GetTapCount() const { return mTapCount; }
    float GetTapDelay(int line, int tap) const { return mTapDelay[line][tap]; }
    float GetTapGain(int line, int tap) const { return mTapGain[line][tap]; }
    void SetActivePins(unsigned int mask) { mActivePins = mask; }
    float GetRoomSize() const { return mRoomSize; }

    // One period.
    void Process() {}

private:
    TMonoFrameBuffer mInput;
    TMultiChannelFrameBuffer* mOutput = nullptr;
    float mRoomSize = 0.0f;
    float mRate = 0.0f;
    unsigned int mActivePins = 0;
    int mTapCount = 0;
    float mTapDelay[2][8] = {};
    float mTapGain[2][8] = {};
};
