#pragma once
// TMDFile: a movie description (".md"), what a front-end screen, a
// cut-scene or an intro movie plays: the movie, its timed subtitles, the
// height of the picture, up to three soundtrack sounds and a mixer snapshot
// that is active while it shows. The file is the parameter-set text form:
// "ClassName=TMDFile", then "key=value" lines.
#include "TarnBase/General/Runtime/Parameters.h"

class TMDFile : public TParameters {
    DECLARE_CLASS_ID(TMDFile)

public:
    TMDFile() = default;

    TString MovieFilename;
    TString SubtitlesFilename;
    float LetterBoxHeight = 1.0f; // fraction of the height the picture covers
    TString Soundtrack;
    TString Soundtrack2;
    TString Soundtrack3;
    TString Mixer;

    // Reads the file (found through the resource manager). The soundtracks
    // are emptied first; every other key the file leaves out keeps its
    // value. 0x10000 when the file cannot be opened or its first line does
    // not name "TMDFile" exactly.
    TError Load(const char* fileName);

protected:
    void RegisterParameters() override;
};
