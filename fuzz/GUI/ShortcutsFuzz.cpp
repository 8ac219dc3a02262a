// Keyboard-shortcut tables.
#include "TarnGUI/Framework/KeyboardShortcuts.h"
#include "fuzz/FuzzSupport.h"

// A table that loads is also saved, to exercise the writer; the save's result is not checked and
// its text is not read back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    TKeyboardShortcuts* table = static_cast<TKeyboardShortcuts*>(TKeyboardShortcuts::mFactory.Create());
    if (table->LoadAscii(input.Get())) {
        fuzz::TOutput output;
        table->SaveAscii(output.Get());
    }
    TKeyboardShortcuts::mFactory.Destroy(table);
    return 0;
}
