#pragma once
// Stand-in for the MorvikAllocator heap that sits under TLibAllocator.
// Blocks come from the C heap with a small header recording their size, so the
// statistics calls can report live bytes. Tests can make the heap run dry.
// EMalloc and EFree must be called under one lock (TLibAllocator's); the
// statistics calls and the test seams may be called from anywhere.
#include <cstdint>

void* EMalloc(unsigned int size);
void EFree(void* block);
uint32_t ETotalAlloc();
uint32_t EMemFootPrint();

// Test seams: after `count` more successful EMalloc calls every call returns
// null, until MorvikResetFailure. A negative count means never fail.
void MorvikFailAfter(int count);
void MorvikResetFailure();
