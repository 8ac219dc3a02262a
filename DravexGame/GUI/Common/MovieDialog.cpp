#include "DravexGame/GUI/Common/MovieDialog.h"

IMPLEMENT_CLASS_ID(TMDFile)
IMPLEMENT_CLASS_DERIVATION_1(TMDFile, TParameters, "DravexGame/GUI/Common/MovieDialog.h")

void TMDFile::RegisterParameters() {
    RegisterParameter("MovieFilename", MovieFilename);
    RegisterParameter("SubtitlesFilename", SubtitlesFilename);
    RegisterParameter("LetterBoxHeight", LetterBoxHeight);
    RegisterParameter("Soundtrack", Soundtrack);
    RegisterParameter("Soundtrack2", Soundtrack2);
    RegisterParameter("Soundtrack3", Soundtrack3);
    RegisterParameter("Mixer", Mixer);
}

TError TMDFile::Load(const char* fileName) {
    Soundtrack = Soundtrack2 = Soundtrack3 = TString();
    // The entries take the members' values, so that what the file leaves
    // out reads back unchanged.
    EnsureParametersRegistered();
    WriteParameters();
    return LoadAscii(fileName);
}
