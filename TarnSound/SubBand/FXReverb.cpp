/*
 * Runs a mono input through a damper and an all-pass into an early-reflection line and four
 * cross-coupled feedback lines, then spreads the result over the output planes through two
 * all-pass chains and two tapped lines. Init stores the room size and rate, and Build sizes the
 * memories from them. The setters write a parameter block and raise a dirty flag; the next Process
 * turns the block into coefficients before it runs a frame. Delays are cut to the memories' sizes,
 * so the memories must exist before taps or blocks are applied.
 */
#include "TarnSound/SubBand/FXReverb.h"

#include <cmath>
#include <cstring>

#include "TarnSound/SubBand/AlignedAlloc.h"
#include "TarnSound/SubBand/ReverbParameters.h"
#include "TarnSound/SubBand/SoundLibrary.h"

namespace {

// Largest memory any room or rate asks for; keeps the size arithmetic in range.
constexpr uint32_t kMaxMemory = 1u << 24;

// A tiny offset added to the input keeps the decaying filter states out of the slow denormal
// range. Process flips its sign every frame, so it doesn't build up as a constant bias.
float gDenormalGuard = 1e-20f;

// A value truncated toward zero and kept in [0, max]; NaN gives 0.
uint32_t ToSamples(double value, uint32_t max) {
    // Written as a negated comparison so that NaN is caught too. The upper limit is tested before
    // the cast, because converting an out-of-range value is undefined.
    if (!(value > 0.0)) return 0;
    if (value >= double(max)) return max;
    return uint32_t(value);
}

// NaN gives 0.
float Limit(float value, float low, float high) {
    if (value != value) return 0.0f;
    return value < low ? low : (value > high ? high : value);
}

// 1000 becomes 1024, while 0 and 1 give 1. A size above 2^31 would never end the loop; kMaxMemory
// keeps callers far below that.
uint32_t RoundUpToPowerOfTwo(uint32_t size) {
    uint32_t rounded = 1;
    while (rounded < size) rounded <<= 1;
    return rounded;
}

float* NewClearedMemory(uint32_t count) {
    float* data = static_cast<float*>(AllocAligned16(count * uint32_t(sizeof(float))));
    if (data) std::memset(data, 0, count * sizeof(float));
    return data;
}

} // namespace

// The power-of-two size lets positions wrap with a simple mask. A line that already has the right
// size keeps its contents and position. If the heap refuses, size and mask are 0.
void TReverbDelayLine::Allocate(uint32_t size) {
    uint32_t rounded = RoundUpToPowerOfTwo(size);
    if (mData && rounded == mSize) return;
    Free();
    mData = NewClearedMemory(rounded);
    mSize = mData ? rounded : 0;
    mMask = mSize ? mSize - 1 : 0;
}

void TReverbDelayLine::Free() {
    FreeAligned16(mData);
    mData = nullptr;
    mSize = mMask = mPos = 0;
}

void TReverbAllPass::Allocate(int32_t size) {
    if (size < 1) size = 1;
    if (mData && size == mSize) return;
    Free();
    mData = NewClearedMemory(uint32_t(size));
    mSize = mData ? size : 0;
    // A length set earlier may exceed the new memory, so it is cut to fit, but never below 1.
    if (mLength > mSize) mLength = mSize > 0 ? mSize : 1;
}

void TReverbAllPass::Free() {
    FreeAligned16(mData);
    mData = nullptr;
    mSize = 0;
    mPos = 0;
}

void TReverbAllPass::Set(float coefficient, float length) {
    mCoefficient = coefficient;
    // The length ends up between 1 and the allocated size, so Allocate has to come first; the
    // coefficient is taken as given.
    uint32_t samples = ToSamples(length, uint32_t(mSize > 0 ? mSize : 1));
    mLength = samples < 1 ? 1 : int32_t(samples);
}

TFXReverb::TFXReverb() { mInput.Clear(); }

TFXReverb::~TFXReverb() { FreeMemories(); }

