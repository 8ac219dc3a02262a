// String dictionaries (text and binary) and string databases.
#include "TarnBase/General/Strings/StringDatabase.h"
#include "TarnBase/General/Strings/StringDict.h"
#include "fuzz/FuzzSupport.h"

// Offers the same bytes to four readers in turn. Each block makes its own input and target, so
// every reader starts at the first byte and nothing one has loaded reaches the next. Load results
// are ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        fuzz::TInput input(data, size);
        TStringDict dict;
        dict.LoadAscii(input.Get());
    }
    {
        fuzz::TInput input(data, size);
        TStringDict dict;
        dict.LoadSubBinary(input.Get());
    }
    {
        fuzz::TInput input(data, size);
        TStringDatabase database;
        database.LoadAscii(input.Get());
    }
    {
        fuzz::TInput input(data, size);
        TStringDatabase database;
        database.LoadBinary(input.Get());
    }
    return 0;
}
