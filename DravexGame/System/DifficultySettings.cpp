/*
 * Loads percentage changes and turns them into factors the game multiplies by. The constructor
 * fills the table with neutral factors and then reads the default file. Read opens a resource and
 * hands its lines to ReadFrom, which matches a key and lets ReadRow parse the numbers. The keyword
 * reader keeps the current line as shared state, so Read resets it before parsing.
 */
#include "DravexGame/System/DifficultySettings.h"

#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <cmath>

namespace {

// In the order of TDifficultySettings::TRow.
const char* const kKeys[TDifficultySettings::RowCount] = {
    "AgentArmourScale",  "MinionArmourScale", "AgentStatsScale", "MinionStatsScale",
    "AgentBoredomScale", "ObjectCostScale",   "DVArmourScale",   "CoverDamageMod",
};

constexpr int kFileLevels = 3; // the file gives levels 0, 1 and 2

} // namespace

TDifficultySettings::TDifficultySettings() {
    // Neutral factors go in first, so a missing file or key scales nothing.
    for (auto& row : mFactors)
        for (float& factor : row) factor = 1.0f;
    Read(kFileName);
}

bool TDifficultySettings::Read(const char* resourceName) {
    TAsciiInFilter filter;
    TResourceStorage_I* source = nullptr;
    TFileObj* file = nullptr;
    if (!OpenResourceFile(resourceName, source, file, &filter)) return false;
    ResetKeywordLine();
    ReadFrom(&filter);
    CloseResourceFile(source, file, &filter);
    return true;
}

void TDifficultySettings::ReadFrom(TAsciiInFilter* filter) {
    int row;
    while ((row = MatchKeywordArray(kKeys, filter, RowCount)) != -1) ReadRow(static_cast<TRow>(row));
    // The loop also ends at the end of the input, which is no error.
    if (!KeywordAtEndOfInput())
        ReportKeywordError("\"%.200s\" is not a difficulty setting; the rest of the file is ignored", GetKeywordText());
}

// Each number is stored as soon as it is read; a line that runs out of
// numbers keeps those and leaves the level-3 column alone.
void TDifficultySettings::ReadRow(TRow row) {
    const TKeywordString& line = GetKeywordLine();
    // Carries the place in the line from one number to the next.
    int next = 0;
    for (int level = 0; level < kFileLevels; ++level) {
        float percent = 0;
        if (!line.ReadNextNumber(&percent, &next, next)) {
            ReportKeywordError("%s needs three percentages, %d found", kKeys[row], level);
            return;
        }
        if (!std::isfinite(percent)) {
            ReportKeywordError("%s: percentage %d is out of range", kKeys[row], level + 1);
            return;
        }
        // A change of 25 gives 1.25 and one of -100 gives 0.
        mFactors[row][level] = 1.0f + percent * 0.01f;
    }
    mFactors[row][kNoLevel] = mFactors[row][0];
}

bool TDifficultySettings::SetLevel(int level) {
    if (level < 0 || level >= kLevelCount) return false;
    mLevel = level;
    return true;
}

float TDifficultySettings::FactorAt(TRow row, int level) const {
    if (row < 0 || row >= RowCount || level < 0 || level >= kLevelCount) return 1.0f;
    return mFactors[row][level];
}
