#include "Platform/MorvikAllocator/MorvikAllocator.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace {
// Header kept in front of every block; 16 bytes keeps the payload as aligned
// as malloc's own. A free small block keeps its free-list link in it.
struct alignas(16) BlockHeader {
    union {
        struct {
            uint32_t size;      // as asked for, for the statistics
            uint32_t sizeClass; // 0: a block of its own from the C heap
        };
        BlockHeader* next;
    };
};
static_assert(sizeof(BlockHeader) == 16);

// Small blocks come in classes of 16-byte steps up to 512 bytes. They are
// cut from large slabs and go back to their class's free list, never to the
// C heap, as a game heap does: the run's small blocks are reused at the cost
// of one list operation each. Under a sanitizer every block is the C heap's
// own, so that overruns, use after release and leaks stay visible.
constexpr uint32_t kGranule = 16;
constexpr uint32_t kSmallClasses = 32;
constexpr std::size_t kSlabBytes = 256 * 1024;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

BlockHeader* g_freeLists[kSmallClasses + 1];
char* g_slabCursor = nullptr;
char* g_slabLimit = nullptr;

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

uint32_t ClassOf(unsigned int size) {
    if (!kPooled || size > kSmallClasses * kGranule) return 0;
    return size == 0 ? 1 : (size + kGranule - 1) / kGranule;
}

BlockHeader* TakeSmall(uint32_t sizeClass) {
    if (BlockHeader* block = g_freeLists[sizeClass]) {
        g_freeLists[sizeClass] = block->next;
        // The list runs through blocks scattered over the heap: fetching the
        // next one now hides its cache miss behind this request's work.
        if (block->next) __builtin_prefetch(block->next, 1);
        return block;
    }
    std::size_t bytes = sizeof(BlockHeader) + sizeClass * kGranule;
    if (static_cast<std::size_t>(g_slabLimit - g_slabCursor) < bytes) {
        // The rest of the old slab is too small for this class and stays unused.
        char* slab = static_cast<char*>(std::malloc(kSlabBytes));
        if (!slab) return nullptr;
        g_slabCursor = slab;
        g_slabLimit = slab + kSlabBytes;
    }
    auto* block = reinterpret_cast<BlockHeader*>(g_slabCursor);
    g_slabCursor += bytes;
    return block;
}

void Count(int64_t change) {
    uint64_t now = g_totalBytes.load(std::memory_order_relaxed) + static_cast<uint64_t>(change);
    g_totalBytes.store(now, std::memory_order_relaxed);
    if (now > g_peakBytes.load(std::memory_order_relaxed)) g_peakBytes.store(now, std::memory_order_relaxed);
}
} // namespace

void* EMalloc(unsigned int size) {
    if (ShouldFail()) return nullptr;
    uint32_t sizeClass = ClassOf(size);
    auto* header =
        sizeClass ? TakeSmall(sizeClass) : static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!header) return nullptr;
    header->size = size;
    header->sizeClass = sizeClass;
    Count(size);
    return header + 1;
}

void EFree(void* block) {
    if (!block) return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    Count(-static_cast<int64_t>(header->size));
    uint32_t sizeClass = header->sizeClass;
    if (sizeClass == 0) {
        std::free(header);
        return;
    }
    header->next = g_freeLists[sizeClass];
    g_freeLists[sizeClass] = header;
}

uint32_t ETotalAlloc() { return static_cast<uint32_t>(g_totalBytes.load(std::memory_order_relaxed)); }

// The footprint is the most the heap has held at once, headers left out.
uint32_t EMemFootPrint() { return static_cast<uint32_t>(g_peakBytes.load(std::memory_order_relaxed)); }

void MorvikFailAfter(int count) { g_failAfter.store(count); }
void MorvikResetFailure() { g_failAfter.store(-1); }
