#pragma once
// 16-byte aligned allocation on the library heap. Arrays keep their element
// count in the four bytes in front of the first element, which itself is
// 16-byte aligned; elements are constructed in index order and destroyed in
// reverse order.
#include <cstdint>
#include <new>

void* AllocAligned16(uint32_t size);
void FreeAligned16(void* block);

// size + 16 bytes aligned 16; hands out the address 12 bytes in, where the
// caller keeps the count, so the elements start 16 bytes in. Null when the
// heap refuses.
void* AllocAlignedArray16(uint32_t size);
// Takes the address AllocAlignedArray16 handed out.
void FreeAlignedArray16(void* countAddress);

template <class T>
T* NewAlignedArray(int count) {
    if (count <= 0) return nullptr;
    void* raw = AllocAlignedArray16(uint32_t(sizeof(T)) * uint32_t(count));
    if (!raw) return nullptr;
    *static_cast<int32_t*>(raw) = count;
    T* elements = reinterpret_cast<T*>(static_cast<unsigned char*>(raw) + 4);
    for (int i = 0; i < count; ++i) new (&elements[i]) T();
    return elements;
}

template <class T>
int AlignedArrayCount(const T* elements) {
    return elements ? *reinterpret_cast<const int32_t*>(reinterpret_cast<const unsigned char*>(elements) - 4) : 0;
}

template <class T>
void DeleteAlignedArray(T* elements) {
    if (!elements) return;
    for (int i = AlignedArrayCount(elements) - 1; i >= 0; --i) elements[i].~T();
    FreeAlignedArray16(reinterpret_cast<unsigned char*>(elements) - 4);
}
