// The FX reverb, one mixing period of 1152 samples into 2 or 8 output
// channels, beside a plain loop that runs the same network straight from
// its description: std::vector memories indexed with modulo, no masks, no
// precomputed coefficients. Rates are in input samples per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "TarnSound/SubBand/FXReverb.h"
#include "TarnSound/SubBand/ReverbParameters.h"

namespace {

// The seed is fixed, so both benchmarks are fed the same samples.
std::vector<float> Noise() {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> samples(kSamplesPerFrame);
    for (float& sample : samples) sample = value(random);
    return samples;
}

void BM_FXReverb(benchmark::State& state) {
    const int channels = int(state.range(0));
    auto reverb = std::make_unique<TFXReverb>();
    auto out = std::make_unique<TMultiChannelFrameBuffer>();
    reverb->Init(kMaxReverbRoomSize, 44100.0f);
    reverb->Build();
    reverb->SetOutput(out.get());
    std::vector<float> delays(size_t(channels), 10.0f), gains(size_t(channels), 0.5f);
    // Both tap sets use delay 10 and gain 0.5, the same figures that the plain loop has written
    // into its output line.
    reverb->SetOutputTaps(0, channels, delays.data(), gains.data());
    reverb->SetOutputTaps(1, channels, delays.data(), gains.data());
    const std::vector<float> input = Noise();
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), reverb->GetInputBuffer()->GetPlane());
        reverb->Process();
        benchmark::DoNotOptimize(out->GetPlane(0)[0]);
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerFrame);
}

// The same network as plainly as it can be written.
struct TPlainReverb {
    // A ring read backwards from mPos. Adding the size first keeps the unsigned subtraction from
    // wrapping: with size 8192, mPos 3 and delay 10 it reads slot 8185.
    struct TDelay {
        std::vector<float> mData;
        size_t mPos = 0;
        explicit TDelay(size_t size) : mData(size, 0.0f) {}
        float Read(size_t delay) const { return mData[(mPos + mData.size() - delay) % mData.size()]; }
    };
    // The slot at mPos holds the value stored one full length ago, so the length is the delay and
    // must not be zero. With mG 0.5, an input of 1 into silence gives 0.5 at once and, if silence
    // follows, 0.75 one length later.
    struct TAllPass {
        std::vector<float> mData;
        size_t mPos = 0;
        float mG;
        TAllPass(size_t length, float g) : mData(length, 0.0f), mG(g) {}
        float Run(float in) {
            float d = mData[mPos];
            float w = in - mG * d;
            mData[mPos] = w;
            mPos = (mPos + 1) % mData.size();
            return d + mG * w;
        }
    };

    // The pointer is kept and read for every sample, so the block must outlive this object.
    const float* b;
    float mC, mS = 0.0f;
    TAllPass mInput;
    TDelay mEarly;
    std::vector<TDelay> mLines;
    float mState[4] = {};
    std::vector<TAllPass> mA, mB;
    TDelay mOutA, mOutB;

    explicit TPlainReverb(const float* block)
        : b(block), mC(block[2]), mInput(size_t(block[3]), block[4]), mEarly(8192), mLines(4, TDelay(16384)),
          mOutA(2048), mOutB(2048) {
        // Each stage takes a length and a gain from neighbouring entries: 13 to 18 feed mA, 19 to
        // 24 feed mB. Lengths are stored as floats and truncated.
        for (int s = 0; s < 3; ++s) {
            mA.emplace_back(size_t(block[13 + 2 * s]), block[14 + 2 * s]);
            mB.emplace_back(size_t(block[19 + 2 * s]), block[20 + 2 * s]);
        }
    }

    void Period(const float* input, TMultiChannelFrameBuffer& out, int channels) {
        for (int i = 0; i < kSamplesPerFrame; ++i) {
            // A one-pole low-pass: mC at 0 passes the input through, and values nearer 1 smooth it
            // more.
            mS = (1.0f - mC) * input[i] + mC * mS;
            float a = mInput.Run(mS);
            // This line steps before it writes, so a delay of 0 would be the current sample.
            // mLines write before they step and are read ahead of the write, so their delays must
            // be at least 1.
            mEarly.mPos = (mEarly.mPos + 1) % mEarly.mData.size();
            mEarly.mData[mEarly.mPos] = a;
            float e[4], l[4];
            for (int k = 0; k < 4; ++k) e[k] = mEarly.Read(size_t(b[5 + k])) * b[9 + k];
            for (int j = 0; j < 4; ++j) {
                float r = mLines[size_t(j)].Read(size_t(b[29 + 2 * j])) * b[30 + 2 * j];
                l[j] = mState[j] = (1.0f - b[25 + j]) * r + b[25 + j] * mState[j];
            }
            float m = b[1] * (l[0] - l[1] + l[2] - l[3]) + b[0] * (e[0] - e[1] + e[2] - e[3]);
            // The signs form an orthogonal matrix and the 0.5 scales it to keep energy: l = (1, 0,
            // 0, 0) becomes (0.5, 0.5, -0.5, 0.5), whose squares sum to 1. Decay therefore comes
            // from the line gains and the damping above.
            float back[4] = {(l[0] + l[1] - l[2] - l[3]) * 0.5f + e[0], (l[0] - l[1] - l[2] + l[3]) * 0.5f + e[1],
                             (-l[0] + l[1] - l[2] + l[3]) * 0.5f + e[2], (l[0] + l[1] + l[2] + l[3]) * 0.5f + e[3]};
            for (int j = 0; j < 4; ++j) {
                TDelay& line = mLines[size_t(j)];
                line.mData[line.mPos] = back[j];
                line.mPos = (line.mPos + 1) % line.mData.size();
            }
            float yA = m, yB = m;
            for (TAllPass& stage : mA) yA = stage.Run(yA);
            for (TAllPass& stage : mB) yB = stage.Run(yB);
            mOutA.mPos = (mOutA.mPos + 1) % mOutA.mData.size();
            mOutA.mData[mOutA.mPos] = yA;
            mOutB.mPos = (mOutB.mPos + 1) % mOutB.mData.size();
            mOutB.mData[mOutB.mPos] = yB;
            // Each channel receives the same value, read afresh, so more channels add only mixing
            // work.
            for (int k = 0; k < channels; ++k) out.GetPlane(k)[i] += mOutB.Read(10) * 0.5f + mOutA.Read(10) * 0.5f;
        }
    }
};

void BM_PlainReverbLoop(benchmark::State& state) {
    const int channels = int(state.range(0));
    TReverbParameters set;
    set.mRoomSize = kMaxReverbRoomSize;
    // Must follow the room size and precede the constructor below, which sizes its all-passes from
    // the block.
    set.Recompute();
    TPlainReverb reverb(set.GetBlock());
    auto out = std::make_unique<TMultiChannelFrameBuffer>();
    const std::vector<float> input = Noise();
    for (auto _ : state) {
        reverb.Period(input.data(), *out, channels);
        benchmark::DoNotOptimize(out->GetPlane(0)[0]);
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerFrame);
}

} // namespace

// The argument is the number of output channels, read back through state.range(0).
BENCHMARK(BM_FXReverb)->Arg(2)->Arg(8);
BENCHMARK(BM_PlainReverbLoop)->Arg(2)->Arg(8);
