#include "TarnBase/General/LibAllocator.h"

#include "Platform/MorvikAllocator/MorvikAllocator.h"
#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/CriticalSection.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace TLibAllocatorSingleton {
TLibAllocator* rObject = nullptr;
bool bInitialised = false;
} // namespace TLibAllocatorSingleton

const char* const TLibAllocator::kOutOfMemoryBanner =
    "*****************************\nGame over man! Out of memory!\n*****************************\n";

TLibAllocator::TLibAllocator() : mTracking(false), mValid(false), mFootprintAddition(0), mCurrentComponent(nullptr) {
    _MorvikExpandMsg("%s", "");
    // The lock comes from the C run-time heap, never from this allocator.
    void* place = std::malloc(sizeof(TCriticalSection));
    mLock = new (place) TCriticalSection;
    mLock->TCriticalSection::Lock();
    TViewStack::Initialise();
    mValid = true;
    mLock->TCriticalSection::Release();
}

TLibAllocator::~TLibAllocator() {
    mLock->TCriticalSection::Lock();
    TViewStack::ShutDown();
    mValid = false;
    mLock->TCriticalSection::Release();
    mLock->~TCriticalSection();
    std::free(mLock);
}

void TLibAllocator::OutOfMemory() {
    OutputDebugStringA(kOutOfMemoryBanner);
    // Headless, the debugger output may go nowhere: the banner also goes to
    // standard error so the reason the program stopped is never lost.
    std::fputs(kOutOfMemoryBanner, stderr);
    DebugBreak();
    std::abort();
}

// The lock is always exactly a TCriticalSection (made by the constructor), so
// its operations are called without the virtual dispatch.
unsigned char* TLibAllocator::Alloc(uint32_t size) {
    mLock->TCriticalSection::Lock();
    void* block = EMalloc(size);
    if (!block) OutOfMemory();
    mLock->TCriticalSection::Release();
    return static_cast<unsigned char*>(block);
}

void TLibAllocator::Unalloc(unsigned char* block) {
    mLock->TCriticalSection::Lock();
    EFree(block);
    mLock->TCriticalSection::Release();
}

// The raw block's address is kept in the pointer-sized slot just before the
// returned address (a full pointer on this 64-bit build).
unsigned char* TLibAllocator::AllocAligned(int size, int alignment) {
    const uintptr_t slot = sizeof(void*);
    mLock->TCriticalSection::Lock();
    void* raw = EMalloc(static_cast<unsigned int>(size + alignment) + static_cast<unsigned int>(slot));
    if (!raw) OutOfMemory();
    mLock->TCriticalSection::Release();
    uintptr_t base = reinterpret_cast<uintptr_t>(raw);
    uintptr_t align = static_cast<uintptr_t>(alignment);
    uintptr_t aligned = ((base + slot) & ~(align - 1)) + align;
    std::memcpy(reinterpret_cast<void*>(aligned - slot), &raw, slot);
    return reinterpret_cast<unsigned char*>(aligned);
}

void TLibAllocator::UnallocAligned(unsigned char* block) {
    void* raw;
    std::memcpy(&raw, block - sizeof(void*), sizeof(void*));
    mLock->TCriticalSection::Lock();
    EFree(raw);
    mLock->TCriticalSection::Release();
}

uint32_t TLibAllocator::GetTotalAlloc() const { return ETotalAlloc(); }
uint32_t TLibAllocator::GetMemoryFootprint() const { return EMemFootPrint() + mFootprintAddition; }

TLibAllocator& NotInlinedSingletonTLibAllocator() {
    static TLibAllocator allocator;
    return allocator;
}

// The first call comes from TarnBase's own static initialisation, before any
// other thread exists.
namespace {
[[maybe_unused]] const bool g_allocatorBuilt = (GetAllocatorInstance(), true);
}
