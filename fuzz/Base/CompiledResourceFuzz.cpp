// The "CRES" header of compiled resource files.
#include "TarnBase/Resources/CompiledResourceFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    TCompiledResourceFileHeader header;
    header.LoadBinary(input.Get());
    return 0;
}
