#include "Platform/MorvikAllocator/MorvikAllocator.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace {
// Small blocks (up to 512 bytes, in classes of 16-byte steps) carry no
// header. They are cut from runs of 64 KiB that each hold one class only, so
// a class's blocks lie side by side in address order and a parse that makes
// thousands of nodes writes memory in a few sequential streams. A run starts
// with its class and the size asked for each of its blocks (for the
// statistics); the block's run is found by rounding its address down. Runs
// come from one reserved stretch of address space, so whether a block is a
// small one is a range test. Small blocks go back to their class's free list,
// never to the system, as a game heap does.
//
// Larger blocks come from the C heap behind a 16-byte header holding their
// size. Under a sanitizer every block does, so that overruns, use after
// release and leaks stay visible.
constexpr uint32_t kGranule = 16;
constexpr uint32_t kSmallClasses = 32;
constexpr std::size_t kRunBytes = 64 * 1024;
constexpr std::size_t kReserveBytes = std::size_t(4) << 30; // address space only
constexpr std::size_t kCommitBytes = std::size_t(4) << 20;  // made usable this much at a time
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
// gcc names the sanitizers with macros, clang through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MORVIK_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(MORVIK_UNDER_SANITIZER)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

struct alignas(16) LargeHeader {
    uint32_t size; // as asked for, for the statistics
};
static_assert(sizeof(LargeHeader) == 16);

struct FreeBlock {
    FreeBlock* next;
};

// A run starts with its class, then one size per block.
struct RunHeader {
    uint32_t sizeClass;
};
constexpr uint32_t kSizesOffset = sizeof(RunHeader);

// What a class's runs look like, worked out once.
struct ClassShape {
    uint32_t blockBytes;
    uint32_t firstBlock; // offset of the first block in its run
    uint32_t blocks;
    uint32_t reciprocal; // ceil(2^32 / blockBytes): offset / blockBytes by one multiply
};

struct ClassState {
    FreeBlock* freeList = nullptr;
    char* cursor = nullptr; // the rest of the newest run, not yet handed out
    char* limit = nullptr;
};

constexpr ClassShape MakeShape(uint32_t sizeClass) {
    ClassShape shape{};
    shape.blockBytes = sizeClass * kGranule;
    auto first = [](uint32_t blocks) {
        return static_cast<uint32_t>((kSizesOffset + 2 * blocks + kGranule - 1) & ~(kGranule - 1));
    };
    uint32_t blocks = static_cast<uint32_t>(kRunBytes / shape.blockBytes);
    while (first(blocks) + blocks * shape.blockBytes > kRunBytes) --blocks;
    shape.blocks = blocks;
    shape.firstBlock = first(blocks);
    shape.reciprocal = static_cast<uint32_t>(((uint64_t(1) << 32) + shape.blockBytes - 1) / shape.blockBytes);
    return shape;
}

// Worked out at compile time: the heap may be called before any static
// initialiser of this library has run.
struct Classes {
    ClassShape shape[kSmallClasses + 1] = {};
    constexpr Classes() {
        for (uint32_t c = 1; c <= kSmallClasses; ++c) shape[c] = MakeShape(c);
    }
};
constexpr Classes kClasses;

ClassState g_classes[kSmallClasses + 1];
char* g_regionBase = nullptr; // null: no region, every block is a large one
char* g_regionEnd = nullptr;
char* g_regionUsed = nullptr;      // runs handed out up to here
char* g_regionCommitted = nullptr; // usable up to here
bool g_regionTried = false;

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

void Count(int64_t change) {
    uint64_t now = g_totalBytes.load(std::memory_order_relaxed) + static_cast<uint64_t>(change);
    g_totalBytes.store(now, std::memory_order_relaxed);
    if (now > g_peakBytes.load(std::memory_order_relaxed)) g_peakBytes.store(now, std::memory_order_relaxed);
}

void ReserveRegion() {
    g_regionTried = true;
    void* base = mmap(nullptr, kReserveBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return;
    // Runs start on a multiple of their size, and committed stretches on a
    // huge page's boundary; mmap gives whole pages.
    char* start = static_cast<char*>(base);
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + kHugePageBytes - 1) &
                                            ~uintptr_t(kHugePageBytes - 1));
    g_regionBase = g_regionUsed = g_regionCommitted = aligned;
    g_regionEnd = start + kReserveBytes;
}

