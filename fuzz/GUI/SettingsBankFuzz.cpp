// GUI control settings banks (".csb"): a bank that loads saves, and the save
// loads again.
#include "TarnGUI/Framework/Settings/ControlSettingsBank.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    // Made by the factory, so it goes back through the factory's Destroy on each normal way out.
    TControlSettingsBank* bank = static_cast<TControlSettingsBank*>(TControlSettingsBank::mFactory.Create());
    if (bank->LoadAscii(input.Get())) {
        fuzz::TOutput output;
        if (bank->SaveAscii(output.Get())) {
            // A fresh bank takes the reload, so settings held by the first cannot mask a bad save.
            // Failing to save is accepted; failing to reload aborts.
            TControlSettingsBank* again = static_cast<TControlSettingsBank*>(TControlSettingsBank::mFactory.Create());
            if (!again->LoadAscii(output.Reread())) std::abort();
            TControlSettingsBank::mFactory.Destroy(again);
        }
    }
    TControlSettingsBank::mFactory.Destroy(bank);
    return 0;
}
