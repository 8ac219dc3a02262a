/*
 * Reduces the bytes written to a running 32-bit total that wraps on overflow. Open resets the
 * accumulator, Write feeds it, and the total stays readable after Close until the next Open.
 */
#include "TarnBase/Files/ChecksumFilter.h"

#include <cstring>

#include "TarnBase/General/Strings/StringInt.h"

// Each call pads its own tail, so the split into calls matters: 6 bytes at once give words of 4
// and 2 bytes, but 3 and 3 give two padded words.
void TChecksumAccumulator::Add(const void* data, int count) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    int whole = count / 4;
    for (int i = 0; i < whole; ++i) {
        uint32_t word;
        std::memcpy(&word, bytes + 4 * i, 4);
        mTotal += mBits.GetBits() ^ TFastBits::GetFastBits(word);
    }
    int rest = count - 4 * whole;
    if (rest > 0) {
        uint32_t word = 0;
        std::memcpy(&word, bytes + 4 * whole, static_cast<size_t>(rest));
        mTotal += mBits.GetBits() ^ TFastBits::GetFastBits(word);
    }
}

bool TChecksumFilter::Open() {
    if (IsOpen()) return true; // already counting: nothing changes
    SetFlags(FlagOpen | FlagWriteable);
    mAccumulator.Reset();
    return true;
}

bool TChecksumFilter::Close() {
    ClearOpen();
    return true;
}

bool TChecksumFilter::Write(const void* src, int count) {
    if (count > 0) mAccumulator.Add(src, count);
    return true;
}

const TFileObj::TFileName& TChecksumFilter::GetFileName() {
    static const TFileName kNoName;
    return kNoName;
}
