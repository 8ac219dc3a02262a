/*
 * Measures a call as the difference between two readings: the entry hook stores the current time
 * or heap total under the call's slot, and the exit hook subtracts that from a fresh reading and
 * sends one line to the debugger output.
 */
#include "TarnBase/General/FunctionTrackers.h"

#include <cstdio>

#include "Platform/Win32/windows.h"
#include "TarnBase/General/LibAllocator.h"

// Slots from 30 up lie outside the tables: such calls are ignored.

TFunctionTimeTracker::TFunctionTimeTracker() {
    for (TTime& time : mEntryTimes) time = TTime::Zero;
}

void TFunctionTimeTracker::OnFunctionEntry(const char*, uint32_t slot) {
    if (slot < kSlots) mEntryTimes[slot] = GetGlobalTime().GetTime();
}

// The entry is not cleared afterwards; an exit whose slot never saw an entry measures from the
// constructor's zero.
void TFunctionTimeTracker::OnFunctionExit(const char* name, uint32_t slot) {
    if (slot >= kSlots) return;
    char text[256];
    std::snprintf(text, sizeof text, "Time spent in function %s: %f\r\n", name ? name : "",
                  (GetTimeNow() - mEntryTimes[slot]).GetDoubleSeconds());
    OutputDebugStringA(text);
}

TFunctionMemoryTracker::TFunctionMemoryTracker() {
    for (int& count : mEntryCounts) count = 0;
}

void TFunctionMemoryTracker::OnFunctionEntry(const char*, uint32_t slot) {
    if (slot < kSlots) mEntryCounts[slot] = static_cast<int>(GetAllocatorInstance().GetTotalAlloc());
}

void TFunctionMemoryTracker::OnFunctionExit(const char* name, uint32_t slot) {
    if (slot >= kSlots) return;
    char text[256];
    // The result is signed: with 5000 bytes at entry and 4200 at exit, the line reports -800.
    std::snprintf(text, sizeof text, "Memory allocated in function %s: %d\r\n", name ? name : "",
                  static_cast<int>(GetAllocatorInstance().GetTotalAlloc()) - mEntryCounts[slot]);
    OutputDebugStringA(text);
}
