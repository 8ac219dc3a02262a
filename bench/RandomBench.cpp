// TMTRand against std::mt19937, per number drawn, and the distributions that
// sit on it against their nearest standard counterparts.
#include "TarnBase/Maths/RandomAlgorithms.h"
#include "TarnBase/Maths/RandomIsaac.h"
#include "TarnBase/Maths/RandomMersenne.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kBatch = 4096;

// Draws kBatch numbers per iteration and sums them, so that the work is kept
// and the per-number rate is reported.
template <class Sum, class Draw>
void SumBatches(benchmark::State& state, Draw draw) {
    for (auto _ : state) {
        Sum sum = 0;
        for (int i = 0; i < kBatch; ++i) sum += draw();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_TMTRand_iRand32(benchmark::State& state) {
    TMTRand mt;
    SumBatches<uint32_t>(state, [&] { return mt.iRand32(); });
}
BENCHMARK(BM_TMTRand_iRand32);

void BM_StdMt19937(benchmark::State& state) {
    std::mt19937 mt(5489);
    SumBatches<uint32_t>(state, [&] { return static_cast<uint32_t>(mt()); });
}
BENCHMARK(BM_StdMt19937);

void BM_TIsaacRand8_iRand32(benchmark::State& state) {
    TIsaacRand<8> isaac;
    SumBatches<uint32_t>(state, [&] { return isaac.iRand32(); });
}
BENCHMARK(BM_TIsaacRand8_iRand32);

void BM_TMTRand_iRandm(benchmark::State& state) {
    TRandomAlgorithms<TMTRand> r;
    SumBatches<int>(state, [&] { return r.iRandm(100); });
}
BENCHMARK(BM_TMTRand_iRandm);

void BM_StdUniformInt(benchmark::State& state) {
    std::mt19937 mt(5489);
    std::uniform_int_distribution<int> dist(0, 99);
    SumBatches<int>(state, [&] { return dist(mt); });
}
BENCHMARK(BM_StdUniformInt);

void BM_TMTRand_fRand(benchmark::State& state) {
    TRandomAlgorithms<TMTRand> r;
    SumBatches<float>(state, [&] { return r.fRand(); });
}
BENCHMARK(BM_TMTRand_fRand);

void BM_StdUniformReal(benchmark::State& state) {
    std::mt19937 mt(5489);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    SumBatches<float>(state, [&] { return dist(mt); });
}
BENCHMARK(BM_StdUniformReal);

} // namespace
