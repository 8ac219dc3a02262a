/*
 * Checks a 32-bit CRC value type against the standard CRC-32: known results, adding data in
 * pieces, the lookup table, ordering and the four-byte file record. A small in-memory file stands
 * in for a real one, so the saved bytes can be compared directly and then loaded again from the
 * same object.
 */
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Maths/Hash.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A byte vector behind the file interface, enough for four-byte records.
class TByteFile : public TFileObj {
public:
    // Writes append here while reads advance pos, so a record can be read back straight after
    // writing, without a seek.
    std::vector<unsigned char> bytes;
    size_t pos = 0;
    bool Close() override { return true; }
    bool Flush() override { return true; }
    int Read(void* dst, int count) override {
        // Near the end a read is cut to the bytes that are left, and at the end it gives 0.
        int n = static_cast<int>(std::min<size_t>(count, bytes.size() - pos));
        std::copy_n(bytes.begin() + pos, n, static_cast<unsigned char*>(dst));
        pos += n;
        return n;
    }
    bool Write(const void* src, int count) override {
        const unsigned char* p = static_cast<const unsigned char*>(src);
        bytes.insert(bytes.end(), p, p + count);
        return true;
    }
    bool Seek(int, TSeekMode) override { return false; }
    int GetPos() override { return static_cast<int>(pos); }
    int Length() override { return static_cast<int>(bytes.size()); }
    int AtEOF() override { return pos >= bytes.size(); }
};

} // namespace

TEST(THash, StringsAndBlocks) {
    // This is the published check value of CRC-32 for these nine digits.
    EXPECT_EQ(THash("123456789").GetValue(), 0xCBF43926u);
    EXPECT_TRUE(THash("").IsReset());
    EXPECT_NE(THash("ABC"), THash("abc"));

    THash joined("12345");
    // Adding the rest continues the sum, so splitting the data does not change the result.
    joined.AddCrc("6789", 4);
    EXPECT_EQ(joined, THash("123456789"));

    THash same = joined;
    EXPECT_EQ(same.AddCrc("xyz", 0), joined);
    // A count of zero or less adds nothing, and the null pointer is not followed.
    EXPECT_EQ(same.AddCrc(nullptr, -3), joined);

    // The bytes of 0x12345678, lowest first: adding a hash must equal adding these four bytes.
    const unsigned char bytes[4] = {0x78, 0x56, 0x34, 0x12};
    THash fromHash(0u), fromBytes(0u);
    fromHash.AddCrc(THash(0x12345678u));
    fromBytes.AddCrc(bytes, 4);
    EXPECT_EQ(fromHash, fromBytes);

    EXPECT_EQ(THash(0xF0F0u).XorOn(THash(0xFF00u)).GetValue(), 0x0FF0u);
    EXPECT_TRUE(THash(7u).Reset().IsReset());
}

TEST(THash, TableIsTheReflectedCrc) {
    // The bitwise CRC of one byte is its table entry.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Entry 128, for example, shifts down to 1 in seven steps, and the eighth leaves
        // 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        ASSERT_EQ(THash::HashTable[i], c) << i;
    }
}

TEST(THash, UnsignedOrder) {
    // A signed comparison would take 0x80000000 as negative and reverse this order.
    THash high(0x80000000u), low(0x7FFFFFFFu);
    EXPECT_TRUE(high > low);
    EXPECT_TRUE(low < high);
    EXPECT_TRUE(THash::GetMaxValue() > THash(0xFFFFFFFEu));
    EXPECT_TRUE(THash::GetMinValue().IsReset());
}

TEST(THash, FileRecordIsFourBytesLowFirst) {
    TByteFile file;
    THash(0xA1B2C3D4u).SaveSubBinary(&file);
    EXPECT_EQ(file.bytes, (std::vector<unsigned char>{0xD4, 0xC3, 0xB2, 0xA1}));
    EXPECT_EQ(THash::LoadSubBinaryGet(&file).GetValue(), 0xA1B2C3D4u);
}
