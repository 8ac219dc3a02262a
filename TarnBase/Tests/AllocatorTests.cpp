/*
 * Exercises the error code type, the library heap and the recursive lock. The heap is one shared
 * instance, so its tests take the total before they start and compare with it afterwards, rather
 * than expecting zero.
 */
#include "Platform/MorvikAllocator/MorvikAllocator.h"
#include "TarnBase/General/CriticalSection.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibContainers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

TEST(TError, SuccessAndFailureBits) {
    struct Case {
        int32_t code;
        bool ok;
    } cases[] = {
        {0, true}, {0x20000, true}, {0x10000, false}, {0x10010, false}, {0x30002, false},
    };
    // Bit 0x10000 alone decides failure: 0x20000 converts to true, yet 0x30002, which has both
    // bits, does not. Unsuccessful is wider and reports any non-zero code, 0x20000 included.
    for (const Case& c : cases) {
        TError e(c.code);
        EXPECT_EQ(static_cast<bool>(e), c.ok) << std::hex << c.code;
        EXPECT_EQ(e.Unsuccessful() != 0, c.code != 0);
    }
    EXPECT_EQ(TError(0x10020).CheckError(TError::Failure), 0x10000);
}

TEST(TLibAllocator, AlignedBlocksAreAlignedAndFreed) {
    TLibAllocator& heap = GetAllocatorInstance();
    uint32_t before = heap.GetTotalAlloc();
    for (int alignment : {4, 8, 16, 64, 4096}) {
        unsigned char* block = heap.AllocAligned(100, alignment);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
        std::memset(block, 0xAB, 100); // the sanitizer checks the 100 bytes are ours
        // Blocks from AllocAligned go back through UnallocAligned, not Unalloc.
        heap.UnallocAligned(block);
    }
    EXPECT_EQ(heap.GetTotalAlloc(), before);
}

TEST(TLibAllocator, NullBlocksAreHarmless) {
    TLibAllocator& heap = GetAllocatorInstance();
    uint32_t before = heap.GetTotalAlloc();
    heap.Unalloc(nullptr);
    struct Obj : TBaseAllocator {
        int x = 1;
    };
    Obj* none = nullptr;
    // The language leaves open whether delete on a null pointer calls the deallocation function,
    // so the total must hold either way.
    delete none;
    EXPECT_EQ(heap.GetTotalAlloc(), before);
}

TEST(TLibAllocator, ContainersUseTheLibraryHeap) {
    TLibAllocator& heap = GetAllocatorInstance();
    uint32_t before = heap.GetTotalAlloc();
    {
        TLibVector<int> v(1000, 7);
        // 1000 ints of 4 bytes make 4000; the heap may add its own overhead, hence at least.
        EXPECT_GE(heap.GetTotalAlloc(), before + 4000);
        TLibMap<int, int> m{{1, 2}};
        TLibList<int> l{1, 2, 3};
        TLibSet<int> s{3, 1};
        EXPECT_EQ(*s.begin(), 1);
    }
    EXPECT_EQ(heap.GetTotalAlloc(), before);
}

using TLibAllocatorDeathTest = ::testing::Test;
TEST(TLibAllocatorDeathTest, ExhaustedHeapPrintsBannerAndStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The failure is armed inside the statement, so it takes effect in the child process and the
    // heap of the parent keeps working.
    EXPECT_DEATH(
        {
            MorvikFailAfter(0);
            GetAllocatorInstance().Alloc(16);
        },
        "Game over man! Out of memory!");
}

TEST(TCriticalSection, RecursiveHolderBlocksOthersUntilFullyReleased) {
    TCriticalSection lock;
    lock.Lock();
    lock.Lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        lock.Lock();
        entered = true;
        lock.Release();
    });
    lock.Release();
    // The pause gives the other thread time to reach the lock. If it is slow to start, the check
    // below still passes, so timing cannot cause a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered);
    lock.Release();
    other.join();
    EXPECT_TRUE(entered);
}
