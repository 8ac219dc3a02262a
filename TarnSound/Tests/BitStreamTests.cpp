/*
 * Checks bit packing from both ends: fields go into a buffer lowest bit first and come back
 * through a read position separate from the write position. Each test builds its own streams and
 * calls Allocate before any write it expects to keep, since a stream without a buffer flags an
 * overflow and transfers nothing. The later tests work at the edges: trimming, reads past the
 * limit, writes past the capacity and file reads larger than the buffer.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "TarnBase/Files/MemoryFile.h"
#include "TarnSound/SubBand/BitStream.h"

TEST(TBitStream, FieldsFillBytesLeastSignificantBitFirst) {
    TBitStream bits;
    ASSERT_TRUE(bits.Allocate(4));
    bits.WriteBits(5, 3);
    bits.WriteBits(33, 6);
    // 5 fills bits 0 to 2. The low five bits of 33 are 00001 and add 8, giving 0x0D; its top bit
    // lands in bit 0 of the next byte.
    EXPECT_EQ(bits.GetBuffer()[0], 0x0D);
    EXPECT_EQ(bits.GetBuffer()[1], 0x01);
    EXPECT_EQ(bits.GetBitPosition(), 9u);

    TBitStream masked;
    ASSERT_TRUE(masked.Allocate(4));
    masked.WriteBits(0x1FF, 4);
    EXPECT_EQ(masked.GetBuffer()[0], 0x0F);
    EXPECT_EQ(masked.GetBuffer()[1], 0x00);
    masked.WriteBits(0xFFFF, 0);
    EXPECT_EQ(masked.GetBitPosition(), 4u);
    EXPECT_EQ(masked.GetBuffer()[0], 0x0F);
}

TEST(TBitStream, EveryWidthRoundTripsAtEveryBitOffset) {
    std::mt19937 random(7);
    std::vector<std::pair<uint32_t, int>> fields;
    TBitStream bits;
    // 32768 bits, enough for 1000 fields even if each were 32 bits wide.
    ASSERT_TRUE(bits.Allocate(4096));
    for (int i = 0; i < 1000; ++i) {
        const int width = 1 + int(random() % kMaxBitField);
        const uint32_t value = random() & BitMask(width);
        fields.emplace_back(value, width);
        bits.WriteBits(value, width);
    }
    ASSERT_FALSE(bits.HasOverflowed());
    for (const auto& [value, width] : fields) ASSERT_EQ(bits.ReadBits(width), value) << "width " << width;
    EXPECT_EQ(bits.GetReadPosition(), bits.GetBitPosition());
}

TEST(TBitStream, ReadingNoBitsReturnsZeroAndStays) {
    TBitStream bits;
    ASSERT_TRUE(bits.Allocate(2));
    bits.WriteBits(0xFFFF, 16);
    EXPECT_EQ(bits.ReadBits(0), 0u);
    EXPECT_EQ(bits.GetReadPosition(), 0u);
}

TEST(TBitStream, APatchedFieldReadsBackBesideItsNeighbour) {
    TBitStream bits;
    ASSERT_TRUE(bits.Allocate(8));
    bits.WriteBits(0, 14);
    bits.WriteBits(100, 7);
    bits.SetBitPosition(0);
    bits.WriteBits(21, 14);
    // Moves the write position back to the end after the patch; reading still starts at bit 0.
    bits.SetBitPosition(21);
    EXPECT_EQ(bits.ReadBits(14), 21u);
    EXPECT_EQ(bits.ReadBits(7), 100u);
    EXPECT_EQ(bits.GetBitPosition(), 21u);
}

TEST(TBitStream, TrimKeepsTheWrittenBytesRoundedUp) {
    const struct {
        uint32_t position;
        uint32_t bytes;
    } cases[] = {{0, 0}, {8, 1}, {9, 2}, {1000, 125}};
    for (const auto& c : cases) {
        TBitStream bits;
        ASSERT_TRUE(bits.Allocate(8192));
        // The last write takes only what is left: position 9 is written as 8 bits and then 1, and
        // trims to 2 bytes.
        for (uint32_t p = 0; p < c.position; p += 8) bits.WriteBits(0xA5, c.position - p < 8 ? int(c.position - p) : 8);
        bits.Trim();
        EXPECT_EQ(bits.GetByteSize(), c.bytes) << c.position;
        EXPECT_EQ(bits.GetCapacity(), c.bytes);
        if (c.bytes) {
            EXPECT_EQ(bits.GetBuffer()[0], 0xA5);
        }
    }
}

TEST(TBitStream, AReaderNeverLoadsPastItsLimit) {
    // Exactly two data bytes and the 4 spare ones: ASan sees any load beyond.
    TBitStream bits;
    ASSERT_TRUE(bits.Allocate(2));
    bits.WriteBits(0xBEEF, 16);
    TBitReader reader = bits.GetReader();
    EXPECT_EQ(reader.ReadBits(12), 0xEEFu);
    EXPECT_FALSE(reader.HasOverrun());
    EXPECT_EQ(reader.ReadBits(4), 0xBu);
    EXPECT_FALSE(reader.HasOverrun());
    EXPECT_EQ(reader.ReadBits(1), 0u);
    EXPECT_TRUE(reader.HasOverrun());
    // Adding 25 to this position wraps round to 9 in 32 bits, which would look as if it lay inside
    // the 16-bit limit.
    reader.mPosition = 0xFFFFFFF0u;
    EXPECT_EQ(reader.ReadBits(25), 0u);
    EXPECT_TRUE(reader.HasOverrun());
}

TEST(TBitStream, WritesBeyondTheCapacityAreDroppedAndFlagged) {
    TBitStream bits;
    ASSERT_TRUE(bits.Allocate(1));
    bits.WriteBits(0x7F, 7);
    // One bit would still fit, but the field is dropped whole, so the byte stays 0x7F.
    bits.WriteBits(0x3, 2);
    EXPECT_TRUE(bits.HasOverflowed());
    EXPECT_EQ(bits.GetBuffer()[0], 0x7F);
    EXPECT_EQ(bits.GetBuffer()[1], 0x00);

    TBitStream empty;
    empty.WriteBits(1, 1);
    EXPECT_TRUE(empty.HasOverflowed());
}

TEST(TBitStream, FileTransfersUseTheWrittenBytesAndTheCapacity) {
    TBitStream out;
    ASSERT_TRUE(out.Allocate(16));
    out.WriteBits(0x12345, 20);
    TManagedFileBuf file;
    ASSERT_TRUE(file.Open(0x4, 0));
    EXPECT_EQ(out.WriteToFile(&file), 3);
    // Makes the file 6 bytes long, so the read below is cut by the 4-byte buffer and not by the
    // end of the file.
    file.Write("\x77\x88\x99", 3);
    ASSERT_TRUE(file.Seek(0, TFileObj::SeekStart));

    TBitStream in;
    ASSERT_TRUE(in.Allocate(4));
    // A request larger than the buffer reads only what fits.
    EXPECT_EQ(in.ReadFromFile(&file, 100), 4);
    EXPECT_EQ(in.GetByteSize(), 4u);
    EXPECT_EQ(in.ReadBits(20), 0x12345u);

    TBitStream none;
    EXPECT_EQ(none.ReadFromFile(&file, 4), 0);
    EXPECT_EQ(none.WriteToFile(&file), 0);
}
