// The ambient soundscape's settings ("ambientsounds.ini"), an INI file read
// into a soundscape.
#include "DravexGame/System/AmbientSoundscape.h"
#include "TarnBase/Files/IniFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    auto* file = new TIniFile;
    if (file->LoadAscii(input.Get())) {
        TAmbientSoundscape scape;
        scape.ReadSettings(*file);
    }
    file->ReleaseRef();
    return 0;
}
