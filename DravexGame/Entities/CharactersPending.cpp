/*
 * Turns a minion type name into its place in a fixed table, so reordering the names changes the
 * index: "Guard" gives 4, while null, unknown or differently cased names give -1.
 */
#include "DravexGame/Entities/CharactersPending.h"

#include <cstring>

int32_t GetMinionTypeIndexByName(const char* name) {
    static const char* const kNames[] = {
        "ConstructionWorker", "Marksman",      "Valet",     "Technician", "Guard",
        "Mercenary",          "MartialArtist", "Scientist", "Biochemist", "QuantumPhysicist",
        "SpinDoctor",         "Diplomat",      "Playboy"};
    if (!name) return -1;
    for (int32_t i = 0; i < int32_t(sizeof kNames / sizeof kNames[0]); ++i)
        if (std::strcmp(kNames[i], name) == 0) return i;
    return -1;
}
