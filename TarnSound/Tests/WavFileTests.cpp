// The writing side of TWavFile: the exact header bytes, the sizes filled in
// at Close, and failures that are reported rather than hidden.
#include "TarnSound/SubBand/WavFile.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector, not an error. The stream buffer iterators
// take every byte, where formatted reading would skip white space.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WavFileTest : public testing::Test {
protected:
    void SetUp() override { mDir = mScratch.Path(); }
    TScratchDir mScratch;
    std::string mDir;
};

// The header is 48 bytes because the fmt chunk is 20 long, not the plain PCM 16: two bytes of
// extra size and two of extra data follow. The RIFF size is the whole file less its first 8 bytes,
// 48 + 8 - 8 = 48, and 44100 x 4 = 176400 is 0x0002B110 in little-endian order.
TEST_F(WavFileTest, WritesTheHeaderAndSamplesByteForByte) {
    TWavFormat format = {};
    format.mFormatTag = 1;
    format.mChannels = 2;
    format.mSampleRate = 44100;
    format.mBitsPerSample = 16; // block align and bytes per second derived
    std::string path = mDir + "/mix.wav";
    TWavFile file;
    ASSERT_TRUE(file.Open(path.c_str(), &format));
    file.WriteHeader();
    const uint8_t samples[] = {1, 2, 3, 4, 0xFE, 0xFF, 0x00, 0x80};
    // Two writes of 6 and 2 bytes: the data size filled in at Close must be their sum, 8.
    EXPECT_EQ(file.Write(samples, 6), 6);
    EXPECT_EQ(file.Write(samples + 6, 2), 2);
    EXPECT_TRUE(file.GetWriteResult());
    EXPECT_TRUE(file.Close());

    const std::vector<uint8_t> expected = {
        'R',  'I',  'F',  'F', 48, 0, 0, 0, 'W', 'A', 'V', 'E', 'f',  'm',  't',  ' ', 20, 0, 0, 0, // fmt chunk size
        1,    0,    2,    0,                                                                        // PCM, stereo
        0x44, 0xAC, 0,    0,                                                                        // 44100
        0x10, 0xB1, 0x02, 0, // 176400 bytes a second
        4,    0,    16,   0, // block align, bits
        2,    0,    4,    0, // extra size, block align again
        'd',  'a',  't',  'a', 8,  0, 0, 0, 1,   2,   3,   4,   0xFE, 0xFF, 0x00, 0x80};
    EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(WavFileTest, AnEmptyCaptureIsAHeaderWithZeroData) {
    std::string path = mDir + "/empty.wav";
    TWavFile file;
    ASSERT_TRUE(file.Open(path.c_str())); // no format: tag 1, everything else 0
    file.WriteHeader();
    EXPECT_TRUE(file.Close());
    std::vector<uint8_t> bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), size_t(TWavFile::kHeaderSize));
    // The RIFF size is the 48 header bytes less 8. Bytes 20 to 39 are the body of the fmt chunk,
    // where the extra size of 2 stands even without a format, and the last four bytes are the data
    // size.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 8), (std::vector<uint8_t>{40, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 20, bytes.begin() + 40),
              (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(WavFileTest, ReplacesAnExistingFile) {
    std::string path = mDir + "/old.wav";
    // The old 500 bytes are longer than the new file, so anything not cut off on opening would
    // show in the size.
    std::ofstream(path) << std::string(500, 'x');
    TWavFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    file.WriteHeader();
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(std::filesystem::file_size(path), uintmax_t(TWavFile::kHeaderSize));
}

// The parent directory does not exist, so Open fails. Write still returns the full size and counts
// it; a caller learns of the failure from Open, GetWriteResult or Close, not from Write's return
// value.
TEST_F(WavFileTest, AnUncreatableFileIsReportedAndStillCounted) {
    std::string path = mDir + "/missing/dir/mix.wav";
    TWavFile file;
    EXPECT_FALSE(file.Open(path.c_str()));
    file.WriteHeader();
    EXPECT_FALSE(file.GetWriteResult());
    EXPECT_EQ(file.Write("abcd", 4), 4);
    EXPECT_EQ(file.GetDataBytes(), 4u);
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// /dev/full can be opened, but writes to it fail as on a full disk, which gives a failure after a
// successful Open. Systems without the device skip the test.
TEST_F(WavFileTest, AFailedWriteStopsLaterWritesButTheCountGoesOn) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fail writes";
    TWavFile file;
    ASSERT_TRUE(file.Open("/dev/full"));
    file.WriteHeader();
    // The failure already shows here, so the header cannot be left waiting in a buffer until
    // Close.
    EXPECT_FALSE(file.GetWriteResult());
    EXPECT_EQ(file.Write("abcd", 4), 4);
    EXPECT_EQ(file.Write("ef", 2), 2);
    EXPECT_EQ(file.GetDataBytes(), 6u);
    EXPECT_FALSE(file.Close());
}

} // namespace
