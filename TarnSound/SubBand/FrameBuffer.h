#pragma once
// The sample buffers of one mixing period: a header of four 32-bit words,
// then float planes of 1152 samples, all 16-byte aligned. In PCM use a
// plane holds samples in time order and the first header word is the
// active-channel mask; in sub-band use a plane holds the 32 bands one after
// the other, 36 samples each, and the first header word is 32.
#include <cstdint>

constexpr int kSamplesPerFrame = 1152;
constexpr int kSubBands = 32;
constexpr int kSamplesPerBand = kSamplesPerFrame / kSubBands;
constexpr int kOutputPlanes = 8;

class alignas(16) TMultiChannelFrameBuffer {
public:
    TMultiChannelFrameBuffer();

    // Sub-band use: header 32, 0.
    void SetSubBandUse();
    uint32_t GetActiveMask() const { return mHeader[0]; }
    void SetActiveMask(uint32_t mask) { mHeader[0] = mask; }
    const uint32_t* GetHeader() const { return mHeader; }

    float* GetPlane(int channel) { return mPlanes[channel]; }
    const float* GetPlane(int channel) const { return mPlanes[channel]; }

    // PCM use: clears the planes whose mask bit is set.
    void ClearActive();
    // Sub-band use: clears all planes.
    void ClearAll();

private:
    uint32_t mHeader[4];
    float mPlanes[kOutputPlanes][kSamplesPerFrame];
};

class alignas(16) TMonoFrameBuffer {
public:
    TMonoFrameBuffer();

    void SetSubBandUse();
    const uint32_t* GetHeader() const { return mHeader; }
    float* GetPlane() { return mPlane; }
    const float* GetPlane() const { return mPlane; }
    void Clear();

private:
    uint32_t mHeader[4];
    float mPlane[kSamplesPerFrame];
};
