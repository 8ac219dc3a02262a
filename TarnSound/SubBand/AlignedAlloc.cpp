/*
 * Gets and returns 16-byte aligned blocks through the library allocator, with null accepted when
 * freeing.
 */
#include "TarnSound/SubBand/AlignedAlloc.h"

#include "TarnBase/General/LibAllocator.h"

void* AllocAligned16(uint32_t size) { return GetAllocatorInstance().AllocAligned(int(size), 16); }

void FreeAligned16(void* block) {
    if (block) GetAllocatorInstance().UnallocAligned(static_cast<unsigned char*>(block));
}

void* AllocAlignedArray16(uint32_t size) {
    unsigned char* block = GetAllocatorInstance().AllocAligned(int(size + 16), 16);
    // A block at 0x1000 yields 0x100C for the count, so elements begin at 0x1010.
    return block ? block + 12 : nullptr;
}

void FreeAlignedArray16(void* countAddress) {
    if (countAddress) GetAllocatorInstance().UnallocAligned(static_cast<unsigned char*>(countAddress) - 12);
}
