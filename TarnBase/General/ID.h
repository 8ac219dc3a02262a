#pragma once
// TID: a 32-bit identifier made from a name (the resource ID of the name, so
// names match without regard to case); 0 for no name.
#include "TarnBase/Resources/Resource.h"

#include <cstdint>

class TID {
public:
    TID(const char* name) : mValue(name && *name ? TResource::StrToID(name) : 0) {}
    TID(const TID&) = default;
    TID& operator=(const TID&) = default;
    operator uint32_t() const { return mValue; }

private:
    uint32_t mValue;
};
