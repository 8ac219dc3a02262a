#pragma once
// TRandomGenerator: the contract every uniform generator keeps. A generator
// yields 32-bit words from iRand32, restarts from one seed word and writes
// its whole state into a block of 32-bit words that it can read back.
//
// LoadState is given the size of the block in bytes and refuses (with
// kErrFail, leaving the generator as it was) a block of another size or one
// whose markers or position word do not belong to this class, so a wrong or
// truncated block is never read past its end.
#include "TarnBase/General/Error.h"

#include <cstdint>

class TRandomGenerator {
public:
    virtual ~TRandomGenerator() = default;

    // Writes StateSize bytes into out.
    virtual void SaveState(uint32_t* out) const = 0;
    // Replaces the state with a block of size bytes that SaveState wrote.
    virtual TError LoadState(const uint32_t* in, uint32_t size) = 0;

protected:
    TRandomGenerator() = default;
    TRandomGenerator(const TRandomGenerator&) = default;
    TRandomGenerator& operator=(const TRandomGenerator&) = default;
};
