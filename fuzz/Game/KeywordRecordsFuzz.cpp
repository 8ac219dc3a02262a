// The game's keyword reader as its text records use it, and the difficulty
// table read through it.
#include "DravexGame/System/DifficultySettings.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "fuzz/FuzzSupport.h"

// Runs one input through two readers in turn, each with its own TInput and filter, so the
// difficulty table is read from the first byte however far the keyword loop got.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        fuzz::TInput input(data, size);
        TAsciiInFilter in;
        if (!in.Open(input.Get())) return 0;
        ResetKeywordLine();
        // A match on a key other than "Position=" (index 0) reads no value and no new line here,
        // so the bound ends the loop whatever the matches do.
        for (int i = 0; i < 256; ++i) {
            int key = MatchKeyword(&in, 5, "Position=", "Name=", "---", "-----", "Count=");
            if (key == 0) {
                TVector3 position;
                ReadKeywordVector(&position);
            } else if (key < 0 && !ReadKeywordLine(&in)) {
                break;
            }
        }
        in.CloseLayer();
    }
    {
        fuzz::TInput input(data, size);
        TAsciiInFilter in;
        if (!in.Open(input.Get())) return 0;
        TDifficultySettings difficulty;
        difficulty.ReadFrom(&in);
        in.CloseLayer();
    }
    return 0;
}
