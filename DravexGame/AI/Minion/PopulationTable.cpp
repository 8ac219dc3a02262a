/*
 * Keeps minion limits as a step function: threshold and value pairs are read from a resource file,
 * sorted, and looked up by key. The lookup relies on the order the reader leaves behind, so
 * entries added elsewhere would need sorting again. One table is shared by the whole game; it is
 * filled by the first load and emptied by the reset, after which the next load reads the file
 * again.
 */
#include "DravexGame/AI/Minion/PopulationTable.h"

#include "DravexGame/System/KeywordReader.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>

int32_t TPopulationTable::GetValueFor(int32_t key) const {
    int32_t value = 0;
    // With entries (0, 10) and (20, 30), key 19 gives 10 and key 20 gives 30. Among equal
    // thresholds the one latest in the file wins.
    for (const auto& entry : mEntries) {
        if (entry.first > key) break;
        value = entry.second;
    }
    return value;
}

void TPopulationTable::ReadFrom(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeyword(&filter, 2, "MaxPopulation", "PopulationEntry");
        if (key < 0) break;
        if (key == 0) {
            ReadKeywordInteger(mMaxPopulation);
            continue;
        }
        int32_t threshold = 0, value = 0;
        int next = GetKeywordLine().FindSubstring("=") + 1;
        if (GetKeywordLine().ReadNextNumber(&threshold, &next, next) &&
            GetKeywordLine().ReadNextNumber(&value, nullptr, next))
            mEntries.push_back({threshold, value});
        else
            ReportKeywordError("a threshold and a value were expected");
    }
    std::stable_sort(mEntries.begin(), mEntries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

TPopulationTable& GetPopulationLimits() {
    static TPopulationTable table;
    return table;
}

void LoadPopulationLimits() {
    TPopulationTable& table = GetPopulationLimits();
    if (table.mLoaded) return;
    // Set before the file is opened, so a file that fails to open is not tried again and the table
    // stays empty until it is reset.
    table.mLoaded = true;
    TAsciiInFilter filter;
    TResourceStorage_I* source = nullptr;
    TFileObj* file = nullptr;
    if (!OpenResourceFile("population.ini", source, file, &filter)) return;
    ResetKeywordLine();
    table.ReadFrom(filter);
    CloseResourceFile(source, file, &filter);
    TracewellDebugPrintf("Population limit: %d without notoriety, MaxPopulation %d (%d entries)\n",
                         int(table.GetValueFor(0)), int(table.mMaxPopulation), int(table.mEntries.size()));
}

void ResetPopulationLimits() { GetPopulationLimits() = TPopulationTable(); }
