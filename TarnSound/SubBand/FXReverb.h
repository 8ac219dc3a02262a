#pragma once
// TFXReverb: the room reverb of the FX path. Once a period it runs the mono
// reverb send (filled by the FX synthesis) through a feedback delay network
// and adds the result into every output channel, each channel through its
// own tap on two decorrelated output lines.
//
// The network: input damper, input all-pass, a four-tap early line, four
// damped feedback lines mixed through a Hadamard matrix, two chains of three
// all-passes (A and B), and the two output tap lines. The room's sound comes
// as a block of 37 values computed by TReverbParameters; the game thread
// writes the block and raises the dirty flag, and the sound thread applies it
// at the start of its next period. All memories are allocated by Build, so
// Process never allocates.
#include <atomic>
#include <cstdint>

#include "TarnSound/SubBand/FrameBuffer.h"

class TReverbParameters;

// A power-of-two delay memory read and written through a masked position.
struct TReverbDelayLine {
    float* mData = nullptr;
    uint32_t mSize = 0;
    uint32_t mMask = 0;
    uint32_t mPos = 0;

    // Rounds size up to a power of two; reallocates and clears only when
    // that differs from the size held.
    void Allocate(uint32_t size);
    void Free();
    float Tap(uint32_t delay) const { return mData[(mPos - delay) & mMask]; }
};

// An all-pass stage used circularly up to its current length.
struct TReverbAllPass {
    float* mData = nullptr;
    int32_t mSize = 0;
    int32_t mLength = 1;
    int32_t mPos = 0;
    float mCoefficient = 0.0f;

    void Allocate(int32_t size);
    void Free();
    void Set(float coefficient, float length);
    float Run(float in) {
        float delayed = mData[mPos];
        float w = in - mCoefficient * delayed;
        mData[mPos] = w;
        if (++mPos >= mLength) mPos = 0;
        return delayed + mCoefficient * w;
    }
};

class alignas(16) TFXReverb {
public:
    static constexpr int BlockSize = 37;
    static constexpr int MaxTaps = 8;
    static constexpr int FeedbackLines = 4;
    static constexpr int EarlyTaps = 4;

    TFXReverb();
    ~TFXReverb();
    TFXReverb(const TFXReverb&) = delete;
    TFXReverb& operator=(const TFXReverb&) = delete;

    // Room size kept in [10, 500] metres.
    void Init(float roomSize, float rate);
    // Sizes the memories for the room and the rate, sets the default taps
    // and makes the default parameter set current.
    void Build();
    void SetOutput(TMultiChannelFrameBuffer* output) { mOutput = output; }
    TMultiChannelFrameBuffer* GetOutput() const { return mOutput; }
    TMonoFrameBuffer* GetInputBuffer() { return &mInput; }
    // Line 0 (A) or 1 (B); delays in samples limited to the line, gains
    // limited to [-1, 1]. The count is shared by both lines.
    void SetOutputTaps(int line, int count, const float* delays, const float* gains);
    int GetTapCount() const { return mTapCount; }
    int GetTapDelay(int line, int tap) const { return int(mTapDelay[line][tap]); }
    float GetTapGain(int line, int tap) const { return mTapGain[line][tap]; }
    void SetActivePins(uint32_t mask) { mActivePins = mask; }
    uint32_t GetActivePins() const { return mActivePins; }

    // The game thread's side: a set, a blend of two, a blend of three.
    void SetReverb(const TReverbParameters& set);
    void SetReverb(const TReverbParameters& a, const TReverbParameters& b, float t);
    void SetReverb3Way(const TReverbParameters& a, const TReverbParameters& b, const TReverbParameters& c, float t1,
                       float t2);
    // Act on the next application of a block only.
    void SetReverbInputDampingModifier(float x);
    void SetReverbFDNDampingModifier(float x);
    void SetReverbFDNGainModifier(float x);

    // One period: applies the block when dirty, adds into the output and
    // clears the input for the next period's send.
    void Process();

    // Inspection (sound toolbar, reverb editor, tests).
    float GetRoomSize() const { return mRoomSize; }
    float GetRate() const { return mRate; }
    uint64_t GetProcessTime() const { return mProcessTime; }
    uint32_t GetFirstID() const { return mFirstID; }
    uint32_t GetSecondID() const { return mSecondID; }
    float GetBlend() const { return mBlend; }
    const float* GetBlock() const { return mBlock; }
    bool IsDirty() const { return mDirty.load(std::memory_order_acquire); }
    float GetInputDampingModifier() const { return mInputDampingModifier.load(std::memory_order_relaxed); }
    float GetFDNDampingModifier() const { return mFDNDampingModifier.load(std::memory_order_relaxed); }
    float GetFDNGainModifier() const { return mFDNGainModifier.load(std::memory_order_relaxed); }
    uint32_t GetFeedbackLineSize(int j) const { return mFeedback[j].mSize; }
    uint32_t GetFeedbackDelay(int j) const { return mFeedbackDelay[j]; }
    float GetFeedbackGain(int j) const { return mFeedbackGain[j]; }
    float GetFeedbackDamping(int j) const { return mFeedbackDamping[j]; }
    float GetInputDamping() const { return mInputDamping; }
    uint32_t GetEarlyLineSize() const { return mEarly.mSize; }
    uint32_t GetOutputLineSize() const { return mOutputLine[0].mSize; }
    int32_t GetAllPassSize() const { return mInputAllPass.mSize; }
    // The value added to every input sample against denormals; shared by all
    // reverbs, it flips sign at the start of every Process.
    static float GetDenormalGuard();

private:
    void ApplyBlock();
    void ResetModifiers();
    void Publish(uint32_t first, uint32_t second, float blend);
    void FreeMemories();
    bool HasMemories() const;

    TMonoFrameBuffer mInput;
    TMultiChannelFrameBuffer* mOutput = nullptr;
    float mRate = 44100.0f;
    float mRoomSize = 0.0f;
    uint32_t mActivePins = 0;
    uint64_t mProcessTime = 0;
    bool mBuilt = false; // every memory of the network is allocated

    // Network state, touched by the sound thread only.
    float mInputDamping = 0.0f;
    float mInputDamperState = 0.0f;
    TReverbAllPass mInputAllPass;
    TReverbDelayLine mEarly;
    uint32_t mEarlyDelay[EarlyTaps] = {};
    float mEarlyGain[EarlyTaps] = {};
    TReverbDelayLine mFeedback[FeedbackLines];
    uint32_t mFeedbackDelay[FeedbackLines] = {};
    float mFeedbackGain[FeedbackLines] = {};
    float mFeedbackDamping[FeedbackLines] = {};
    float mFeedbackState[FeedbackLines] = {};
    TReverbAllPass mChain[2][3];
    TReverbDelayLine mOutputLine[2];
    int mTapCount = 0;
    uint32_t mTapDelay[2][MaxTaps] = {};
    float mTapGain[2][MaxTaps] = {};
    float mEarlyLevel = 0.0f;
    float mTailLevel = 0.0f;

    // Written by the game thread, read by the sound thread once dirty.
    float mBlock[BlockSize] = {};
    std::atomic<bool> mDirty{false};
    uint32_t mFirstID = 0;
    uint32_t mSecondID = 0;
    float mBlend = 0.0f;
    std::atomic<float> mInputDampingModifier{0.0f};
    std::atomic<float> mFDNDampingModifier{0.0f};
    std::atomic<float> mFDNGainModifier{1.0f};
};
