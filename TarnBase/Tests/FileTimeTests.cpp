/*
 * Checks a 64-bit file time: comparison with a tolerance, its printed forms, and the way out and
 * back through the text and binary filters. Times come from raw tick counts or from a calendar
 * date converted by the system. The round trip writes one value to two memory files, and the forms
 * differ in precision: text stops at the millisecond, binary keeps the whole count.
 */
#include <gtest/gtest.h>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/BinaryFilter.h"
#include "TarnBase/Files/FileTime.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/General/Strings/StringInt.h"

namespace {
// A FILETIME tick is 100 nanoseconds, so a second has ten million.
constexpr uint64_t kSecond = 10000000;
}

TEST(TFileTime, ComparisonsWithTolerance) {
    TFileTime a(uint64_t(1000) * kSecond), later(uint64_t(1002) * kSecond), next(uint64_t(1000) * kSecond + 1);
    EXPECT_FALSE(a.IsNewerThan(a, 0));
    EXPECT_TRUE(next.IsNewerThan(a, 0));
    // The tolerance is in milliseconds and the limit counts as equal: the times are 2000 ms apart,
    // so 1999 still says newer and 2000 does not.
    EXPECT_TRUE(later.IsNewerThan(a, 1999));
    EXPECT_FALSE(later.IsNewerThan(a, 2000));
    EXPECT_TRUE(later.IsEqual(a, 2000));
    EXPECT_TRUE(a.IsEqual(later, 2000));
    EXPECT_FALSE(a.IsEqual(later, 1999));
    TFileTime newest;
    newest.SetToNewest();
    EXPECT_TRUE(newest.IsNewerThan(later, 0));
    EXPECT_FALSE(newest.IsNewerThan(newest, 0));
    EXPECT_FALSE(later.IsNewerThan(newest, 1)); // newest plus a tolerance does not wrap round
    EXPECT_TRUE(TFileTime().IsZero());
}

TEST(TFileTime, TimeStrings) {
    EXPECT_EQ(TFileTime(uint64_t(0)).GetTimeString(), "1601-01-01 00:00:00.000");
    bool ok = true;
    TFileTime newest;
    newest.SetToNewest();
    EXPECT_EQ(newest.GetTimeString(&ok), "**Could not calculate FileTimeToSystemTime**");
    EXPECT_FALSE(ok);
    // The third field is the day of the week, which the conversion ignores; the 17 after it is the
    // day.
    SYSTEMTIME st{2004, 5, 0, 17, 13, 45, 2, 123};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(TFileTime(ft).GetTimeString(&ok), "2004-05-17 13:45:02.123");
    EXPECT_TRUE(ok);
    TString text("unchanged");
    EXPECT_FALSE(newest.GetBuildTimeAsciiString(text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(TFileTime(ft).GetBuildTimeAsciiString(text));
    EXPECT_EQ(text.Left(3), "on ");
}

TEST(TFileTime, TextAndBinaryFormsRoundTrip) {
    SYSTEMTIME st{2004, 5, 0, 17, 13, 45, 2, 123};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    // 4321 ticks are 0.4321 ms, which the text form drops and the binary form must keep.
    TFileTime time(TFileTime(ft).GetTime() + 4321); // below a millisecond

    TManagedFileBuf file;
    ASSERT_TRUE(file.Open(4, 0));
    TAsciiOutFilter out;
    ASSERT_TRUE(out.Open(&file));
    time.WriteAscii(out);
    out.CloseLayer();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetBuffer()), static_cast<size_t>(file.Length())),
              "2004 5 17 at 13 45 2 123\n");
    file.Close();
    ASSERT_TRUE(file.Open(2, 0));
    TAsciiInFilter in;
    ASSERT_TRUE(in.Open(&file));
    TFileTime text;
    text.ReadAscii(in);
    EXPECT_EQ(text, TFileTime(ft)); // to the millisecond

    TManagedFileBuf binary;
    ASSERT_TRUE(binary.Open(4, 0));
    TBinaryOutFilter bout;
    ASSERT_TRUE(bout.Open(&binary));
    time.WriteBinary(bout);
    // Close also closes the file below, so the file can be opened again directly; CloseLayer above
    // left that to the test.
    bout.Close();
    EXPECT_EQ(binary.Length(), 8);
    ASSERT_TRUE(binary.Open(2, 0));
    TBinaryInFilter bin;
    ASSERT_TRUE(bin.Open(&binary));
    TFileTime exact;
    exact.ReadBinary(bin);
    EXPECT_EQ(exact, time);
}
