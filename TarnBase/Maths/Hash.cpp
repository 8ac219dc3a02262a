/*
 * Computes CRC-32 hashes through zlib and moves them to and from files as four bytes. The
 * byte-block AddCrc does the hashing: the string constructor starts from 0 and calls it, and the
 * THash overload feeds it another hash's bytes. The lookup table is built at compile time and is
 * not read by AddCrc.
 */
#include "TarnBase/Maths/Hash.h"

#include "TarnBase/Files/FileObj.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr uint32_t Reflect(uint32_t v, int bits) {
    uint32_t r = 0;
    for (int i = 0; i < bits; ++i)
        if (v & (1u << i)) r |= 1u << (bits - 1 - i);
    return r;
}

// Entry i: the reversed byte in the top bits, eight shifts through the
// polynomial 0x04C11DB7, reversed back.
constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        // For i = 1 the reversed byte is 0x80, so c starts as 0x80000000 and the first step
        // already takes in the polynomial.
        uint32_t c = Reflect(i, 8) << 24;
        for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
        table[i] = Reflect(c, 32);
    }
    return table;
}

} // namespace

const std::array<uint32_t, 256> THash::HashTable = MakeTable();
static_assert(MakeTable()[1] == 0x77073096u && MakeTable()[255] == 0x2D02EF8Du);

// zlib's crc32 inverts the register before and after, exactly as a chain of
// AddCrc calls needs; it uses the same table with wider steps.
THash::THash(const char* text) : mValue(0) {
    if (text) AddCrc(text, static_cast<int>(std::strlen(text)));
}

THash& THash::AddCrc(const void* data, int length) {
    // zlib takes an unsigned length, so a negative one must stop here or it would turn into a huge
    // count.
    if (length > 0)
        mValue = static_cast<uint32_t>(crc32(mValue, static_cast<const Bytef*>(data), static_cast<uInt>(length)));
    return *this;
}

THash& THash::AddCrc(THash other) {
    // Shifts fix the byte order whatever the machine's own: 0x11223344 is hashed as 44 33 22 11.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(other.mValue), static_cast<unsigned char>(other.mValue >> 8),
        static_cast<unsigned char>(other.mValue >> 16), static_cast<unsigned char>(other.mValue >> 24)};
    return AddCrc(bytes, 4);
}

void THash::LoadSubBinary(TFileObj* file) {
    // Starts from the current value, so bytes that Read does not fill keep their old content.
    unsigned char bytes[4] = {static_cast<unsigned char>(mValue), static_cast<unsigned char>(mValue >> 8),
                              static_cast<unsigned char>(mValue >> 16), static_cast<unsigned char>(mValue >> 24)};
    file->Read(bytes, 4);
    mValue = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

THash THash::LoadSubBinaryGet(TFileObj* file) {
    THash hash(0u);
    hash.LoadSubBinary(file);
    return hash;
}

void THash::SaveSubBinary(TFileObj* file) const {
    const unsigned char bytes[4] = {static_cast<unsigned char>(mValue), static_cast<unsigned char>(mValue >> 8),
                                    static_cast<unsigned char>(mValue >> 16), static_cast<unsigned char>(mValue >> 24)};
    file->Write(bytes, 4);
}
