// The crate count of large scenery, the one key of its description that the
// depots need before large scenery has its own class.
#include "DravexGame/Entities/EntityClassesPending.h"
#include "DravexGame/System/KeywordReader.h"

TError TEntLargeSceneryDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntSceneryDescription::ReadAscii(filter);
    if (!result) return result;
    while (MatchKeyword(&filter, 1, "NumCratesRequired") == 0) {
        int32_t crates = 1;
        if (ReadKeywordInteger(crates) && crates < 1) {
            ReportKeywordError("a crate count of 1 or more was expected");
            crates = 1;
        }
        mNumCratesRequired = crates;
    }
    return result;
}
