// The synthesis filter bank, one output channel for one mixing period of
// 1152 samples, in its scalar and SIMD forms, beside a plain loop that does
// the same arithmetic straight from the definition: every V vector by the
// full 64 x 32 cosine matrix, then the 512-tap window. Rates are in output
// samples per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "TarnSound/SubBand/Synthesis.h"

namespace {

void FillInput(float* row) {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int i = 0; i < kSamplesPerFrame; ++i) row[i] = value(random);
}

template <bool Simd> void BM_FilterSynth(benchmark::State& state) {
    auto synth = std::make_unique<TFilterSynth>();
    auto out = std::make_unique<TMultiChannelFrameBuffer>();
    synth->SetOutput(out.get());
    synth->SetActiveMask(0x1);
    std::vector<float> input(kSamplesPerFrame);
    FillInput(input.data());
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), synth->GetInput().GetPlane(0));
        Simd ? synth->ProcessSIMD() : synth->ProcessScalar();
        benchmark::DoNotOptimize(out->GetPlane(0)[0]);
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerFrame);
}

struct TPlainSynthesis {
    std::vector<float> mCos = std::vector<float>(64 * 32);
    std::vector<float> mV = std::vector<float>(1024, 0.0f);
    const float* mD = GetSynthesisWindow();

    TPlainSynthesis() {
        for (int i = 0; i < 64; ++i)
            for (int k = 0; k < 32; ++k) mCos[32 * i + k] = float(std::cos((16 + i) * (2 * k + 1) * M_PI / 64));
    }
    // Band-major input row in, 1152 PCM samples added into out.
    void Period(const float* input, float* out) {
        for (int t = 0; t < 36; ++t) {
            float s[32];
            for (int b = 0; b < 32; ++b) s[b] = input[36 * b + t];
            for (int i = 1023; i >= 64; --i) mV[i] = mV[i - 64];
            for (int i = 0; i < 64; ++i) {
                float sum = 0.0f;
                for (int k = 0; k < 32; ++k) sum += mCos[32 * i + k] * s[k];
                mV[i] = sum;
            }
            for (int j = 0; j < 32; ++j) {
                float sum = 0.0f;
                for (int i = 0; i < 8; ++i)
                    sum += mD[j + 64 * i] * mV[128 * i + j] + mD[j + 64 * i + 32] * mV[128 * i + 96 + j];
                out[32 * t + j] += sum;
            }
        }
    }
};

void BM_PlainSynthesisLoop(benchmark::State& state) {
    TPlainSynthesis plain;
    std::vector<float> input(kSamplesPerFrame), out(kSamplesPerFrame, 0.0f);
    FillInput(input.data());
    for (auto _ : state) {
        plain.Period(input.data(), out.data());
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerFrame);
}

} // namespace

BENCHMARK(BM_FilterSynth<false>)->Name("FilterSynth/Scalar");
BENCHMARK(BM_FilterSynth<true>)->Name("FilterSynth/SIMD");
BENCHMARK(BM_PlainSynthesisLoop)->Name("PlainSynthesisLoop");
