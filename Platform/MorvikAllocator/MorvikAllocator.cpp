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

std::atomic<uint64_t> g_totalBytes{0};
std::atomic<uint64_t> g_peakBytes{0};
std::atomic<int> g_failAfter{-1};

bool ShouldFail() {
    int left = g_failAfter.load();
    while (left >= 0) {
        if (left == 0) return true;
        if (g_failAfter.compare_exchange_weak(left, left - 1)) return false;
    }
    return false;
}
} // namespace

void* EMalloc(unsigned int size) {
    if (ShouldFail()) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!header) return nullptr;
    header->size = size;
    uint64_t now = g_totalBytes.fetch_add(size) + size;
    uint64_t peak = g_peakBytes.load();
    while (now > peak && !g_peakBytes.compare_exchange_weak(peak, now)) {}
    return header + 1;
}

void EFree(void* block) {
    if (!block) return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    g_totalBytes.fetch_sub(header->size);
    std::free(header);
}

uint32_t ETotalAlloc() { return static_cast<uint32_t>(g_totalBytes.load()); }

// The footprint is the most the heap has held at once, headers left out.
uint32_t EMemFootPrint() { return static_cast<uint32_t>(g_peakBytes.load()); }

void MorvikFailAfter(int count) { g_failAfter.store(count); }
void MorvikResetFailure() { g_failAfter.store(-1); }
