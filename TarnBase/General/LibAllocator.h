#pragma once
// TLibAllocator: the one heap of every deliverable. All requests are
// serialised by one lock and handed to the outside MorvikAllocator heap;
// running dry prints a banner and stops the program.
#include <cstddef>
#include <cstdint>
#include <new>

class TCriticalSection;
class TComponent;

class TLibAllocator {
public:
    TLibAllocator();
    ~TLibAllocator();
    TLibAllocator& operator=(const TLibAllocator&) = default;

    unsigned char* Alloc(uint32_t size);
    void Unalloc(unsigned char* block);
    unsigned char* AllocAligned(int size, int alignment);
    void UnallocAligned(unsigned char* block);

    uint32_t GetTotalAlloc() const;
    uint32_t GetMemoryFootprint() const;
    bool IsValid() const { return mValid; }
    void SetTracking(bool on) { mTracking = on; }
    void SetCurrentComponent(TComponent* component) { mCurrentComponent = component; }
    TComponent* GetCurrentComponent() const { return mCurrentComponent; }

    static const char* const kOutOfMemoryBanner;

private:
    [[noreturn]] static void OutOfMemory();

    bool mTracking;
    bool mValid;
    uint32_t mFootprintAddition;
    TComponent* mCurrentComponent;
    TCriticalSection* mLock;
};

TLibAllocator& NotInlinedSingletonTLibAllocator();

// Shared by every deliverable: the stored reference and its first-use flag.
namespace TLibAllocatorSingleton {
extern TLibAllocator* rObject;
extern bool bInitialised;
} // namespace TLibAllocatorSingleton

inline TLibAllocator& GetAllocatorInstance() {
    if (!TLibAllocatorSingleton::bInitialised) {
        TLibAllocatorSingleton::rObject = &NotInlinedSingletonTLibAllocator();
        TLibAllocatorSingleton::bInitialised = true;
    }
    return *TLibAllocatorSingleton::rObject;
}

// Base of classes whose objects live on the library heap.
class TBaseAllocator {
public:
    struct TAllocateObjectWithBaseAllocator {};
    // No conversion to a (null) reference of that struct: binding a null reference is undefined, and no class here
    // needs it.

    TBaseAllocator() = default;
    TBaseAllocator(const TBaseAllocator&) = default;
    TBaseAllocator& operator=(const TBaseAllocator&) = default;

    static void* operator new(std::size_t size) { return GetAllocatorInstance().Alloc(static_cast<uint32_t>(size)); }
    static void* operator new[](std::size_t size) { return GetAllocatorInstance().Alloc(static_cast<uint32_t>(size)); }
    static void operator delete(void* block) {
        if (block) GetAllocatorInstance().Unalloc(static_cast<unsigned char*>(block));
    }
    static void operator delete[](void* block) {
        if (block) GetAllocatorInstance().Unalloc(static_cast<unsigned char*>(block));
    }
    static void* operator new(std::size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}
};