void TFXReverb::FreeMemories() {
    mInputAllPass.Free();
    mEarly.Free();
    for (TReverbDelayLine& line : mFeedback) line.Free();
    for (auto& chain : mChain)
        for (TReverbAllPass& stage : chain) stage.Free();
    for (TReverbDelayLine& line : mOutputLine) line.Free();
}

bool TFXReverb::HasMemories() const {
    bool all = mInputAllPass.mData && mEarly.mData;
    for (const TReverbDelayLine& line : mFeedback) all = all && line.mData;
    for (const auto& chain : mChain)
        for (const TReverbAllPass& stage : chain) all = all && stage.mData;
    for (const TReverbDelayLine& line : mOutputLine) all = all && line.mData;
    return all;
}

void TFXReverb::Init(float roomSize, float rate) {
    if (!(roomSize >= 10.0f)) roomSize = 10.0f; // also NaN
    if (roomSize > 500.0f) roomSize = 500.0f;
    mRoomSize = roomSize;
    mRate = rate;
}

void TFXReverb::Build() {
    ResetModifiers();
    const float d = ReverbRoomSamples(mRate, mRoomSize);
    // The extra sample leaves room for a delay of the full room length, since the longest usable
    // delay is the size less one.
    for (TReverbDelayLine& line : mFeedback) line.Allocate(ToSamples(d, kMaxMemory - 1) + 1);
    mEarly.Allocate(ToSamples(double(d) * 0.41 + 5.0, kMaxMemory));
    const int32_t allPass = int32_t(ToSamples(double(d) + 1.0, kMaxMemory));
    mInputAllPass.Allocate(allPass);
    for (auto& chain : mChain)
        for (TReverbAllPass& stage : chain) stage.Allocate(allPass);
    for (TReverbDelayLine& line : mOutputLine) line.Allocate(ToSamples(double(mRate) * 25.0 * 0.001, kMaxMemory));

    // The second tap lies 2 ms behind the first, 96 samples at 48000 Hz. The output lines must
    // already be allocated, or SetOutputTaps would cut the delay to 0.
    const float delays[2] = {0.0f, float(ToSamples(2.0 * double(mRate) * 0.001, kMaxMemory))};
    const float gains[2] = {0.5f, 0.5f};
    SetOutputTaps(0, 2, delays, gains);
    SetOutputTaps(1, 2, delays, gains);

    mBuilt = HasMemories();

    TReverbParameters defaults;
    std::memcpy(mBlock, defaults.GetBlock(), sizeof(mBlock));
    // Marks the default block dirty, so the next Process applies it.
    Publish(0, 0, 0.0f);
}

void TFXReverb::SetOutputTaps(int line, int count, const float* delays, const float* gains) {
    if (line < 0 || line > 1) return;
    if (count < 0) count = 0;
    if (count > MaxTaps) count = MaxTaps;
    // Both output lines share one tap count, so they must be given the same number.
    mTapCount = count;
    const uint32_t longest = mOutputLine[line].mSize ? mOutputLine[line].mSize - 1 : 0;
    for (int tap = 0; tap < count; ++tap) {
        mTapDelay[line][tap] = ToSamples(delays[tap], longest);
        mTapGain[line][tap] = Limit(gains[tap], -1.0f, 1.0f);
    }
}

void TFXReverb::Publish(uint32_t first, uint32_t second, float blend) {
    mFirstID = first;
    mSecondID = second;
    mBlend = blend;
    // Stored last with release order, so that Process, on seeing the flag, also sees the block and
    // IDs written before it.
    mDirty.store(true, std::memory_order_release);
}

void TFXReverb::SetReverb(const TReverbParameters& set) {
    std::memcpy(mBlock, set.GetBlock(), sizeof(mBlock));
    Publish(set.GetID(), set.GetID(), 0.0f);
}

// Blends through std::lerp, which gives each end set exactly at t = 0 and 1.
void TFXReverb::SetReverb(const TReverbParameters& a, const TReverbParameters& b, float t) {
    const float* x = a.GetBlock();
    const float* y = b.GetBlock();
    for (int i = 0; i < BlockSize; ++i) mBlock[i] = std::lerp(x[i], y[i], t);
    Publish(a.GetID(), b.GetID(), t);
}

