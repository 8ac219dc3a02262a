#pragma once
// THash: a 32-bit hash value, the reflected CRC-32 (polynomial 0xEDB88320,
// as zlib computes it) of strings and memory blocks. Extending a hash with
// AddCrc continues the CRC over more bytes, so a chain of calls that starts
// from a reset hash gives the CRC-32 of all the bytes in order.
#include <array>
#include <cstdint>

class TFileObj;

class THash {
public:
    // Left unset.
    THash() = default;
    THash(uint32_t value) : mValue(value) {}
    // The CRC-32 of the string's bytes; the empty string (or null) gives 0.
    THash(const char* text);
    THash(const THash&) = default;
    THash& operator=(const THash&) = default;

    // Continues the CRC with length bytes of data (none when length <= 0).
    THash& AddCrc(const void* data, int length);
    // Continues the CRC with the four bytes of other, lowest byte first.
    THash& AddCrc(THash other);
    THash& XorOn(THash other) {
        mValue ^= other.mValue;
        return *this;
    }
    THash& Reset() {
        mValue = 0;
        return *this;
    }
    bool IsReset() const { return mValue == 0; }
    uint32_t GetValue() const { return mValue; }

    static THash GetMinValue() { return THash(0u); }
    static THash GetMaxValue() { return THash(0xFFFFFFFFu); }

    bool operator<(const THash& o) const { return mValue < o.mValue; }
    bool operator>(const THash& o) const { return mValue > o.mValue; }
    bool operator==(const THash& o) const { return mValue == o.mValue; }
    bool operator!=(const THash& o) const { return mValue != o.mValue; }

    // Four bytes, lowest first; the file's result is not checked.
    void LoadSubBinary(TFileObj* file);
    static THash LoadSubBinaryGet(TFileObj* file);
    void SaveSubBinary(TFileObj* file) const;

    // The byte table of the reflected CRC-32.
    static const std::array<uint32_t, 256> HashTable;

private:
    uint32_t mValue;
};
