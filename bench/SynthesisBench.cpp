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
#include "bench/PlainSynthesis.h"

namespace {

void FillInput(float* row) {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int i = 0; i < kSamplesPerFrame; ++i) row[i] = value(random);
}

template <bool Simd>
void BM_FilterSynth(benchmark::State& state) {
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
