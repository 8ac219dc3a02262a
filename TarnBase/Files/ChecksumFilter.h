#pragma once
// TChecksumFilter: a bottom file object that keeps a 32-bit checksum of the
// bytes written to it and stores none of them. Other filters may be opened on
// it, so that an object streamed through them is checksummed instead of
// stored.
#include <cstdint>

#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Maths/RandomFastBits.h"

class TChecksumAccumulator {
public:
    TChecksumAccumulator() { Reset(); }
    void Reset() {
        mBits.SetSeed(0);
        mTotal = 0;
    }
    // Each whole little-endian word of the data, then the remaining 1 to 3
    // bytes padded with zeros as one more word.
    void Add(const void* data, int count);
    uint32_t GetTotal() const { return mTotal; }

private:
    TFastBits mBits;
    uint32_t mTotal = 0;
};

class TChecksumFilter : public TFileObj {
public:
    bool Open();
    bool Close() override;
    bool Flush() override { return true; }
    int Read(void* dst, int count) override { return 0; }
    bool Write(const void* src, int count) override;
    bool Seek(int offset, TSeekMode mode) override { return false; }
    int GetPos() override { return 0; }
    int Length() override { return 0; }
    int AtEOF() override { return 0; }
    const TFileName& GetFileName() override;

    uint32_t GetChecksum() const { return mAccumulator.GetTotal(); }

private:
    TChecksumAccumulator mAccumulator;
};
