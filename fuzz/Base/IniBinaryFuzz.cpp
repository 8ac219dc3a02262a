// INI files in their compressed binary form.
#include "TarnBase/Files/IniFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    TIniFile ini;
    if (ini.LoadBinary(input.Get())) ini.GetIniInt("Section", "Key", 0);
    return 0;
}
