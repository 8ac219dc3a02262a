// The reading side of TWavFile: chunk walk, block reads at 44100 Hz, and
// the sources it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestSupport/ScratchDir.h"
#include "TarnSound/SubBand/WavFile.h"
#include "TarnSound/Tests/SourceWaveTestSupport.h"

using sourcewave::TChunk;
using sourcewave::TLayout;

namespace {

// Neighbouring samples differ, so a value tells which source position it came from: with step 1,
// sample i is i - 1000. The cast to 16 bits limits this to results up to 32767, which the counts
// used here stay well below.
std::vector<int16_t> Ramp(int count, int step = 1) {
    std::vector<int16_t> samples(size_t(count), 0);
    for (int i = 0; i < count; ++i) samples[size_t(i)] = int16_t(i * step - 1000);
    return samples;
}

// Writes a layout to a scratch directory and reads it back in blocks of 1152 positions, one row
// for each of up to eight channels.
class WavReadTest : public testing::Test {
protected:
    std::string Write(const TLayout& layout, const std::string& leaf = "source.wav") {
        mDir.WriteFile(leaf, sourcewave::Bytes(layout));
        return mDir / leaf;
    }
    // Rows prefilled with a marker, so untouched positions show.
    int Read(TWavFile& file, int channels) {
        // 0x7777 is 30583, far above the largest ramp value used here (1503), so it cannot be
        // mistaken for a sample.
        for (auto& row : mRows) std::fill(row.begin(), row.end(), int16_t(0x7777));
        int16_t* rows[8];
        for (int c = 0; c < 8; ++c) rows[c] = mRows[size_t(c)].data();
        return file.ReadBlock(rows, 1152, channels);
    }

