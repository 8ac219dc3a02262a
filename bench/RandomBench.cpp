// TMTRand against std::mt19937, per number drawn, and the distributions that
// sit on it against their nearest standard counterparts.
#include "TarnBase/Maths/RandomAlgorithms.h"
#include "TarnBase/Maths/RandomIsaac.h"
#include "TarnBase/Maths/RandomMersenne.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kBatch = 4096;

void BM_TMTRand_iRand32(benchmark::State& state) {
    TMTRand mt;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kBatch; ++i) sum += mt.iRand32();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_TMTRand_iRand32);

void BM_StdMt19937(benchmark::State& state) {
    std::mt19937 mt(5489);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kBatch; ++i) sum += static_cast<uint32_t>(mt());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_StdMt19937);

void BM_TIsaacRand8_iRand32(benchmark::State& state) {
    TIsaacRand<8> isaac;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kBatch; ++i) sum += isaac.iRand32();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_TIsaacRand8_iRand32);

void BM_TMTRand_iRandm(benchmark::State& state) {
    TRandomAlgorithms<TMTRand> r;
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kBatch; ++i) sum += r.iRandm(100);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_TMTRand_iRandm);

void BM_StdUniformInt(benchmark::State& state) {
    std::mt19937 mt(5489);
    std::uniform_int_distribution<int> dist(0, 99);
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kBatch; ++i) sum += dist(mt);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_StdUniformInt);

void BM_TMTRand_fRand(benchmark::State& state) {
    TRandomAlgorithms<TMTRand> r;
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < kBatch; ++i) sum += r.fRand();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_TMTRand_fRand);

void BM_StdUniformReal(benchmark::State& state) {
    std::mt19937 mt(5489);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < kBatch; ++i) sum += dist(mt);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_StdUniformReal);

} // namespace
