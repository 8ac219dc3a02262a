// Sound-effect property banks (".spb").
#include "TarnSound/Managers/SfxPropsBank.h"
#include "fuzz/FuzzSupport.h"

// Loads the input as text into a factory-made bank, which goes back to that factory whatever the
// load's outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    TSfxPropsBank* bank = static_cast<TSfxPropsBank*>(TSfxPropsBank::mFactory.Create());
    bank->LoadAscii(input.Get());
    TSfxPropsBank::mFactory.Destroy(bank);
    return 0;
}
