// The library heap beside the C heap: one allocation and its release, of a
// few small sizes in turn, on one thread and on eight at once.
#include "TarnBase/General/LibAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

namespace {
// Sizes typical of nodes, short strings and small vectors.
constexpr uint32_t kSizes[8] = {16, 24, 32, 48, 64, 40, 96, 128};

void AllocFree_TLibAllocator(benchmark::State& state) {
    TLibAllocator& heap = GetAllocatorInstance();
    unsigned turn = 0;
    for (auto _ : state) {
        unsigned char* block = heap.Alloc(kSizes[turn++ & 7]);
        benchmark::DoNotOptimize(block);
        heap.Unalloc(block);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(AllocFree_TLibAllocator)->Threads(1)->Threads(8)->UseRealTime();

void AllocFree_malloc(benchmark::State& state) {
    unsigned turn = 0;
    for (auto _ : state) {
        void* block = std::malloc(kSizes[turn++ & 7]);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(AllocFree_malloc)->Threads(1)->Threads(8)->UseRealTime();

// Many blocks alive at once, released in the order they were made, as a
// parsed document's nodes are.
constexpr int kBatch = 256;

void AllocBatch_TLibAllocator(benchmark::State& state) {
    TLibAllocator& heap = GetAllocatorInstance();
    unsigned char* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[i] = heap.Alloc(kSizes[i & 7]);
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBatch; ++i) heap.Unalloc(blocks[i]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}
BENCHMARK(AllocBatch_TLibAllocator)->Threads(1)->Threads(8)->UseRealTime();

void AllocBatch_malloc(benchmark::State& state) {
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[i] = std::malloc(kSizes[i & 7]);
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBatch; ++i) std::free(blocks[i]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}
BENCHMARK(AllocBatch_malloc)->Threads(1)->Threads(8)->UseRealTime();
} // namespace
