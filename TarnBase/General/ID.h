#pragma once
// TID: a 32-bit identifier made from a name (the name hash, so
// names match without regard to case); 0 for no name.
#include "TarnBase/General/NameHash.h"

#include <cstdint>

class TID {
public:
    TID(const char* name) : mValue(name && *name ? StrToID(name) : 0) {}
    TID(const TID&) = default;
    TID& operator=(const TID&) = default;
    operator uint32_t() const { return mValue; }

private:
    uint32_t mValue;
};
