/*
 * Checks the sub-band frame decoder against an independent double-precision model of Layer II
 * requantisation. Tests describe a frame as bands, write it into a bit stream and decode it
 * through the scalar path, the SIMD path or both. They then compare the mixed rows and the
 * reader's final bit position, since a wrong position would spoil every following frame. The
 * fixture owns the decoder and the buffers it points to, and gains start silent until a test sets
 * them. Later tests cover damaged input, where a decode may fail but must stay within its bit
 * limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "TarnSound/SubBand/FrameDecoder.h"
#include "TarnSound/Tests/SubBandTestFrames.h"

namespace {

// The quantisers of MPEG-1 Layer II as the standard tabulates them, per
// allocation 1..15: levels, sample bits nb, codeword bits, C, D.
struct TStandardClass {
    // A codeword carries one sample, except in the classes of 3, 5 and 9 levels, where it carries
    // three. Five levels, for example, need 5 x 5 x 5 = 125 combinations, which fit in 7 bits
    // instead of 3 x 3.
    int levels, nb, codewordBits;
    // C is 2^nb / levels and D is (2^nb - levels + 1) / 2^nb, so the middle code comes out as
    // zero. For 15 levels that is 16/15 and 2/16.
    double c, d;
};
const TStandardClass kStandard[16] = {
    {0, 0, 0, 0, 0},
    {3, 2, 5, 1.33333333333, 0.50000000000},
    {5, 3, 7, 1.60000000000, 0.50000000000},
    {7, 3, 3, 1.14285714286, 0.25000000000},
    {9, 4, 10, 1.77777777777, 0.50000000000},
    {15, 4, 4, 1.06666666666, 0.12500000000},
    {31, 5, 5, 1.03225806452, 0.06250000000},
    {63, 6, 6, 1.01587301587, 0.03125000000},
    {127, 7, 7, 1.00787401575, 0.01562500000},
    {255, 8, 8, 1.00392156863, 0.00781250000},
    {511, 9, 9, 1.00195694716, 0.00390625000},
    {1023, 10, 10, 1.00097751711, 0.00195312500},
    {2047, 11, 11, 1.00048851979, 0.00097656250},
    {4095, 12, 12, 1.00024420024, 0.00048828125},
    {8191, 13, 13, 1.00012208522, 0.00024414063},
    {65535, 16, 16, 1.00001525902, 0.00003051758},
};

// Three index steps halve the factor: 0 gives 2.0, 3 gives 1.0, 6 gives 0.5. Index 63 leaves the
// series and stands for near silence.
double StandardScaleFactor(int index) { return index == 63 ? 1.0e-20 : 2.0 * std::pow(2.0, -index / 3.0); }

// The 36 samples a test band stands for, by the standard's requantisation.
std::vector<double> ReferenceSamples(const TTestBand& band) {
    // The band must have a non-zero allocation and its full set of codes, 12 codewords if grouped
    // or 36 otherwise, because the loops below index them unchecked.
    const TStandardClass& q = kStandard[band.mAllocation];
    int parts[3];
    // The selection says how many scale-factor indices serve the three parts of 12 samples. Only
    // as many leading entries of mIndices are used as the selection needs, so with selection 3 the
    // second entry covers parts 1 and 2.
    switch (band.mSelection) {
    case 0: parts[0] = band.mIndices[0], parts[1] = band.mIndices[1], parts[2] = band.mIndices[2]; break;
    case 1: parts[0] = parts[1] = band.mIndices[0], parts[2] = band.mIndices[1]; break;
    case 2: parts[0] = parts[1] = parts[2] = band.mIndices[0]; break;
    default: parts[0] = band.mIndices[0], parts[1] = parts[2] = band.mIndices[1]; break;
    }
    std::vector<uint32_t> codes;
    if (q.levels == 3 || q.levels == 5 || q.levels == 9) {
        // The lowest digit is the earliest sample. With 5 levels, codeword 117 yields 2, then 23 %
        // 5 = 3, then 4.
        for (uint32_t c : band.mCodes)
            for (int k = 0, rest = int(c); k < 3; ++k, rest /= q.levels) codes.push_back(uint32_t(rest % q.levels));
    } else {
        codes = band.mCodes;
    }
    std::vector<double> samples;
    // Codes are unsigned, so half the nb-bit range is taken off to centre them: 8 for the 4-bit
    // codes of the 15-level class.
    const double half = std::ldexp(1.0, q.nb - 1);
    // Samples 0-11, 12-23 and 24-35 each take their own part's scale factor. In the 15-level class
    // at factor 1.0, code 0 becomes 16/15 x (-1 + 0.125) = -0.9333.
    for (int t = 0; t < 36; ++t)
        samples.push_back(q.c * StandardScaleFactor(parts[t / 12]) * ((double(codes[t]) - half) / half + q.d));
    return samples;
}

class SubBandDecoderTest : public ::testing::Test {
protected:
    // Also called directly by a test that needs a fresh decoder and rows in mid-test, so it must
    // be able to replace everything it built before.
    void SetUp() override {
        mRows = std::make_unique<TMultiChannelFrameBuffer>();
        mRows->SetSubBandUse();
        mFX = std::make_unique<TMonoFrameBuffer>();
        mDecoder = std::make_unique<TSubBandDecoder>();
        // The decoder is given a plain pointer while the fixture keeps ownership, so rebuilding
        // mRows means setting this again.
        mDecoder->mOutput = mRows.get();
        mDecoder->SetChannels(1);
        ASSERT_TRUE(mBits.Allocate(8192));
    }
    void SetGain(int channel, int output, float gain) {
        for (int b = 0; b < kSubBands; ++b) mDecoder->mGain[channel][output][b] = gain;
    }
    // Takes a new reader each time, so both paths can decode the same frame in turn. To go on to
    // the next frame, a test must call the decoder with mReader itself.
    bool Decode(bool simd) {
        mReader = mBits.GetReader();
        return simd ? mDecoder->DecodeFrameSIMD(mReader) : mDecoder->DecodeFrameScalar(mReader);
    }
    // A plane holds the 36 samples of band 0, then those of band 1, and so on. Band 1, time 7 is
    // element 43.
    float Row(int output, int band, int t) const { return mRows->GetPlane(output)[36 * band + t]; }
    bool RowsSilent() const {
        for (int k = 0; k < kOutputPlanes; ++k)
            for (int i = 0; i < kSamplesPerFrame; ++i)
                if (mRows->GetPlane(k)[i] != 0.0f) return false;
        return true;
    }

    std::unique_ptr<TMultiChannelFrameBuffer> mRows;
    std::unique_ptr<TMonoFrameBuffer> mFX;
    std::unique_ptr<TSubBandDecoder> mDecoder;
    TBitStream mBits;
    // Left as the last decode put it, so that tests can check exactly how many bits were consumed.
    TBitReader mReader;
};

TTestFrame OneChannel(std::vector<TTestBand> bands) {
    TTestFrame frame;
    frame.mChannels.push_back(TTestChannel{std::move(bands)});
    return frame;
}

} // namespace

TEST(SubBandTables, QuantisersAndScaleFactorsMatchTheStandard) {
    // Allocation 0 means that a band has no samples, so there is no quantiser to compare.
    for (int a = 1; a <= 15; ++a) {
        const TQuantClass& q = GetQuantClass(a);
        EXPECT_EQ(q.mLevels, kStandard[a].levels) << a;
        EXPECT_EQ(q.mSampleBits, kStandard[a].nb) << a;
        EXPECT_EQ(q.mCodewordBits, kStandard[a].codewordBits) << a;
        EXPECT_NEAR(q.mC, kStandard[a].c, 1e-10) << a;
        EXPECT_NEAR(q.mD, kStandard[a].d, 1e-10) << a;
    }
    EXPECT_DOUBLE_EQ(GetScaleFactor(0), 2.0);
    EXPECT_NEAR(GetScaleFactor(1), 1.58740105196820, 1e-12);
    EXPECT_DOUBLE_EQ(GetScaleFactor(3), 1.0);
    EXPECT_DOUBLE_EQ(GetScaleFactor(63), 1.0e-20);
    // The width is the number of bits needed to write the largest allocation m: 3 still fits in 2
    // bits, 4 needs 3 and 8 needs 4.
    const int widths[16] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
    for (int m = 0; m < 16; ++m) EXPECT_EQ(AllocationWidth(m), widths[m]) << m;
}

TEST(SubBandTables, GroupedCodewordsSplitIntoThreeDigits) {
    // Codeword 13 of the three-level class is the digits 1, 1, 1.
    const int8_t* digits = GetGroupDigits(3, 13);
    // Digits come back with half the code range already taken off. For three levels that is 2, so
    // the middle digit 1 reads as -1.
    EXPECT_EQ(digits[0], -1);
    EXPECT_EQ(digits[1], -1);
    EXPECT_EQ(digits[2], -1);
    // 5 levels: 2 + 5 x 3 + 25 x 4 = 117 gives 2, 3, 4 (less 4).
    digits = GetGroupDigits(5, 117);
    EXPECT_EQ(digits[0], -2);
    EXPECT_EQ(digits[1], -1);
    EXPECT_EQ(digits[2], 0);
    // A codeword the field can hold but the class cannot mean is silence.
    digits = GetGroupDigits(9, 1000);
    // Nine levels use codewords 0 to 728 of a 10-bit field. The answer for 1000 is the middle
    // digit 4 less 8, and -4 / 8 + 0.5 requantises to zero.
    EXPECT_EQ(digits[0], -4);
    EXPECT_EQ(digits[2], -4);
}

TEST_F(SubBandDecoderTest, AnEmptyChannelEndsRightAfterItsFields) {
    for (int w0 : {0, 2}) {
        // Each width starts from fresh objects, so the second round cannot pass on state or stream
        // contents left by the first.
        SetUp();
        SetGain(0, 0, 1.0f);
        TTestFrame frame = OneChannel({TTestBand{}});
        frame.mWidths[0] = w0;
        frame.mWidths[1] = frame.mWidths[2] = frame.mWidths[3] = 0;
        WriteTestFrame(mBits, frame);
        ASSERT_TRUE(Decode(false));
        // The fixed fields add up to 51 bits. The single band then adds its w0 allocation bits, so
        // the frame ends at 51 or 53 with no sample data after it.
        EXPECT_EQ(mReader.mPosition, uint32_t(14 + 7 + 1 + 10 + 14 + 5 + w0));
        EXPECT_TRUE(RowsSilent());
    }
}

TEST_F(SubBandDecoderTest, FifteenLevelCodesRequantiseAroundZero) {
    SetGain(0, 0, 1.0f);
    TTestBand band = UniformBand(5, 3, 0);
    // One code for each part: the lowest, the middle and the highest of 15. Scale-factor index 3
    // is 1.0, so the results are -14/15, 0 and 14/15.
    for (int t = 0; t < 12; ++t) band.mCodes[t] = 0, band.mCodes[12 + t] = 7, band.mCodes[24 + t] = 14;
    WriteTestFrame(mBits, OneChannel({band}));
    for (bool simd : {false, true}) {
        // Without clearing, a SIMD path that wrote nothing would still pass on the samples the
        // scalar path left behind.
        mRows->ClearAll();
        ASSERT_TRUE(Decode(simd));
        EXPECT_NEAR(Row(0, 0, 0), -0.9333333f, 1e-6);
        EXPECT_NEAR(Row(0, 0, 20), 0.0f, 1e-7);
        EXPECT_NEAR(Row(0, 0, 35), 0.9333333f, 1e-6);
    }
}

TEST_F(SubBandDecoderTest, ThreeLevelCodewordsGiveThreeSamplesEach) {
    SetGain(0, 0, 1.0f);
    // Codeword 13 is the middle level three times over, so every sample not overwritten below must
    // be zero. Codeword i covers samples 3i to 3i + 2.
    TTestBand band = UniformBand(1, 0, 13);
    band.mCodes[4] = 0;  // samples 12-14, scale factor 2.0
    band.mCodes[8] = 26; // samples 24-26
    WriteTestFrame(mBits, OneChannel({band}));
    ASSERT_TRUE(Decode(false));
    for (int t : {0, 1, 2, 15, 35}) EXPECT_NEAR(Row(0, 0, t), 0.0f, 1e-7) << t;
    // Digit 0 gives 4/3 x (-1 + 0.5) = -2/3 before the scale factor of 2.0, and digit 2 gives
    // +2/3.
    for (int t = 12; t < 15; ++t) EXPECT_NEAR(Row(0, 0, t), -2.0f / 3 * 2.0f, 1e-6) << t;
    for (int t = 24; t < 27; ++t) EXPECT_NEAR(Row(0, 0, t), 2.0f / 3 * 2.0f, 1e-6) << t;
}

TEST_F(SubBandDecoderTest, ScaleFactorIndex63SilencesABand) {
    SetGain(0, 0, 1.0f);
    WriteTestFrame(mBits, OneChannel({UniformBand(15, 63, 65535)}));
    ASSERT_TRUE(Decode(true));
    // Following the ordinary series, index 63 would give about 1e-6, far above this bound, so the
    // special value has to be in use.
    for (int t = 0; t < 36; ++t) EXPECT_LT(std::fabs(Row(0, 0, t)), 1e-19f);
}

TEST_F(SubBandDecoderTest, GainsPanEachBandAndFeedTheFXSend) {
    TTestFrame frame = OneChannel({UniformBand(5, 3, 14), UniformBand(5, 3, 14)});
    WriteTestFrame(mBits, frame);
    // Bands 0 and 1 hold the same signal but go to different outputs, so a gain applied to the
    // wrong band or plane shows up as a non-zero sample where zero is expected.
    mDecoder->mGain[0][1][0] = 0.5f;
    mDecoder->mGain[0][3][1] = 2.0f;
    mDecoder->mGain[0][2][0] = -1.0f; // never mixed
    mDecoder->mFXSend = mFX.get();
    mDecoder->mFXSendGain = 0.25f;
    for (bool simd : {false, true}) {
        mRows->ClearAll();
        mFX->Clear();
        // Set again for every path, because the second half of the loop body clears it.
        mDecoder->mFlags = TSubBandDecoder::FlagFXSend;
        ASSERT_TRUE(Decode(simd));
        EXPECT_NEAR(Row(1, 0, 7), 0.5f * 0.9333333f, 1e-6);
        EXPECT_EQ(Row(1, 1, 7), 0.0f);
        EXPECT_NEAR(Row(3, 1, 7), 2.0f * 0.9333333f, 1e-6);
        EXPECT_EQ(Row(2, 0, 7), 0.0f);
        EXPECT_EQ(Row(0, 0, 7), 0.0f);
        // Band 1 reaches the send at 0.25 of its decoded level. Its output gain of 2.0 plays no
        // part, or the value would be twice as large.
        EXPECT_NEAR(mFX->GetPlane()[36 + 7], 0.25f * 0.9333333f, 1e-6);

        mFX->Clear();
        // The send buffer and its gain stay attached, so the flag alone must be enough to keep the
        // send silent.
        mDecoder->mFlags = 0;
        ASSERT_TRUE(Decode(simd));
        EXPECT_EQ(mFX->GetPlane()[7], 0.0f);
    }
}

TEST_F(SubBandDecoderTest, HighestBandLimitSkipsUpperBandsButKeepsTheFramePosition) {
    SetGain(0, 0, 1.0f);
    // Bands left at their default have no allocation, so only bands 3 and 19 carry samples, one on
    // each side of the limit set below.
    std::vector<TTestBand> bands(20);
    bands[3] = UniformBand(7, 3, 0);
    bands[19] = UniformBand(7, 3, 0);
    const uint32_t first = WriteTestFrame(mBits, OneChannel(bands));
    TTestFrame second = OneChannel({UniformBand(5, 3, 14)});
    // A distinctive peak shows that the second frame's header was read from the right bit.
    second.mPeak = 99;
    WriteTestFrame(mBits, second);

    mDecoder->SetMaxBand(16);
    ASSERT_TRUE(Decode(false));
    EXPECT_EQ(mReader.mPosition, first);
    EXPECT_NE(Row(0, 3, 0), 0.0f);
    EXPECT_EQ(Row(0, 19, 0), 0.0f);
    mRows->ClearAll();
    // Continues with mReader, since Decode would go back to the first frame.
    ASSERT_TRUE(mDecoder->DecodeFrameScalar(mReader));
    EXPECT_EQ(mDecoder->GetFramePeak(), 99);
    EXPECT_NEAR(Row(0, 0, 0), 0.9333333f, 1e-6);
}

TEST_F(SubBandDecoderTest, SilentChannelsAndUserDataAreSkippedBitExactly) {
    mDecoder->SetChannels(2);
    // Channel 0 still has to be parsed, though nothing of it is heard. Channel 1 decodes correctly
    // only if the skip over a plain and a grouped band is exact to the bit.
    SetGain(1, 0, 1.0f); // channel 0 has no gains
    TTestFrame frame;
    frame.mUserData.assign(32, 0xFF);
    frame.mChannels.push_back(TTestChannel{{UniformBand(9, 0, 100), UniformBand(2, 4, 77)}});
    frame.mChannels.push_back(TTestChannel{{UniformBand(5, 3, 0)}});
    const uint32_t length = WriteTestFrame(mBits, frame);
    ASSERT_TRUE(Decode(true));
    EXPECT_EQ(mReader.mPosition, length);
    EXPECT_NEAR(Row(0, 0, 0), -0.9333333f, 1e-6);
    EXPECT_EQ(Row(0, 1, 0), 0.0f);
}

TEST_F(SubBandDecoderTest, BothPathsMatchTheStandardOnRandomFrames) {
    // The fixed seed gives the same frames on every run, so a failing round can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        TTestFrame frame;
        const int channels = 1 + int(random() % 3);
        mDecoder->SetChannels(channels);
        for (int c = 0; c < channels; ++c) {
            TTestChannel channel;
            const int highest = int(random() % 32);
            for (int b = 0; b <= highest; ++b) {
                TTestBand band;
                band.mAllocation = int(random() % 16);
                band.mSelection = int(random() % 4);
                // Index 63 is never drawn here, as it has a test of its own.
                for (int& index : band.mIndices) index = int(random() % 63);
                const TStandardClass& q = kStandard[band.mAllocation];
                const bool grouped = q.levels == 3 || q.levels == 5 || q.levels == 9;
                // Only codes with a meaning are drawn: below levels cubed for a grouped codeword,
                // below levels for a single sample. A band without allocation gets none.
                for (int i = 0; band.mAllocation && i < (grouped ? 12 : 36); ++i)
                    band.mCodes.push_back(grouped ? random() % (q.levels * q.levels * q.levels)
                                                  : random() % (1u << q.nb) % q.levels);
                channel.mBands.push_back(band);
            }
            frame.mChannels.push_back(channel);
            for (int k = 0; k < kOutputPlanes; ++k)
                for (int b = 0; b < kSubBands; ++b) mDecoder->mGain[c][k][b] = (random() % 3) * 0.5f;
        }
        // Starts the stream over, so the reader's final position can be compared with the length
        // of this one frame.
        mBits.Allocate(8192);
        const uint32_t length = WriteTestFrame(mBits, frame);

        std::vector<double> expected(kOutputPlanes * kSamplesPerFrame, 0.0);
        for (int c = 0; c < channels; ++c)
            for (size_t b = 0; b < frame.mChannels[c].mBands.size(); ++b) {
                const TTestBand& band = frame.mChannels[c].mBands[b];
                // Such a band has no codes, and ReferenceSamples would read past the end of an
                // empty vector.
                if (!band.mAllocation) continue;
                const std::vector<double> samples = ReferenceSamples(band);
                for (int k = 0; k < kOutputPlanes; ++k)
                    for (int t = 0; t < 36; ++t)
                        expected[k * kSamplesPerFrame + 36 * b + t] += mDecoder->mGain[c][k][b] * samples[t];
            }
        for (bool simd : {false, true}) {
            mRows->ClearAll();
            ASSERT_TRUE(Decode(simd));
            ASSERT_EQ(mReader.mPosition, length);
            for (int k = 0; k < kOutputPlanes; ++k)
                for (int i = 0; i < kSamplesPerFrame; ++i)
                    ASSERT_NEAR(mRows->GetPlane(k)[i], expected[k * kSamplesPerFrame + i], 2e-5)
                        << "round " << round << " simd " << simd << " output " << k << " at " << i;
        }
    }
}

TEST_F(SubBandDecoderTest, CorruptLengthsAreRefusedWithoutReadingPastTheData) {
    SetGain(0, 0, 1.0f);
    // A whole frame of one band, then cut or bent in the ways a broken file
    // can be.
    TTestFrame frame = OneChannel({UniformBand(15, 3, 100)});
    WriteTestFrame(mBits, frame);
    // The frame may end inside a byte, so the bit count is rounded up to keep its last bits.
    const uint32_t frameBytes = (mBits.GetBitPosition() + 7) / 8;
    std::vector<unsigned char> good(mBits.GetBuffer(), mBits.GetBuffer() + frameBytes);

    // The limit is passed separately from the bytes. Even a refused frame must leave the reader at
    // or before it.
    auto decodeBytes = [&](std::vector<unsigned char> bytes, uint32_t limitBits) {
        // Exactly the bytes and the 4 spare ones, so ASan sees any stray load.
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[bytes.size() + 4]());
        std::memcpy(buffer.get(), bytes.data(), bytes.size());
        TBitReader reader(buffer.get(), limitBits);
        const bool ok = mDecoder->DecodeFrameSIMD(reader);
        EXPECT_LE(reader.mPosition, limitBits);
        return ok;
    };
    EXPECT_TRUE(decodeBytes(good, frameBytes * 8));
    // Cut short: the channel length reaches past the data.
    EXPECT_FALSE(decodeBytes(std::vector<unsigned char>(good.begin(), good.end() - 10), (frameBytes - 10) * 8));
    // A channel length too short for the samples its allocations announce.
    std::vector<unsigned char> shortChannel = good;
    // Bits count from the lowest of each byte, so the mask clears bits 40..45 and keeps 46 and 47,
    // which belong to the next field. The length becomes 0, while 36 samples of 16 bits need 576
    // bits.
    shortChannel[4] = 0, shortChannel[5] &= 0xC0; // bits 32..45: the channel length
    EXPECT_FALSE(decodeBytes(shortChannel, frameBytes * 8));
    // An allocation-width code above what four groups can mean (w3 = 8).
    std::vector<unsigned char> wide = good;
    // Sets all ten width bits and leaves bits 16..21, which belong to the field before, as they
    // were.
    wide[2] |= 0xC0, wide[3] |= 0xFF; // bits 22..31
    EXPECT_FALSE(decodeBytes(wide, frameBytes * 8));

    // Noise: whatever it decodes to, it never reads outside the buffer.
    std::mt19937 random(3);
    // The result of each noise decode is ignored, since some noise may form a valid frame. Only
    // the position check and the buffer bounds matter.
    mDecoder->SetChannels(8);
    for (int i = 0; i < 2000; ++i) {
        std::vector<unsigned char> noise(1 + random() % 300);
        for (unsigned char& byte : noise) byte = uint8_t(random());
        decodeBytes(noise, uint32_t(noise.size() * 8));
    }
}

TEST_F(SubBandDecoderTest, DecodeFrameStoresThePositionBackInTheStream) {
    SetGain(0, 0, 1.0f);
    const uint32_t first = WriteTestFrame(mBits, OneChannel({UniformBand(5, 3, 14)}));
    const uint32_t second = WriteTestFrame(mBits, OneChannel({UniformBand(6, 3, 1)}));
    mBits.Trim();
    ASSERT_TRUE(mDecoder->DecodeFrame(mBits));
    EXPECT_EQ(mBits.GetReadPosition(), first);
    ASSERT_TRUE(mDecoder->DecodeFrame(mBits));
    // Positions are counted in bits from the start of the stream, so the lengths of the two frames
    // add up. With both used, a third call must fail.
    EXPECT_EQ(mBits.GetReadPosition(), first + second);
    EXPECT_FALSE(mDecoder->DecodeFrame(mBits));
}