void TFXReverb::SetReverb3Way(const TReverbParameters& a, const TReverbParameters& b, const TReverbParameters& c,
                              float t1, float t2) {
    const float* x = a.GetBlock();
    const float* y = b.GetBlock();
    const float* z = c.GetBlock();
    // Blends a towards b by t1, then that result towards c by t2. Values 0, 1 and 3 with both at
    // 0.5 give 0.5, then 1.75.
    for (int i = 0; i < BlockSize; ++i) mBlock[i] = std::lerp(std::lerp(x[i], y[i], t1), z[i], t2);
    Publish(a.GetID(), b.GetID(), t1);
}

void TFXReverb::SetReverbInputDampingModifier(float x) {
    mInputDampingModifier.store(Limit(x, 0.0f, 1.0f), std::memory_order_relaxed);
}

void TFXReverb::SetReverbFDNDampingModifier(float x) {
    mFDNDampingModifier.store(Limit(x, 0.0f, 1.0f), std::memory_order_relaxed);
}

void TFXReverb::SetReverbFDNGainModifier(float x) {
    // Stored inverted, as a factor on the feedback gains: 0 leaves them whole and 1 silences the
    // feedback.
    mFDNGainModifier.store(Limit(1.0f - x, 0.0f, 1.0f), std::memory_order_relaxed);
}

void TFXReverb::ResetModifiers() {
    mInputDampingModifier.store(0.0f, std::memory_order_relaxed);
    mFDNDampingModifier.store(0.0f, std::memory_order_relaxed);
    mFDNGainModifier.store(1.0f, std::memory_order_relaxed);
}

// Damper coefficients are kept in [0, 1] and feedback gains in [-1, 1]:
// beyond them a damper or the feedback loop grows without bound and fills
// the whole mix with infinities, whatever a set or an editor asked for.
void TFXReverb::ApplyBlock() {
    const float* b = mBlock;
    const float inputModifier = GetInputDampingModifier();
    const float fdnModifier = GetFDNDampingModifier();
    const float gainModifier = GetFDNGainModifier();

    // The modifier moves the damping from the set's value towards 1: 0.4 with a modifier of 0.5
    // becomes 0.7.
    mInputDamping = Limit((1.0f - b[2]) * inputModifier + b[2], 0.0f, 1.0f);
    mEarlyLevel = b[0];
    mTailLevel = b[1];
    for (int j = 0; j < FeedbackLines; ++j) {
        // The four dampings sit at 25 to 28; delay and gain alternate from 29 to 36.
        mFeedbackDamping[j] = Limit((1.0f - b[25 + j]) * fdnModifier + b[25 + j], 0.0f, 1.0f);
        mFeedbackGain[j] = Limit(b[30 + 2 * j] * gainModifier, -1.0f, 1.0f);
        mFeedbackDelay[j] = ToSamples(b[29 + 2 * j], mFeedback[j].mSize ? mFeedback[j].mSize - 1 : 0);
    }
    mInputAllPass.Set(b[4], b[3]);
    for (int chain = 0; chain < 2; ++chain)
        for (int stage = 0; stage < 3; ++stage) {
            // Two chains of three stages, each a length and a coefficient: the last stage of the
            // second chain starts at 13 + 6 + 4 = 23.
            int at = 13 + chain * 6 + stage * 2;
            mChain[chain][stage].Set(b[at + 1], b[at]);
        }
    const uint32_t longest = mEarly.mSize ? mEarly.mSize - 1 : 0;
    for (int k = 0; k < EarlyTaps; ++k) {
        mEarlyDelay[k] = ToSamples(b[5 + k], longest);
        mEarlyGain[k] = Limit(b[9 + k], -1.0f, 1.0f);
    }
    mDirty.store(false, std::memory_order_relaxed);
    // Modifiers count for one applied block only. They don't raise mDirty themselves, so they take
    // effect with the next published set.
    ResetModifiers();
}