    TScratchDir mDir;
    std::vector<std::vector<int16_t>> mRows = std::vector<std::vector<int16_t>>(8, std::vector<int16_t>(1152));
};

// 1252 frames make one full block of 1152 and a rest of 100. Channel c of frame f holds 2f + c -
// 1000. The sample count covers both channels, while ReadBlock returns frames.
TEST_F(WavReadTest, StereoBlocksSplitTheChannelsAndEndInSilence) {
    TLayout layout;
    layout.mChannels = 2;
    layout.mSamples = Ramp(2 * 1252);
    TWavFile file;
    ASSERT_TRUE(file.OpenForReading(Write(layout).c_str())) << file.GetReadError();
    EXPECT_EQ(file.GetSampleCount(), 2u * 1252);
    EXPECT_EQ(file.GetDataOffset(), 44u);

    EXPECT_EQ(Read(file, 2), 1152);
    EXPECT_EQ(mRows[0][0], -1000);
    EXPECT_EQ(mRows[1][0], -999);
    EXPECT_EQ(mRows[0][1151], int16_t(2 * 1151 - 1000));
    EXPECT_EQ(mRows[2][0], 0x7777); // rows beyond the channels are left alone

    // The last block: 100 frames, then silence; then nothing more.
    EXPECT_EQ(Read(file, 2), 100);
    EXPECT_EQ(mRows[1][99], int16_t(2 * 1251 + 1 - 1000));
    EXPECT_EQ(mRows[0][100], 0);
    EXPECT_EQ(mRows[1][1151], 0);
    EXPECT_EQ(Read(file, 2), 0);
    EXPECT_TRUE(file.Close());
}

TEST_F(WavReadTest, SlowerRatesHoldEachSample) {
    // Hold is 44100 / rate and frames is 1152 / hold, rounded down: at 8820 Hz, 1152 / 5 = 230
    // frames fill 1150 positions. The 2000 source frames are more than any row needs, so no
    // silence at the end of the data comes into play.
    const struct {
        uint32_t rate;
        int hold, frames;
    } cases[] = {{22050, 2, 576}, {11025, 4, 288}, {14700, 3, 384}, {8820, 5, 230}};
    for (const auto& c : cases) {
        TLayout layout;
        layout.mRate = c.rate;
        layout.mSamples = Ramp(2000);
        TWavFile file;
        ASSERT_TRUE(file.OpenForReading(Write(layout).c_str())) << c.rate;
        EXPECT_EQ(Read(file, 1), c.frames) << c.rate;
        // Positions hold to 2 x hold - 1 carry the second source frame, which is -999 in the ramp.
        for (int k = 0; k < c.hold; ++k) EXPECT_EQ(mRows[0][size_t(c.hold + k)], -999) << c.rate;
        const size_t filled = size_t(c.frames * c.hold);
        EXPECT_EQ(mRows[0][filled - 1], int16_t(c.frames - 1 - 1000)) << c.rate;
        // An 8820 Hz source leaves the last two positions as they were.
        for (size_t i = filled; i < 1152; ++i) EXPECT_EQ(mRows[0][i], 0x7777) << c.rate;
    }
}

TEST_F(WavReadTest, OtherChunksAreSkippedAndFactGivesTheSampleCount) {
    TLayout layout;
    // The fact chunk says 10 samples while the data holds 20, so the two sources of the count can
    // be told apart. Its length of 4 is given explicitly because a string built from the literal
    // alone would end at the first zero byte.
    layout.mBetween = {TChunk{"LIST", std::string(37, 'x')}, TChunk{"fact", std::string("\x0A\x00\x00\x00", 4)}};
    layout.mSamples = Ramp(20);
    TWavFile file;
    ASSERT_TRUE(file.OpenForReading(Write(layout).c_str())) << file.GetReadError();
    EXPECT_EQ(file.GetSampleCount(), 10u);
    EXPECT_EQ(file.GetDataSize(), 40u);
    // Reading goes by the data size, 40 bytes or 20 samples, and is not cut off at the fact
    // chunk's 10.
    EXPECT_EQ(Read(file, 1), 20);
    EXPECT_EQ(mRows[0][0], -1000);
    EXPECT_EQ(mRows[0][19], -981);
}

// The sample count comes from the claimed size, 4000 / 2 = 2000, although only 500 samples are
// there. A caller therefore has to go by what ReadBlock returns, not by the count.
TEST_F(WavReadTest, ADataChunkCutShortReadsWhatIsThereThenSilence) {
    TLayout layout;
    layout.mSamples = Ramp(500);
    layout.mClaimedDataSize = 4000;
    TWavFile file;
    ASSERT_TRUE(file.OpenForReading(Write(layout).c_str())) << file.GetReadError();
    EXPECT_EQ(file.GetSampleCount(), 2000u);
    EXPECT_EQ(Read(file, 1), 500);
    EXPECT_EQ(mRows[0][499], -501);
    EXPECT_EQ(mRows[0][500], 0);
    EXPECT_EQ(Read(file, 1), 0);
}

TEST_F(WavReadTest, RefusesWhatItCannotReadWithTheFileInTheMessage) {
    // Each row changes one thing in an otherwise readable layout, so the refusal can only come
    // from that. The lambdas capture nothing, which lets them be stored as plain function
    // pointers.
    const struct {
        const char* name;
        void (*change)(TLayout&);
        const char* reason;
    } cases[] = {
        {"chunk past the end",
         [](TLayout& l) {
             l.mBetween = {TChunk{"LIST", "abcd", 100000}};
         },
         "runs past the end"},
        {"rate 0", [](TLayout& l) { l.mRate = 0; }, "sample rate is 0"},
        {"rate 48000", [](TLayout& l) { l.mRate = 48000; }, "above 44100"},
        {"8-bit", [](TLayout& l) { l.mBits = 8; }, "16-bit"},
        {"no channels", [](TLayout& l) { l.mChannels = 0; }, "channel count is 0"},
        {"chunk before fmt",
         [](TLayout& l) {
             l.mBefore = {TChunk{"JUNK", std::string(28, '\0')}};
         },
         "first chunk"},
    };
    for (const auto& c : cases) {
        TLayout layout;
        layout.mSamples = Ramp(10);
        c.change(layout);
        const std::string path = Write(layout, "bad.wav");
        TWavFile file;
        EXPECT_FALSE(file.OpenForReading(path.c_str())) << c.name;
        EXPECT_NE(std::strstr(file.GetReadError(), path.c_str()), nullptr) << c.name << ": " << file.GetReadError();
        EXPECT_NE(std::strstr(file.GetReadError(), c.reason), nullptr) << c.name << ": " << file.GetReadError();
    }
    // Not a wave at all, cut short, or missing.
    mDir.WriteFile("text.wav", std::string(100, 'a'));
    mDir.WriteFile("short.wav", "RIFF");
    // One reader goes through three failed opens; the message checked afterwards must belong to
    // the last of them.
    TWavFile file;
    EXPECT_FALSE(file.OpenForReading((mDir / "text.wav").c_str()));
    EXPECT_FALSE(file.OpenForReading((mDir / "short.wav").c_str()));
    EXPECT_FALSE(file.OpenForReading((mDir / "missing.wav").c_str()));
    EXPECT_NE(std::strstr(file.GetReadError(), "missing.wav"), nullptr);
    // With no file open, ReadBlock has to return 0 before it touches the rows, which are null
    // here.
    EXPECT_EQ(file.ReadBlock(nullptr, 1152, 1), 0);
}

} // namespace
