/*
 * Remembers which pattern of which set placed a piece, and at which cell, and carries that through
 * a save as keyword lines. The record holds a reference on the set, while the pattern is a bare
 * pointer into it, so the two change together. When loading, the file name has to come before the
 * index, which is looked up in the set just read.
 */
#include "DravexGame/World/PatternMatchData.h"

#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/World/PatternSet.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/ResourceManager_I.h"

#include <algorithm>

TPatternMatchData::~TPatternMatchData() { Clear(); }

TPatternMatchData::TPatternMatchData(const TPatternMatchData& other) { *this = other; }

TPatternMatchData& TPatternMatchData::operator=(const TPatternMatchData& other) {
    if (this != &other) Set(other.mSet, other.mPattern, other.mColumn, other.mRow);
    return *this;
}

void TPatternMatchData::Set(TPatternSet* set, const TTilePattern* pattern, int column, int row) {
    // The new set is acquired before the old one is released, so setting the same set again can't
    // drop its last reference in between.
    if (set) set->AcquireRef();
    if (mSet) mSet->ReleaseRef();
    mSet = set;
    mPattern = pattern;
    mColumn = column;
    mRow = row;
}

void TPatternMatchData::Clear() { Set(nullptr, nullptr, 0, 0); }

void TPatternMatchData::Save(TAsciiOutFilter& out) const {
    const auto& patterns = mSet ? mSet->GetPatterns() : std::vector<TTilePattern*>();
    // A pattern not found in the set gives the count as its index: 5 in a set of five. Load
    // reports that as out of range and leaves the pattern null.
    int index = static_cast<int>(std::find(patterns.begin(), patterns.end(), mPattern) - patterns.begin());
    out.SPrintf("PatternX=%d\nPatternY=%d\n", mColumn, mRow);
    out.SPrintf("PatternFilename=%s\n", mSet ? mSet->GetTag().GetData() : "");
    out.SPrintf("PatternIndex=%d\n", index);
}

TError TPatternMatchData::Load(TAsciiInFilter& in) {
    for (;;) {
        int keyword =
            MatchKeyword(&in, 5, "PatternX", "PatternY", "PatternFilename", "PatternIndex", "PatternRangeIndexUsed");
        switch (keyword) {
        case 0:
        case 1: {
            // A cell beyond any grid the level may declare: the tiles under
            // the piece, worked out from it, would overflow.
            int32_t cell = 0;
            if (!ReadKeywordInteger(cell)) break;
            // Negative cells are allowed down to the same limit.
            if (cell < -kMaxGridDimension || cell > kMaxGridDimension) {
                ReportKeywordError("cell %d is outside any grid", int(cell));
                return TError(kErrFail);
            }
            (keyword == 0 ? mColumn : mRow) = cell;
            break;
        }
        case 2: {
            TKeywordString name = GetKeywordLine().ReadValue();
            name.TrimLeft(" \t").TrimRight(" \t\r\n");
            if (mSet) mSet->ReleaseRef();
            mSet = nullptr;
            // The pattern points into the set just released, so it must go as well.
            mPattern = nullptr;
            TResource* resource = GetResourceManager().GetResource(name.GetData(), 0);
            mSet = dynamic_cast<TPatternSet*>(resource);
            // A resource of another type is given back here, as the record keeps no pointer to it.
            if (!mSet && resource) resource->ReleaseRef();
            // A damaged pattern file would place the piece by part of its
            // patterns: the record fails and the level with it.
            if (mSet && !mSet->GetDamage().IsEmpty()) {
                ReportKeywordError("the pattern file %s is damaged (%s)", name.GetData(), mSet->GetDamage().GetData());
                return TError(kErrFail);
            }
            break;
        }
        case 3: {
            int index = -1;
            // The integer is read even when there is no set, and the line is then ignored.
            if (!ReadKeywordInteger(index) || !mSet) break;
            int count = static_cast<int>(mSet->GetPatterns().size());
            if (index < 0 || index >= count) {
                ReportKeywordError("\"PatternIndex=%d\" is outside the %d patterns of its set", index, count);
                mPattern = nullptr;
                break;
            }
            mPattern = mSet->GetPatterns()[size_t(index)];
            break;
        }
        // Accepted but unused; without this case the keyword would end the record early.
        case 4: break;
        // The first keyword that isn't one of the five ends the record, and that is the normal,
        // successful end.
        default: return TError(kErrOk);
        }
    }
}
