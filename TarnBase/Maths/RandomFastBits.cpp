#include "TarnBase/Maths/RandomFastBits.h"

#include "TarnBase/Maths/RandomLCG.h"

uint32_t TFastBits::Bits[256];
bool TFastBits::Initialised = false;
float TFastBits::OOWord = 0.0f;

// The table is what TLCGRand::GetRandomBits yields word after word from a
// generator that starts at state 0.
void TFastBits::Initialise() {
    TLCGRand lcg;
    for (uint32_t& word : Bits) word = lcg.GetRandomBits();
    OOWord = 1.0f / 4294967296.0f;
    Initialised = true;
}
