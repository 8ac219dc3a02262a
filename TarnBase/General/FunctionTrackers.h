#pragma once
// Listeners of the debug library's function tracker: for each tracked
// function, TFunctionTimeTracker writes to the debugger output how long it
// ran and TFunctionMemoryTracker how much the heap grew while it ran. Each
// keeps one entry per tracker slot; an object serves one thread of tracked
// calls.
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/Time.h"

class TFunctionTimeTracker : public TiFunctionTrackerListener {
public:
    static constexpr uint32_t kSlots = 30;

    TFunctionTimeTracker();
    // Entry: the slot's time is now.
    void OnFunctionEntry(const char* name, uint32_t slot) override;
    // Exit: "Time spent in function <name>: <seconds>".
    void OnFunctionExit(const char* name, uint32_t slot) override;

private:
    TTime mEntryTimes[kSlots];
};

class TFunctionMemoryTracker : public TiFunctionTrackerListener {
public:
    static constexpr uint32_t kSlots = 30;

    TFunctionMemoryTracker();
    // Entry: the slot's count is the heap's allocated bytes now.
    void OnFunctionEntry(const char* name, uint32_t slot) override;
    // Exit: "Memory allocated in function <name>: <bytes>".
    void OnFunctionExit(const char* name, uint32_t slot) override;

private:
    int mEntryCounts[kSlots];
};
