/*
 * Writes values through the binary filters into a file in memory, opens the same file again for
 * reading and compares what comes back. A filter is laid over a file that is already open, and its
 * direction has to suit the way the file was opened. The checked bytes carry no type marks, so
 * values must be read in the order they were written.
 */
#include <string>

#include <gtest/gtest.h>

#include "TarnBase/Files/BinaryFilter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"
#include "TarnBase/Maths/Quaternion.h"

namespace {

// Goes by the length, since the written data holds zero bytes.
std::string Bytes(TManagedFileBuf& file) {
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.Length()));
}

} // namespace

TEST(TBinaryFilters, WriteIntFloatStringAndReadThemBack) {
    TManagedFileBuf file;
    ASSERT_TRUE(file.Open(4, 0));
    TBinaryOutFilter out;
    ASSERT_TRUE(out.Open(&file));
    TString ab("ab");
    // Four bytes for 1, four for 1.0f (0x3F800000, lowest byte first) and "ab" with its zero make
    // 11.
    out << 1 << 1.0f << ab;
    EXPECT_EQ(Bytes(file), std::string("\x01\x00\x00\x00\x00\x00\x80\x3F\x61\x62\x00", 11));
    out << TTime(-5) << static_cast<short>(-2) << true << TQuaternion(1, 2, 3, 4) << "";
    out.Close();

    ASSERT_TRUE(file.Open(2, 0));
    TBinaryInFilter in;
    ASSERT_TRUE(in.Open(&file));
    // The start values differ from the written ones, so a read that does nothing shows.
    int i = 0;
    float f = 0;
    TString s;
    TTime t;
    short sh = 0;
    bool b = false;
    TQuaternion q(0, 0, 0, 0);
    TString empty("x");
    in >> i >> f >> s >> t >> sh >> b >> q >> empty;
    EXPECT_EQ(i, 1);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(t.GetValue(), -5);
    EXPECT_EQ(sh, -2);
    EXPECT_TRUE(b);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.z, 4.0f);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(in.IsAscii());
}

TEST(TBinaryFilters, LongStringsAndStringsWithoutTerminator) {
    std::string longText(600, 'q');
    // The odd letter shows a piece that is lost or put in the wrong place.
    longText[300] = 'Z';
    for (bool terminated : {true, false}) {
        TManagedFileBuf file;
        ASSERT_TRUE(file.Open(4, 0));
        // 601 bytes include the zero; with 600 the end of the file has to end the string.
        file.Write(longText.c_str(), 600 + (terminated ? 1 : 0));
        file.Close();
        ASSERT_TRUE(file.Open(2, 0));
        TBinaryInFilter in;
        ASSERT_TRUE(in.Open(&file));
        TString s;
        in >> s;
        EXPECT_EQ(std::string(s.GetData()), longText);
    }
}

TEST(TBinaryFilters, ShortReadsLeaveTheValue) {
    TManagedFileBuf file;
    ASSERT_TRUE(file.Open(4, 0));
    // Half of the four bytes an int takes.
    file.Write("\x01\x02", 2);
    file.Close();
    ASSERT_TRUE(file.Open(2, 0));
    TBinaryInFilter in;
    ASSERT_TRUE(in.Open(&file));
    int value = 77;
    in >> value;
    EXPECT_EQ(value, 77);
}

TEST(TBinaryFilters, TwoWayFilterFollowsTheFilesDirection) {
    TManagedFileBuf file;
    ASSERT_TRUE(file.Open(4, 0));
    TBinaryFilter both;
    ASSERT_TRUE(both.Open(&file));
    EXPECT_TRUE(both.IsWriteable());
    static_cast<TIOTypedOutput&>(both) << 0x01020304;
    both.Close();
    ASSERT_TRUE(file.Open(2, 0));
    TBinaryFilter reader;
    ASSERT_TRUE(reader.Open(&file));
    EXPECT_TRUE(reader.IsReadable());
    int v = 0;
    static_cast<TIOTypedInput&>(reader) >> v;
    EXPECT_EQ(v, 0x01020304);
    reader.Close();

    // An input filter turns down a file opened for writing, and the failed open leaves that file
    // closed.
    ASSERT_TRUE(file.Open(4, 0));
    TBinaryInFilter wrong;
    EXPECT_FALSE(wrong.Open(&file));
    EXPECT_FALSE(file.IsOpen());
}
