// The positional key-value readers over a text filter, one of each kind in
// turn until the input ends or goes bad.
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Maths/Vector.h"
#include "fuzz/FuzzSupport.h"

// Runs the readers over one shared filter, so each starts where the one before it stopped. Input
// the filter cannot open is passed over as uninteresting.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    TAsciiInFilter in;
    if (!in.Open(input.Get())) return 0;
    // The cap gives each of the eight readers at most eight turns, and ends the loop even when a
    // reader consumes nothing.
    for (int round = 0; round < 64 && !in.AtEOF() && !in.IsBad(); ++round) {
        TString text;
        int number = 0;
        float real = 0;
        bool flag = false;
        TVector2 pair;
        TLibVector<TString> strings;
        TLibVector<int> ints;
        TLibVector<float> floats;
        // The round number alone picks the reader: round 9 gives 9 % 8 = 1, an integer.
        switch (round % 8) {
        case 0: TIniFile::GetNextIniString(text, in); break;
        case 1: TIniFile::GetNextIniInt(&number, in); break;
        case 2: TIniFile::GetNextIniFloat(&real, in); break;
        case 3: TIniFile::GetNextIniBool(&flag, in); break;
        case 4: TIniFile::GetNextIniStringVec(strings, in); break;
        case 5: TIniFile::GetNextIniVector2(&pair, in); break;
        case 6: TIniFile::GetNextIniIntVec(ints, in); break;
        default: TIniFile::GetNextIniFloatVec(floats, in); break;
        }
    }
    in.CloseLayer();
    return 0;
}
