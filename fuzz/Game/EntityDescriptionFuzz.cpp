// Entity description files (".desc"): each read into the description set,
// which is emptied again after every input.
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    TAsciiInFilter filter;
    if (!filter.Open(input.Get())) return 0;
    ResetKeywordLine();
    GetEntityDescriptions()->AddDescriptionFile(filter, "90000_Fuzz.desc");
    filter.CloseLayer();
    ReleaseEntityDescriptions();
    ResetKeywordLine();
    return 0;
}
