#pragma once
// The value of the keyword line with the blanks around it taken off, and
// whether it is exactly "true": how object and item records and
// descriptions read their values.
#include "DravexGame/System/KeywordReader.h"

inline TKeywordString KeywordValue() {
    TKeywordString value = GetKeywordLine().ReadValue();
    value.TrimLeft(" \t").TrimRight(" \t\r\n");
    return value;
}

inline bool KeywordValueIsTrue() { return KeywordValue().Compare("true") == 0; }
