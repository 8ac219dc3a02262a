#pragma once
// Stand-in for the Granny runtime's statistics: its counters (reset, and
// their peaks) and the walk over the allocations it holds. Headless the
// runtime allocates nothing of its own; tests record allocations to walk.
#include <cstdint>

struct granny_allocation_header;

struct granny_allocation_information {
    const void* Memory;
    int32_t RequestedSize;
    int32_t ActualSize;
    const char* SourceFileName;
    int32_t SourceLineNumber;
};

void GrannyResetCounters();
void GrannyResetCounterPeaks();
int32_t GrannyGetCounterCount();

// The allocations in the order made: Begin is the first (equal to End when
// there is none), Next the one after.
granny_allocation_header* GrannyAllocationsBegin();
granny_allocation_header* GrannyAllocationsEnd();
granny_allocation_header* GrannyNextAllocation(granny_allocation_header* current);
void GrannyGetAllocationInformation(granny_allocation_header* header, granny_allocation_information* information);

// Test seams: an allocation of that size to walk, all of them gone, and how
// often the counters and their peaks were reset.
void GrannyRecordTestAllocation(int32_t size);
void GrannyClearTestAllocations();
int32_t GrannyGetCounterResets();
int32_t GrannyGetCounterPeakResets();
