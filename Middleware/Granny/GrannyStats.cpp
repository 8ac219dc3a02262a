/*
 * Counts reset requests and lets a caller walk recorded allocations by header pointer. A walk
 * starts at Begin and calls Next until it gets the End pointer, which is a separate static header
 * and not part of the list.
 */
#include "Middleware/Granny/GrannyStats.h"

#include <cstddef>
#include <deque>

struct granny_allocation_header {
    int32_t Size;
};

namespace {

// A deque keeps the headers where they are while more are recorded.
std::deque<granny_allocation_header>& Allocations() {
    static std::deque<granny_allocation_header> allocations;
    return allocations;
}

int32_t g_CounterResets = 0;
int32_t g_PeakResets = 0;

// One past the last header: the walk's end marker.
granny_allocation_header* EndMarker() {
    // Being its own object, it never shares an address with a recorded header.
    static granny_allocation_header end{0};
    return &end;
}

} // namespace

void GrannyResetCounters() { ++g_CounterResets; }
void GrannyResetCounterPeaks() { ++g_PeakResets; }
int32_t GrannyGetCounterCount() { return 0; }

granny_allocation_header* GrannyAllocationsBegin() {
    return Allocations().empty() ? EndMarker() : &Allocations().front();
}

granny_allocation_header* GrannyAllocationsEnd() { return EndMarker(); }

// A deque is not contiguous, so the next header is found by searching for the current address, not
// by adding one. The last header or an unknown pointer leads to the end marker.
granny_allocation_header* GrannyNextAllocation(granny_allocation_header* current) {
    std::deque<granny_allocation_header>& allocations = Allocations();
    for (std::size_t i = 0; i + 1 < allocations.size(); ++i)
        if (&allocations[i] == current) return &allocations[i + 1];
    return EndMarker();
}

void GrannyGetAllocationInformation(granny_allocation_header* header, granny_allocation_information* information) {
    if (!information) return;
    const int32_t size = header ? header->Size : 0;
    *information = {header, size, size, "", 0};
}

void GrannyRecordTestAllocation(int32_t size) { Allocations().push_back({size}); }
// Header pointers handed out earlier are invalid after this.
void GrannyClearTestAllocations() { Allocations().clear(); }
int32_t GrannyGetCounterResets() { return g_CounterResets; }
int32_t GrannyGetCounterPeakResets() { return g_PeakResets; }
