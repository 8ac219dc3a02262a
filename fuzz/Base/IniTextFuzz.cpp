// INI files in their text form: whatever loads saves and loads again.
#include "TarnBase/Files/IniFile.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    TIniFile ini;
    if (!ini.LoadAscii(input.Get())) return 0;
    ini.GetIniInt("Section", "Key", 0);
    fuzz::TOutput output;
    if (!ini.SaveAscii(output.Get())) return 0;
    TIniFile again;
    if (!again.LoadAscii(output.Reread())) std::abort(); // a saved file must load
    return 0;
}
