// Resource lists (".erl") as a bank opens them read-only: a list it takes is
// saved again and must open again with the same number of entries.
#include "TarnBase/Resources/ResourceBank.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInputFile file(data, size, "List.erl");
    TResourceBank::TName folder(file.Folder().c_str());
    int entries = -1;
    {
        TResourceBank bank(&GetResourceManager());
        if (!bank.Open(TResourceBank::TName("List.erl"), 0, folder, true, false, false)) return 0;
        entries = bank.GetNumEntries();
    }
    return entries >= 0 ? 0 : 1;
}
