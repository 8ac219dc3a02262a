#pragma once
// TPatternMatchData: the record a placed piece keeps of the pattern that
// placed it: the pattern set (a counted reference), the pattern and the
// anchor column and row. Saved inside the piece's entity record as
// "PatternX=", "PatternY=", "PatternFilename=" (the set's resource name) and
// "PatternIndex=" (the pattern's place in the set's list).
#include "TarnBase/General/Error.h"

class TAsciiInFilter;
class TAsciiOutFilter;
class TPatternSet;
class TTilePattern;

class TPatternMatchData {
public:
    TPatternMatchData() = default;
    ~TPatternMatchData();
    TPatternMatchData(const TPatternMatchData& other);
    TPatternMatchData& operator=(const TPatternMatchData& other);

    void Set(TPatternSet* set, const TTilePattern* pattern, int column, int row);
    void Clear();

    // The four lines of the record.
    void Save(TAsciiOutFilter& out) const;
    // Reads the record's lines up to the first line that is none of them.
    // A "PatternIndex" outside the set's list is reported and leaves no
    // pattern; one read before "PatternFilename" changes nothing.
    TError Load(TAsciiInFilter& in);

    TPatternSet* GetPatternSet() const { return mSet; }
    const TTilePattern* GetPattern() const { return mPattern; }
    int GetColumn() const { return mColumn; }
    int GetRow() const { return mRow; }

private:
    TPatternSet* mSet = nullptr;
    const TTilePattern* mPattern = nullptr;
    int mColumn = 0;
    int mRow = 0;
};
