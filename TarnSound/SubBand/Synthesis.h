#pragma once
// The polyphase synthesis filter bank of MPEG-1 audio: once per mixing period
// it turns 36 time slots of 32 sub-band samples into 1152 PCM samples.
// TFilterSynth does it for each active speaker output, TFXFilterSynth for the
// single reverb send. The decoders of every stream add into the sub-band
// input, so the cost is paid once per output, not per stream.
//
// Input rows are band-major (sample t of band b at 36 b + t); the PCM result
// is added, in time order, into the output rows.
#include <cstdint>

#include "TarnSound/SubBand/FrameBuffer.h"

constexpr int kSynthSlots = kSamplesPerBand;                                // 36 time slots a period
constexpr int kVectorSize = 64;                                             // one V vector
constexpr int kHistoryVectors = 15;                                         // V vectors carried over
constexpr int kVBufferSize = (kSynthSlots + kHistoryVectors) * kVectorSize; // 3264
constexpr int kHistoryStart = kSynthSlots * kVectorSize;                    // 2304

// The 512 window coefficients D of the standard's synthesis filter.
const float* GetSynthesisWindow();

// One channel's period, the two ways the library computes it. Both take the
// time-major work row (sample t of band b at 32 t + b) and the channel's V
// buffer, and add 1152 samples into pcm (which may be null: then only the
// history moves on). The SIMD form needs v and pcm 16-byte aligned.
void SynthesiseRowScalar(const float* work, float* v, float* pcm);
void SynthesiseRowSIMD(const float* work, float* v, float* pcm);
// Moves bands below bandCount from the band-major input row into the work
// row and clears them in the input.
void TransposeSubBandRow(float* input, float* work, int bandCount);

class alignas(16) TFilterSynth {
public:
    TFilterSynth();
    TFilterSynth(const TFilterSynth&) = default;
    TFilterSynth& operator=(const TFilterSynth&) = default;

    void SetOutput(TMultiChannelFrameBuffer* output) { mOutput = output; }
    // Band count = n (kept to 0..32); clears the input, the work rows and the
    // filter history, so the next period starts from silence.
    int SetMaxBandOutput(int bands);
    void SetActiveMask(uint32_t mask) {
        mActiveMask = mask;
        mInput.SetActiveMask(mask);
    }
    uint32_t GetActiveMask() const { return mActiveMask; }
    int GetBandCount() const { return mBandCount; }

    // One period; the SIMD form when the processor has SSE.
    void Process();
    void ProcessScalar();
    void ProcessSIMD();

    TMultiChannelFrameBuffer& GetInput() { return mInput; }
    TMultiChannelFrameBuffer* GetOutput() const { return mOutput; }
    uint64_t GetTotalTime() const { return mTotalTime; }
    uint64_t GetTransposeTime() const { return mTransposeTime; }
    // One of the kOutputPlanes time-major work rows of the last period.
    const float* GetWorkRow(int row) const { return mWork[row & (kOutputPlanes - 1)]; }

private:
    void Run(bool simd);

    uint32_t mActiveMask;
    TMultiChannelFrameBuffer mInput;
    TMultiChannelFrameBuffer* mOutput;
    int32_t mBandCount;
    alignas(16) float mWork[kOutputPlanes][kSamplesPerFrame];
    alignas(16) float mV[kOutputPlanes][kVBufferSize];
    uint64_t mTotalTime;
    uint64_t mTransposeTime;
};

class alignas(16) TFXFilterSynth {
public:
    TFXFilterSynth();
    TFXFilterSynth(const TFXFilterSynth&) = default;
    TFXFilterSynth& operator=(const TFXFilterSynth&) = default;

    void SetOutput(TMonoFrameBuffer* output) { mOutput = output; }
    int SetMaxBandOutput(int bands);
    int GetBandCount() const { return mBandCount; }

    void Process();
    void ProcessScalar();
    void ProcessSIMD();

    TMonoFrameBuffer& GetInput() { return mInput; }
    TMonoFrameBuffer* GetOutput() const { return mOutput; }
    uint64_t GetTotalTime() const { return mTotalTime; }
    uint64_t GetTransposeTime() const { return mTransposeTime; }

private:
    void Run(bool simd);

    TMonoFrameBuffer mInput;
    TMonoFrameBuffer* mOutput;
    int32_t mBandCount;
    alignas(16) float mWork[kSamplesPerFrame];
    alignas(16) float mV[kVBufferSize];
    uint64_t mTotalTime;
    uint64_t mTransposeTime;
};
