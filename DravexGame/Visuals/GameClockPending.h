#pragma once
// The least game clock the objects need: the part of the day. Until the
// clock itself lands, the current part is a value its callers (and tests)
// set.
#include <cstdint>

enum TPartOfDay : int32_t { PartMorning, PartAfternoon, PartEvening, PartNight };

// "Morning" 0, "Afternoon" 1, "Evening" 2, "Night" 3; any other text 0.
int32_t ParsePartOfDay(const char* text);

class TGameClock {
public:
    static bool IsTimeOfDay(int32_t part) { return part == sCurrentPart; }
    static int32_t GetPartOfDay() { return sCurrentPart; }
    static void SetPartOfDay(int32_t part) { sCurrentPart = part; }

private:
    static inline int32_t sCurrentPart = PartMorning;
};
