#pragma once
// TDifficultySettings: the current difficulty level and the table of factors
// it scales the game's numbers by (armour, statistics, boredom, object cost,
// cover damage).
//
// The table comes from "difficulty.ini": lines of a key, "=", and three
// percentage changes (for levels 0, 1, 2) separated by commas or blanks.
// A change n is kept as the factor 1 + n * 0.01. The fourth column, used
// while no level is chosen (level 3), copies the level-0 factor of a line
// that gave all three numbers. A factor the file does not set stays 1.0.
//
// Reading stops at the first line that is none of the keys; that line and a
// key line with numbers missing are reported as "Error in <file> at line
// <n>: ..." on the debug output, and whatever was read before stays.
class TAsciiInFilter;

class TDifficultySettings {
public:
    static constexpr int kNoLevel = 3;
    static constexpr int kLevelCount = 4; // three levels and "none"
    static constexpr const char* kFileName = "difficulty.ini";

    enum TRow {
        RowAgentArmour,
        RowMinionArmour,
        RowAgentStats,
        RowMinionStats,
        RowAgentBoredom,
        RowObjectCost,
        RowDravexArmour,
        RowCoverDamage,
        RowCount
    };

    // Level 3, then reads "difficulty.ini" through the resource manager.
    TDifficultySettings();

    // Reads a resource through the resource manager; false (nothing
    // changed) when it is missing.
    bool Read(const char* resourceName);
    // Reads the lines of an open text filter from its current position.
    void ReadFrom(TAsciiInFilter* filter);

    // A level outside 0 to 3 would index past the table: it is refused and
    // the level stays as it was (the caller reports where it came from).
    bool SetLevel(int level);
    int GetLevel() const { return mLevel; }

    float GetAgentArmourScale() const { return Factor(RowAgentArmour); }
    float GetMinionArmourScale() const { return Factor(RowMinionArmour); }
    float GetAgentStatsScale() const { return Factor(RowAgentStats); }
    float GetMinionStatsScale() const { return Factor(RowMinionStats); }
    float GetAgentBoredomScale() const { return Factor(RowAgentBoredom); }
    float GetObjectCostScale() const { return Factor(RowObjectCost); }
    float GetDravexArmourScale() const { return Factor(RowDravexArmour); }
    float GetCoverDamageMod() const { return Factor(RowCoverDamage); }

    // The factor of a row for the current level.
    float Factor(TRow row) const { return mFactors[row][mLevel]; }
    // The factor of a row for any level 0 to 3 (1.0 outside the table).
    float FactorAt(TRow row, int level) const;

private:
    void ReadRow(TRow row);

    int mLevel = kNoLevel;
    float mFactors[RowCount][kLevelCount];
};
