/*
 * Finds a day part by exact, case-sensitive comparison, so "night" gives PartMorning; the text
 * must not be null.
 */
#include "DravexGame/Visuals/GameClockPending.h"

#include <cstring>

int32_t ParsePartOfDay(const char* text) {
    static const char* const kNames[] = {"Morning", "Afternoon", "Evening", "Night"};
    for (int32_t part = 0; part < 4; ++part)
        if (std::strcmp(text, kNames[part]) == 0) return part;
    return PartMorning;
}
