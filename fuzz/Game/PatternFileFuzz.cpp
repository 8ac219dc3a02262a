// Tile pattern files (".pat"), read as the resource manager reads them.
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/PatternSet.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    auto* set = new TPatternSet;
    set->SetTag("Fuzz.pat");
    set->LoadAscii(input.Get());
    // Every pattern's extents lie within its cells.
    for (const TTilePattern* pattern : set->GetPatterns()) {
        int minColumn = 0, maxColumn = 0, minRow = 0, maxRow = 0;
        pattern->GetExtents(minColumn, maxColumn, minRow, maxRow);
        if (maxColumn >= 0 &&
            (minColumn < 0 || maxColumn >= pattern->GetWidth() || minRow < 0 || maxRow >= pattern->GetHeight()))
            __builtin_trap();
    }
    set->ReleaseRef();
    ResetKeywordLine();
    return 0;
}
