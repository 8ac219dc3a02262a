#include "Platform/MorvikAllocator/MorvikAllocator.h"

#include <atomic>
#include <cstdlib>
#include <cstddef>

namespace {
// Header kept in front of every block; 16 bytes keeps the payload as aligned
// as malloc's own.
struct alignas(16) BlockHeader {
    std::size_t size;
};

// The heap is only ever called under its caller's one lock, so the counts are
// changed with plain loads and stores; they are atomics only so that the
// statistics calls, which come without the lock, read a whole value (the
// relaxed order: a statistic may lag a moment behind).
std::atomic<uint64_t> g_totalBytes{0};
std::atomic<uint64_t> g_peakBytes{0};
std::atomic<int> g_failAfter{-1};

bool ShouldFail() {
    int left = g_failAfter.load(std::memory_order_relaxed);
    if (left < 0) return false;
    if (left == 0) return true;
    g_failAfter.store(left - 1, std::memory_order_relaxed);
    return false;
}
} // namespace

void* EMalloc(unsigned int size) {
    if (ShouldFail()) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!header) return nullptr;
    header->size = size;
    uint64_t now = g_totalBytes.load(std::memory_order_relaxed) + size;
    g_totalBytes.store(now, std::memory_order_relaxed);
    if (now > g_peakBytes.load(std::memory_order_relaxed)) g_peakBytes.store(now, std::memory_order_relaxed);
    return header + 1;
}

void EFree(void* block) {
    if (!block) return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    g_totalBytes.store(g_totalBytes.load(std::memory_order_relaxed) - header->size, std::memory_order_relaxed);
    std::free(header);
}

uint32_t ETotalAlloc() { return static_cast<uint32_t>(g_totalBytes.load(std::memory_order_relaxed)); }

// The footprint is the most the heap has held at once, headers left out.
uint32_t EMemFootPrint() { return static_cast<uint32_t>(g_peakBytes.load(std::memory_order_relaxed)); }

void MorvikFailAfter(int count) { g_failAfter.store(count); }
void MorvikResetFailure() { g_failAfter.store(-1); }
