#pragma once
// TPopulationTable: how many minions a player may employ for its notoriety,
// read once from "population.ini": "MaxPopulation=N" is the ceiling of every
// limit and each "PopulationEntry=threshold value" line gives the limit from
// that threshold on. The player divides the law agencies' total notoriety
// by 5 and asks GetValueFor.
#include "TarnBase/General/LibContainers.h"

#include <cstdint>
#include <utility>

class TAsciiInFilter;

class TPopulationTable {
public:
    virtual ~TPopulationTable() = default;

    // The value of the last entry whose threshold is at most the key; 0
    // when the first threshold is above it or there are no entries.
    int32_t GetValueFor(int32_t key) const;
    // Reads the file's lines (keys matched until one matches neither) and
    // sorts the entries by threshold, equal ones in file order.
    void ReadFrom(TAsciiInFilter& filter);

    bool mLoaded = false;
    int32_t mMaxPopulation = 0;
    TLibVector<std::pair<int32_t, int32_t>> mEntries; // (threshold, value)
};

TPopulationTable& GetPopulationLimits();
// Reads "population.ini" once; later calls do nothing.
void LoadPopulationLimits();
// Back to the empty, unread table (a new game or a test).
void ResetPopulationLimits();
