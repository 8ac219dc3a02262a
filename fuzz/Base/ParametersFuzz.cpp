// Parameter strings and parameter-list text.
#include "TarnBase/General/Runtime/ParameterList.h"
#include "TarnBase/General/Runtime/Parameters.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = fuzz::Text(data, size);
    // Built from a C string, so bytes after the first zero in the input are not seen here or by
    // the list below.
    TString string(text.c_str());
    // A null result means nothing was made; otherwise the object is deleted here after saving.
    if (TParameters* made = TParameters::CreateFromString(string)) {
        TString saved;
        made->SaveString(saved);
        delete made;
    }
    TParameterList list;
    list.AddParametersFromString(text.c_str());
    list.GetIntegerParameter("Count", 0);
    list.GetFloatParameter("Scale", 1.0f);
    return 0;
}
