/*
 * Formats the figures that Init last fetched from Windows; before Init they are all zero.
 */
#include "TarnBase/General/Memory.h"

#include <cinttypes>
#include <cstdio>

MEMORYSTATUS TMemory::m_Status = {};

void TMemory::Init() {
    m_Status.dwLength = sizeof m_Status;
    GlobalMemoryStatus(&m_Status);
}

void TMemory::Describe(TString* text) {
    char buffer[8192];
    int used = 0;
    // snprintf returns the length the text would have needed, so used can pass the buffer's end;
    // the check then drops further pieces instead of writing outside it.
    auto add = [&](const char* format, auto... values) {
        if (used < int(sizeof buffer))
            used += std::snprintf(buffer + used, sizeof buffer - size_t(used), format, values...);
    };
    auto sizes = [&](uint64_t total, uint64_t available) {
        // Shifting by 10 divides by 1024: 65536 bytes print as 64K.
        add(" Total     - %" PRId64 "K\n", int64_t(total >> 10));
        add(" Available - %" PRId64 "K\n", int64_t(available >> 10));
    };
    add("Memory Load- %d\n", GetMemoryLoad());
    add("Physical:\n");
    sizes(GetTotalPhysicalMemory(), GetAvailablePhysicalMemory());
    add("PageFile:\n");
    sizes(GetTotalPageFileMemory(), GetAvailablePageFileMemory());
    add("Virtual:\n");
    sizes(GetTotalVirtualMemory(), GetAvailableVirtualMemory());
    text->Append(buffer);
}