char* NewRun() {
    if (!g_regionTried) ReserveRegion();
    if (!g_regionBase || g_regionEnd - g_regionUsed < static_cast<std::ptrdiff_t>(kRunBytes)) return nullptr;
    if (g_regionUsed == g_regionCommitted) {
        std::size_t bytes = std::min<std::size_t>(kCommitBytes, static_cast<std::size_t>(g_regionEnd - g_regionUsed));
        bytes &= ~(kRunBytes - 1);
        if (mprotect(g_regionCommitted, bytes, PROT_READ | PROT_WRITE) != 0) return nullptr;
        // A parsed document's nodes are spread over many runs; huge pages
        // spare the address translations a walk over them would miss on.
        madvise(g_regionCommitted, bytes, MADV_HUGEPAGE);
        g_regionCommitted += bytes;
    }
    char* run = g_regionUsed;
    g_regionUsed += kRunBytes;
    return run;
}

bool IsSmall(const void* block) {
    const char* at = static_cast<const char*>(block);
    return at >= g_regionBase && at < g_regionUsed;
}

RunHeader* RunOf(const void* block) {
    return reinterpret_cast<RunHeader*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kRunBytes - 1));
}

uint16_t& SizeSlot(RunHeader* run, const ClassShape& shape, const void* block) {
    uint64_t offset =
        static_cast<uint64_t>(static_cast<const char*>(block) - reinterpret_cast<char*>(run)) - shape.firstBlock;
    auto* sizes = reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(run) + kSizesOffset);
    return sizes[(offset * shape.reciprocal) >> 32];
}

void* TakeSmall(uint32_t sizeClass, unsigned int size) {
    ClassState& state = g_classes[sizeClass];
    const ClassShape& shape = kClasses.shape[sizeClass];
    char* block;
    if (FreeBlock* free = state.freeList) {
        state.freeList = free->next;
        // The next free block is most likely cold: fetching it now hides its
        // miss behind this request's work.
        if (free->next) __builtin_prefetch(free->next, 1);
        block = reinterpret_cast<char*>(free);
    } else {
        if (state.cursor == state.limit) {
            char* run = NewRun();
            if (!run) return nullptr;
            reinterpret_cast<RunHeader*>(run)->sizeClass = sizeClass;
            state.cursor = run + shape.firstBlock;
            state.limit = state.cursor + static_cast<std::size_t>(shape.blocks) * shape.blockBytes;
        }
        block = state.cursor;
        state.cursor += shape.blockBytes;
    }
    SizeSlot(RunOf(block), shape, block) = static_cast<uint16_t>(size);
    return block;
}

void* TakeLarge(unsigned int size) {
    auto* header = static_cast<LargeHeader*>(std::malloc(sizeof(LargeHeader) + size));
    if (!header) return nullptr;
    header->size = size;
    return header + 1;
}
} // namespace

void* EMalloc(unsigned int size) {
    if (ShouldFail()) return nullptr;
    void* block = nullptr;
    if (kPooled && size <= kSmallClasses * kGranule) {
        block = TakeSmall(size == 0 ? 1 : (size + kGranule - 1) / kGranule, size);
    }
    if (!block) block = TakeLarge(size);
    if (block) Count(size);
    return block;
}

void EFree(void* block) {
    if (!block) return;
    if (!IsSmall(block)) {
        auto* header = static_cast<LargeHeader*>(block) - 1;
        Count(-static_cast<int64_t>(header->size));
        std::free(header);
        return;
    }
    RunHeader* run = RunOf(block);
    uint32_t sizeClass = run->sizeClass;
    Count(-static_cast<int64_t>(SizeSlot(run, kClasses.shape[sizeClass], block)));
    auto* free = static_cast<FreeBlock*>(block);
    free->next = g_classes[sizeClass].freeList;
    g_classes[sizeClass].freeList = free;
}

uint32_t ETotalAlloc() { return static_cast<uint32_t>(g_totalBytes.load(std::memory_order_relaxed)); }

// The footprint is the most the heap has held at once, headers left out.
uint32_t EMemFootPrint() { return static_cast<uint32_t>(g_peakBytes.load(std::memory_order_relaxed)); }

void MorvikFailAfter(int count) { g_failAfter.store(count); }
void MorvikResetFailure() { g_failAfter.store(-1); }
