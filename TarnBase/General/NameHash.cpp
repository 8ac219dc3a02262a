#include "TarnBase/General/NameHash.h"

// Lower-cases each byte as it is hashed: no working copy, so names of any
// length hash without a buffer to overflow.
uint32_t StrToID(const char* name) {
    uint32_t hash = kFnv32Basis;
    if (!name) return hash;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        hash *= kFnv32Prime;
        hash ^= LowerAsciiByte(*p);
    }
    return hash;
}
