// The other name hashes of TResource (StrToID itself is in General/NameHash).
#include "TarnBase/Resources/Resource.h"

#include "TarnBase/General/NameHash.h"
#include "TarnBase/Maths/RandomMersenne.h"

namespace {
constexpr uint64_t kFnv64Basis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnv64Prime = 0x100000001b3ull;
} // namespace

uint32_t TResource::HashFNV32(const char* name) {
    if (!name) return 0;
    uint32_t hash = kFnv32Basis;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        hash *= kFnv32Prime;
        hash ^= *p;
    }
    return hash;
}

uint64_t TResource::HashFNV64(const char* name) {
    if (!name) return 0;
    uint64_t hash = kFnv64Basis;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        hash *= kFnv64Prime;
        hash ^= *p;
    }
    return hash;
}

// Each pair of characters seeds a fresh Mersenne Twister together with the
// previous output; the first outputs are folded together.
uint32_t TResource::MorvikHash(const char* name) {
    if (!name || !*name) return 0;
    uint32_t result = 0;
    uint32_t state = 0;
    TMTRand generator;
    for (const char* p = name; *p;) {
        signed char c0 = static_cast<signed char>(LowerAsciiByte(static_cast<unsigned char>(p[0])));
        signed char c1 = static_cast<signed char>(LowerAsciiByte(static_cast<unsigned char>(p[1])));
        uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(c1) * 256 + static_cast<int32_t>(c0));
        generator.SetSeed(v ^ (state >> 16) ^ (state & 0xFFFFu));
        state = generator.iRand32();
        result ^= state;
        p += p[1] ? 2 : 1;
    }
    return result;
}
