/*
 * Writes values into a growing memory buffer, moves the cursor back and reads them again. Reads,
 * writes and saving all work from one shared cursor, so SetPos is needed between writing and
 * reading, and Save takes only what lies before the cursor. The file tests send the buffer through
 * a file in memory, with a length in front of the bytes. Lengths that promise more than there is
 * must be refused.
 */
#include <string>

#include <gtest/gtest.h>

#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Files/StreamBuffer.h"

TEST(TStreamBuffer, GrowsToPowersOfTwo) {
    TStreamBuffer buffer;
    EXPECT_FALSE(buffer.HasBuffer());
    // Capacity after each single byte: it doubles when full, so the third byte makes it 4, the
    // fourth still fits, and the fifth makes it 8.
    int expected[] = {1, 2, 4, 4, 8};
    for (int i = 0; i < 5; ++i) {
        buffer.Write1(static_cast<unsigned char>(i));
        EXPECT_EQ(buffer.GetAlloced(), expected[i]);
    }
    buffer.SetPos(0);
    EXPECT_EQ(buffer.Read1(), 0);
    // The cursor stands after byte 0, so this reads bytes 1, 2, 3 and 4, the lowest first.
    EXPECT_EQ(buffer.Read4(), 0x04030201u);
}

TEST(TStreamBuffer, ScalarsStringsAndAlignment) {
    TStreamBuffer buffer;
    TString ab("ab"), back;
    buffer.WriteS(ab);
    // A string is stored as a four-byte count that includes the terminator, then its characters:
    // 3, then a, b and zero, seven bytes in all.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.GetBuffer()), 7), std::string("\x03\0\0\0ab\0", 7));
    buffer.Write2(0xBEEF);
    // Seven bytes and the two just written make 9, which Align rounds up to 16.
    buffer.Align(8);
    EXPECT_EQ(buffer.GetPos(), 16);
    buffer.WriteF(2.5f);
    buffer.SetPos(0);
    EXPECT_TRUE(buffer.ReadS(back));
    EXPECT_EQ(back, "ab");
    EXPECT_EQ(buffer.Read2(), 0xBEEF);
    buffer.SetPos(16);
    EXPECT_EQ(buffer.ReadF(), 2.5f);
}

TEST(TStreamBuffer, ReadSRefusesACountPastTheData) {
    TStreamBuffer buffer;
    buffer.Write4(1000);
    buffer.WriteN("abc", 3);
    buffer.SetPos(0);
    TString text("old");
    // The count says 1000 but three bytes follow. ReadS empties the string instead of leaving
    // "old" in it.
    EXPECT_FALSE(buffer.ReadS(text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST(TStreamBuffer, SaveWritesUpToTheCursorAndLoadReadsItBack) {
    TStreamBuffer buffer;
    buffer.WriteN("0123456789", 10);
    // The cursor, not the number of bytes written, decides what is saved: a count of 4 and then
    // "0123".
    buffer.SetPos(4);
    TManagedFileBuf file;
    ASSERT_TRUE(file.Open(4, 0));
    EXPECT_TRUE(buffer.Save(&file));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetBuffer()), 8), std::string("\x04\0\0\0"
                                                                                     "0123",
                                                                                     8));
    file.Close();
    ASSERT_TRUE(file.Open(2, 0));
    TStreamBuffer loaded;
    EXPECT_TRUE(loaded.Load(&file));
    EXPECT_EQ(loaded.GetAlloced(), 4);
    EXPECT_EQ(loaded.GetPos(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded.GetBuffer()), 4), "0123");
}

TEST(TStreamBuffer, LoadOfACountTheFileDoesNotHoldIsBad) {
    TManagedFileBuf file;
    ASSERT_TRUE(file.Open(4, 0));
    // The count is positive even as a signed int, so a check for negative values would let it
    // through. It has to be compared with the four bytes the file still holds, before anything is
    // allocated.
    uint32_t huge = 0x7FFFFFF0;
    file.Write(&huge, 4);
    file.Write("abcd", 4);
    file.Close();
    ASSERT_TRUE(file.Open(2, 0));
    TStreamBuffer buffer;
    EXPECT_FALSE(buffer.Load(&file));
    EXPECT_TRUE(file.IsBad());
    EXPECT_FALSE(buffer.HasBuffer());
}

TEST(TStreamBuffer, ReallocateEndKeepsTheTail) {
    TStreamBuffer buffer;
    buffer.Allocate(8);
    buffer.WriteN("abcdefgh", 8);
    // Keeps the last three of the eight bytes. The cursor moves with them, from 8 to 3, and still
    // stands at the end of the data.
    buffer.ReallocateEnd(3);
    EXPECT_EQ(buffer.GetAlloced(), 3);
    EXPECT_EQ(buffer.GetPos(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.GetBuffer()), 3), "fgh");
}
