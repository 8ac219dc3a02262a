/*
 * Checks a write-only file object that keeps a running checksum instead of the data. Each write is
 * cut into 32-bit words, which are mixed with table values and added up, so the sum depends on the
 * bytes and on how the writes divide them.
 */
#include <gtest/gtest.h>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/ChecksumFilter.h"
#include "TarnBase/Maths/RandomFastBits.h"

TEST(TChecksumFilter, MixesWordsWithTheFastBitsTable) {
    TChecksumFilter sum;
    ASSERT_TRUE(sum.Open());
    unsigned char data[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    EXPECT_TRUE(sum.Write(data, 6));
    // Words are read lowest byte first, and the last two bytes are filled up with zeros to
    // 0x00006655. Each word's table value is XORed with that of its position, counted from 1.
    uint32_t expected = (TFastBits::GetFastBits(1) ^ TFastBits::GetFastBits(0x44332211u)) +
                        (TFastBits::GetFastBits(2) ^ TFastBits::GetFastBits(0x00006655u));
    EXPECT_EQ(sum.GetChecksum(), expected);
    EXPECT_EQ(sum.Read(data, 6), 0);
    EXPECT_FALSE(sum.Seek(0, TFileObj::SeekStart));
}

TEST(TChecksumFilter, DependsOnHowWritesSplitTheData) {
    TChecksumFilter whole, split;
    ASSERT_TRUE(whole.Open());
    ASSERT_TRUE(split.Open());
    // One word, 0x64636261, against two padded ones, 0x00006261 and 0x00006463.
    whole.Write("abcd", 4);
    split.Write("ab", 2);
    split.Write("cd", 2);
    EXPECT_NE(whole.GetChecksum(), split.GetChecksum());
    // Reopening an open sum changes nothing; close and open starts again.
    uint32_t before = whole.GetChecksum();
    whole.Open();
    EXPECT_EQ(whole.GetChecksum(), before);
    whole.Close();
    whole.Open();
    EXPECT_EQ(whole.GetChecksum(), 0u);
}

TEST(TChecksumFilter, TakesAFilterOnTop) {
    TChecksumFilter sum;
    ASSERT_TRUE(sum.Open());
    TAsciiOutFilter text;
    ASSERT_TRUE(text.Open(&sum));
    text << 42;
    text.CloseLayer();
    TChecksumFilter direct;
    direct.Open();
    direct.Write("42", 2);
    // Equal sums also show that the text filter passed "42" on in a single write.
    EXPECT_EQ(sum.GetChecksum(), direct.GetChecksum());
}
