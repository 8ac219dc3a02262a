/*
 * Tests the header in front of a compiled resource: the CRES mark, a completion flag, the source
 * time and a dependency count, followed by the records. Saving writes the flag as 0xFFFFFFFF, and
 * a separate call sets it to 1 after the data, so that loading can refuse a file whose writing
 * stopped midway. Loading is also fed headers built by hand, and the dependency list is filled
 * from a real bank.
 */
#include "TarnBase/Resources/CompiledResourceFile.h"

#include <gtest/gtest.h>

#include <string>

#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Resources/ResourceBank.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/FileTestSupport.h"
#include "TarnBase/Tests/ResourceBankTestSupport.h"

namespace {
// Puts the lowest byte first by shifting, so the result does not depend on the machine's byte
// order.
std::string U32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
// The fixed part is 4 + 4 + 8 + 4 = 20 bytes, with the source time given as two words, low half
// first. The magic must have at least four characters, since four are read.
std::string Header(const char* magic, uint32_t complete, uint32_t count, const std::string& records = "") {
    return std::string(magic, 4) + U32(complete) + U32(0x11111111) + U32(0x01D22222) + U32(count) + records;
}
} // namespace

TEST(TCompiledResourceFileHeader, AnEmptyHeaderIsTwentyBytesAndCompletesAtOffsetFour) {
    TScratchDir dir;
    TCompiledResourceFileHeader header;
    // Every byte of this time is different, so the expected bytes below also show the order in
    // which they are written.
    header.mSourceTime = TFileTime(0x0102030405060708ull);
    TRealFile file;
    ASSERT_TRUE(file.Open(TFileObj::TFileName((dir / "a.bin").c_str()), TFileObj::FlagWriteable));
    ASSERT_TRUE(header.SaveBinary(&file));
    // The file is still open, so its bytes must be pushed out before they are read back by name.
    file.Flush();
    // The length is given because the text contains zero bytes, and the string would otherwise end
    // at the first one.
    EXPECT_EQ(dir.ReadFile("a.bin"), std::string("CRES\xFF\xFF\xFF\xFF\x08\x07\x06\x05\x04\x03\x02\x01\0\0\0\0", 20));
    ASSERT_TRUE(TCompiledResourceFileHeader::WriteFileCompleteFlag(&file));
    file.Close();
    EXPECT_EQ(dir.ReadFile("a.bin").substr(4, 4), U32(1));
    EXPECT_EQ(dir.ReadFile("a.bin").size(), 20u);
}

TEST(TCompiledResourceFileHeader, RoundTripAppendsRecordsAndLeavesTheFileAfterTheHeader) {
    TCompiledResourceFileHeader header;
    header.mSourceTime = TFileTime(0x01D0000000000001ull);
    // These stand in falling order and come back the same way: saving and loading do not sort,
    // which is left to AddDependency.
    header.mDependencies.push_back({0x90000000u, TFileTime(7)});
    header.mDependencies.push_back({0x10u, TFileTime(8)});
    TScratchDir dir;
    TFileObj::TFileName name((dir / "a.bin").c_str());
    TRealFile out;
    ASSERT_TRUE(out.Open(name, TFileObj::FlagWriteable));
    ASSERT_TRUE(header.SaveBinary(&out));
    ASSERT_TRUE(out.Write("DATA", 4));
    // The flag goes back to offset 4 although the file now ends after DATA, and the data must
    // survive this.
    ASSERT_TRUE(TCompiledResourceFileHeader::WriteFileCompleteFlag(&out));
    out.Close();

    TCompiledResourceFileHeader read;
    // Loading appends to the list, so this record stays at index 0 and the two from the file
    // follow at 1 and 2.
    read.mDependencies.push_back({1u, TFileTime(1)});
    TRealFile in;
    ASSERT_TRUE(in.Open(name, TFileObj::FlagReadable));
    TFileObj* file = &in;
    ASSERT_TRUE(read.LoadBinary(file));
    EXPECT_EQ(read.mSourceTime, header.mSourceTime);
    ASSERT_EQ(read.mDependencies.size(), 3u);
    EXPECT_EQ(read.mDependencies[1].mID, 0x90000000u);
    EXPECT_EQ(read.mDependencies[2].mTime, TFileTime(8));
    char rest[4];
    // Two records of 12 bytes end the header at 20 + 24 = 44, where the data begins.
    ASSERT_EQ(file->Read(rest, 4), 4);
    EXPECT_EQ(std::string(rest, 4), "DATA");
    in.Close();
}

TEST(TCompiledResourceFileHeader, RefusesFilesThatAreNotCompleteCompiledResources) {
    // Each row names part of the message it expects, so a file refused for the wrong reason fails
    // too.
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"incomplete", Header("CRES", 0xFFFFFFFF, 0), "not written to its end"},
        {"other version", Header("CRES", 2, 0), "another version"},
        {"zero", Header("CRES", 0, 0), "another version"},
        {"binary source", Header("BSRC", 1, 0), "binary source"},
        {"other magic", Header("EVRH", 1, 0), "no \"CRES\""},
        {"cut header", std::string("CRES", 4) + U32(1) + "abc", "cut short"},
        {"too many records", Header("CRES", 1, 1000, std::string(24, 'r')), "claims 1000 dependency records"},
        {"huge count", Header("CRES", 1, 0xFFFFFFFF), "claims 4294967295 dependency records"},
    };
    for (const Case& c : cases) {
        TMemoryText file(c.bytes);
        TDebugCapture capture;
        TCompiledResourceFileHeader header;
        EXPECT_FALSE(header.LoadBinary(file.Get())) << c.what;
        EXPECT_TRUE(header.mDependencies.empty()) << c.what;
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.what << ": " << capture.Text();
    }
    // Two records need just these 24 bytes, so a count that fits exactly is accepted.
    TMemoryText exact(Header("CRES", 1, 2, std::string(24, 'r')));
    TCompiledResourceFileHeader header;
    EXPECT_TRUE(header.LoadBinary(exact.Get()));
    EXPECT_EQ(header.mDependencies.size(), 2u);
}

TEST(TCompiledResourceFileHeader, DependenciesStaySortedUnsignedAndUnique) {
    banktest::TTestManager manager;
    TResourceBank bank(&manager);
    const char* names[] = {"zeta", "alpha", "mid", "alpha", "other"};
    TCompiledResourceFileHeader header;
    for (const char* name : names) {
        TResourceEntryInfo info(&bank);
        info.SetName(TResourceEntryInfo::TText(name));
        // The second "alpha" finds the entry made by the first, so the same dependency is added
        // twice and five names leave four records.
        TResourceBankEntry* entry = static_cast<TResourceBankEntry*>(bank.FindEntry(info.GetID()));
        if (!entry) entry = bank.InsertEntry(info, nullptr);
        ASSERT_NE(entry, nullptr);
        header.AddDependency(&bank, entry);
    }
    ASSERT_EQ(header.mDependencies.size(), 4u);
    bool sawHigh = false;
    for (size_t i = 0; i < header.mDependencies.size(); ++i) {
        if (i) {
            // Strictly less also rules out duplicates.
            EXPECT_LT(header.mDependencies[i - 1].mID, header.mDependencies[i].mID);
        }
        sawHigh = sawHigh || header.mDependencies[i].mID > 0x7FFFFFFFu;
    }
    // A signed comparison would put identifiers above 0x7FFFFFFF first. Without such an identifier
    // among the names, the order check could not tell the two comparisons apart.
    EXPECT_TRUE(sawHigh) << "the names should give an identifier above 0x7FFFFFFF";
}
