#pragma once
// TWaveLocator: where a sub-band wave lies on disk. The bit-stream cache asks
// it for the file and byte position of a wave before it reads one of the
// wave's blocks; the sound-effect manager answers from the archive entries it
// recorded for every wave, and tests answer with files of their own.
#include <cstdint>

#include "TarnBase/General/Strings/StringInt.h"

class TWaveLocator {
public:
    typedef TString TName;

    struct TLocation {
        TName mFile;        // the file that holds the wave
        uint32_t mPosition; // byte position of the wave's record in it
        uint32_t mSize;     // bytes of the record from that position; 0 when not known
    };

    virtual ~TWaveLocator() = default;
    // The wave's location, or null when no file holds it. The location stays
    // valid until the locator changes its records.
    virtual const TLocation* FindWave(uint32_t waveID) = 0;
};
