/*
 * Manages a heap buffer of bit fields that is filled by WriteBits or from a file and read back
 * through a TBitReader. Writing and reading have separate positions: the write position decides
 * how much Trim and WriteToFile keep, while the byte size limits what can be read.
 */
#include "TarnSound/SubBand/BitStream.h"

#include <cstdlib>

#include "TarnBase/Files/FileObj.h"

namespace {
constexpr uint32_t kSpareBytes = 4;
}

bool TBitStream::Allocate(uint32_t bytes) {
    Free();
    mBuffer = static_cast<unsigned char*>(std::calloc(size_t(bytes) + kSpareBytes, 1));
    if (!mBuffer) return false;
    mByteSize = bytes;
    mCapacity = bytes;
    mWritePosition = 0;
    mReadPosition = 0;
    mOverflow = false;
    return true;
}

void TBitStream::Free() {
    if (mBuffer) std::free(mBuffer);
    mBuffer = nullptr;
    mByteSize = 0;
    mCapacity = 0;
    mWritePosition = 0;
    mReadPosition = 0;
}

void TBitStream::Trim() {
    if (!mBuffer) return;
    // Rounds up to whole bytes: position 17 gives (17 + 7) / 8 = 3.
    const uint32_t bytes = (mWritePosition + 7) / 8;
    if (bytes > mCapacity) return; // an overflowed position: keep what is there
    // Shrinking cannot move the data; should realloc refuse, the larger
    // buffer simply stays.
    if (void* smaller = std::realloc(mBuffer, size_t(bytes) + kSpareBytes))
        mBuffer = static_cast<unsigned char*>(smaller);
    mByteSize = bytes;
    mCapacity = bytes;
}

int TBitStream::ReadFromFile(TFileObj* file, uint32_t bytes) {
    if (!mBuffer || !file) return 0;
    if (bytes > mCapacity) bytes = mCapacity;
    int got = file->Read(mBuffer, int(bytes));
    if (got < 0) got = 0;
    // Bytes of an earlier, longer read must not show through after the data.
    std::memset(mBuffer + got, 0, size_t(mCapacity - uint32_t(got)) + kSpareBytes);
    mByteSize = uint32_t(got);
    // WriteToFile and Trim go by this position, so after a file read they see no bytes until it is
    // moved.
    mWritePosition = 0;
    mReadPosition = 0;
    return got;
}

int TBitStream::WriteToFile(TFileObj* file) {
    if (!mBuffer || !file) return 0;
    uint32_t bytes = (mWritePosition + 7) / 8;
    if (bytes > mCapacity) bytes = mCapacity;
    return file->Write(mBuffer, int(bytes)) ? int(bytes) : 0;
}

void TBitStream::WriteBits(uint32_t value, int bits) {
    if (bits <= 0) return;
    // The sum is 64 bits wide so that a position near the 32-bit limit can't wrap and pass the
    // test.
    if (!mBuffer || uint64_t(mWritePosition) + uint32_t(bits) > uint64_t(mCapacity) * 8) {
        mOverflow = true;
        mWritePosition += uint32_t(bits);
        return;
    }
    unsigned char* at = mBuffer + (mWritePosition >> 3);
    // Value 5 in 3 bits at position 6 becomes 5 << 6 = 0x140, which puts 0x40 in byte 0 and 0x01
    // in byte 1.
    const uint32_t word = LoadWordLE(at) | (value & BitMask(bits)) << (mWritePosition & 7);
    at[0] = uint8_t(word);
    at[1] = uint8_t(word >> 8);
    at[2] = uint8_t(word >> 16);
    at[3] = uint8_t(word >> 24);
    mWritePosition += uint32_t(bits);
}

uint32_t TBitStream::ReadBits(int bits) {
    TBitReader reader = GetReader();
    const uint32_t value = reader.ReadBits(bits);
    mReadPosition = reader.mPosition;
    return value;
}
