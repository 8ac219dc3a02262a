// XML documents in their binary form.
#include "TarnBase/Files/XMLFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    TXMLFile xml;
    xml.LoadBinary(input.Get());
    return 0;
}
