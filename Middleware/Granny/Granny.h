#pragma once
// Stand-in for the Granny 3D animation runtime: the system clock the game
// times its frames and loads with. The clock is monotonic and runs on the
// machine's steady clock; tests can freeze it and move it by hand.
#include <cstdint>

// One reading of the system clock.
struct granny_system_clock {
    int64_t Nanoseconds;
};

// Takes a time stamp of the system clock.
void GrannyGetSystemSeconds(granny_system_clock* result);
// The seconds from start to end (negative when end came first).
float GrannyGetSecondsElapsed(const granny_system_clock* start, const granny_system_clock* end);

// Test seams: freeze the clock, move it forward by hand, and let it run again
// (it carries on from where it was, so it never goes back).
void GrannyFreezeSystemClock();
void GrannyAdvanceSystemClock(double seconds);
void GrannyThawSystemClock();