float TFXReverb::GetDenormalGuard() { return gDenormalGuard; }

void TFXReverb::Process() {
    TSoundStopWatch watch;
    gDenormalGuard = -gDenormalGuard;
    const float guard = gDenormalGuard;
    if (mDirty.load(std::memory_order_acquire)) ApplyBlock();
    if (!mBuilt) { // not built, or the heap refused a memory: nothing to run
        mInput.Clear();
        return;
    }

    float* planes[MaxTaps] = {};
    // Without an output nothing is mixed, but the filters still run and the tail goes on decaying.
    const int channels = mOutput ? mTapCount : 0;
    for (int k = 0; k < channels; ++k) planes[k] = mOutput->GetPlane(k);

    const float* input = mInput.GetPlane();
    const float c = mInputDamping;
    float s = mInputDamperState;
    for (int i = 0; i < kSamplesPerFrame; ++i) {
        const float x = guard + input[i];
        // One-pole low-pass: c = 0 lets the input through unchanged, c = 1 holds the old state.
        s = (1.0f - c) * x + c * s;
        const float a = mInputAllPass.Run(s);

        mEarly.mPos = (mEarly.mPos + 1) & mEarly.mMask;
        mEarly.mData[mEarly.mPos] = a;
        float e[EarlyTaps];
        for (int k = 0; k < EarlyTaps; ++k) e[k] = mEarly.Tap(mEarlyDelay[k]) * mEarlyGain[k];

        float l[FeedbackLines];
        for (int j = 0; j < FeedbackLines; ++j) {
            // All four lines are read before any is written, as each new value depends on all of
            // the damped outputs.
            const float r = mFeedback[j].Tap(mFeedbackDelay[j]) * mFeedbackGain[j];
            const float cj = mFeedbackDamping[j];
            l[j] = (1.0f - cj) * r + cj * mFeedbackState[j];
            mFeedbackState[j] = l[j];
        }
        const float m = mTailLevel * (l[0] - l[1] + l[2] - l[3]) + mEarlyLevel * (e[0] - e[1] + e[2] - e[3]);
        // The signs and the factor 0.5 form an orthogonal matrix, so the mixing itself neither
        // adds nor removes energy. The decay comes from the gains and dampers, and each line also
        // receives its own early tap.
        const float back[FeedbackLines] = {
            (l[0] + l[1] - l[2] - l[3]) * 0.5f + e[0], (l[0] - l[1] - l[2] + l[3]) * 0.5f + e[1],
            (-l[0] + l[1] - l[2] + l[3]) * 0.5f + e[2], (l[0] + l[1] + l[2] + l[3]) * 0.5f + e[3]};
        for (int j = 0; j < FeedbackLines; ++j) {
            TReverbDelayLine& line = mFeedback[j];
            line.mData[line.mPos] = back[j];
            line.mPos = (line.mPos + 1) & line.mMask;
        }

        // Both chains get the same mono mix; their separate settings make the two signals differ.
        const float yA = mChain[0][2].Run(mChain[0][1].Run(mChain[0][0].Run(m)));
        const float yB = mChain[1][2].Run(mChain[1][1].Run(mChain[1][0].Run(m)));
        TReverbDelayLine& lineA = mOutputLine[0];
        TReverbDelayLine& lineB = mOutputLine[1];
        lineA.mPos = (lineA.mPos + 1) & lineA.mMask;
        lineA.mData[lineA.mPos] = yA;
        lineB.mPos = (lineB.mPos + 1) & lineB.mMask;
        lineB.mData[lineB.mPos] = yB;
        // Added to the planes, so what is already in the output stays.
        for (int k = 0; k < channels; ++k)
            planes[k][i] += lineB.Tap(mTapDelay[1][k]) * mTapGain[1][k] + lineA.Tap(mTapDelay[0][k]) * mTapGain[0][k];
    }
    mInputDamperState = s;
    mInput.Clear();
    mProcessTime += uint64_t(watch.ElapsedMicroSeconds());
}
