#pragma once
// The bit fields of every sub-band file: bit k of a buffer is bit (k mod 8)
// of byte k / 8, least significant first, and a field of n bits at position p
// is the little-endian 32-bit word at byte p / 8, shifted right by p mod 8 and
// masked to n bits. Fields are at most 25 bits wide, so one unaligned 32-bit
// access always covers them; buffers carry 4 spare bytes after their data for
// that word.
#include <cstdint>
#include <cstring>

class TFileObj;

constexpr int kMaxBitField = 25;

inline uint32_t BitMask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

inline uint32_t LoadWordLE(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// A read position over a block of bits. The limit is the number of data bits
// the buffer holds; a field that would reach past it reads as 0, sets the
// overrun flag and moves the position on, so a corrupt length can never make
// a reader load bytes beyond the buffer.
struct TBitReader {
    uint32_t mPosition = 0;
    const unsigned char* mBuffer = nullptr;
    uint32_t mLimit = 0;
    bool mOverrun = false;

    TBitReader() = default;
    TBitReader(const unsigned char* buffer, uint32_t limitBits, uint32_t position = 0)
        : mPosition(position), mBuffer(buffer), mLimit(limitBits) {}

    uint32_t ReadBits(int bits) {
        if (bits <= 0) return 0;
        if (uint64_t(mPosition) + uint32_t(bits) > mLimit) {
            mOverrun = true;
            mPosition += uint32_t(bits);
            return 0;
        }
        const uint32_t word = LoadWordLE(mBuffer + (mPosition >> 3)) >> (mPosition & 7);
        mPosition += uint32_t(bits);
        return word & BitMask(bits);
    }
    void Skip(uint32_t bits) { mPosition += bits; }
    uint32_t BitsLeft() const { return mPosition >= mLimit ? 0 : mLimit - mPosition; }
    bool HasOverrun() const { return mOverrun || mPosition > mLimit; }
};

// One heap buffer of bits that is written and read field by field. The
// buffer comes from the run-time heap (malloc, realloc, free) and is the
// stream's own; copies are not allowed.
class TBitStream {
public:
    TBitStream() = default;
    TBitStream(const TBitStream&) = delete;
    TBitStream& operator=(const TBitStream&) = delete;
    ~TBitStream() { Free(); }

    // n bytes of zeroed capacity (plus the 4 spare bytes); positions 0.
    // False when the heap refuses, leaving the stream empty.
    bool Allocate(uint32_t bytes);
    // The count of valid bytes after the buffer was filled by other means;
    // never more than the capacity.
    void SetSize(uint32_t bytes) { mByteSize = bytes < mCapacity ? bytes : mCapacity; }
    void Free();
    // Shrinks the buffer to the bytes written so far (rounded up).
    void Trim();

    // Reads up to n bytes (never more than the capacity) from the file's
    // current position into the buffer; the byte size becomes the count read
    // and both positions 0. Returns the count, 0 without a buffer.
    int ReadFromFile(TFileObj* file, uint32_t bytes);
    // Writes the bytes written so far (rounded up). Returns the count, 0
    // without a buffer or when the file refuses.
    int WriteToFile(TFileObj* file);

    // ORs the low n bits of value in at the write position and advances it.
    // The destination bits must be zero. A field that would not fit in the
    // capacity is dropped and sets the overflow flag.
    void WriteBits(uint32_t value, int bits);
    void SetBitPosition(uint32_t position) { mWritePosition = position; }
    uint32_t GetBitPosition() const { return mWritePosition; }
    bool HasOverflowed() const { return mOverflow; }

    // A reader over the valid bytes, starting at the read position.
    TBitReader GetReader() const { return TBitReader(mBuffer, mByteSize * 8, mReadPosition); }
    void SetReadPosition(uint32_t position) { mReadPosition = position; }
    uint32_t GetReadPosition() const { return mReadPosition; }
    // Reads one field at the read position.
    uint32_t ReadBits(int bits);

    uint32_t GetByteSize() const { return mByteSize; }
    uint32_t GetCapacity() const { return mCapacity; }
    unsigned char* GetBuffer() { return mBuffer; }
    const unsigned char* GetBuffer() const { return mBuffer; }

private:
    uint32_t mByteSize = 0;
    uint32_t mWritePosition = 0;
    unsigned char* mBuffer = nullptr;
    uint32_t mReadPosition = 0;
    uint32_t mCapacity = 0;
    bool mOverflow = false;
};
