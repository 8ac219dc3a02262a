// XML documents in their text form: a document that loads and saves must
// load again.
#include "TarnBase/Files/XMLFile.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    TXMLFile xml;
    if (!xml.LoadAscii(input.Get())) return 0;
    fuzz::TOutput text;
    if (xml.SaveAscii(text.Get())) {
        TXMLFile again;
        if (!again.LoadAscii(text.Reread())) std::abort();
    }
    fuzz::TOutput binary;
    if (xml.SaveBinary(binary.Get())) {
        TXMLFile again;
        if (!again.LoadBinary(binary.Reread())) std::abort();
    }
    return 0;
}
