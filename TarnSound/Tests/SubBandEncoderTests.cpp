// The encoder end to end: what it writes decodes, through the library's own
// decoder and synthesis, to what went in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "TarnSound/SubBand/CodecTables.h"

#include "TarnSound/Tests/EncoderTestSupport.h"

using namespace encodertest;

namespace {

TEST(SubBandEncoder, ASineComesBackAfterTheFilterDelay) {
    const wavgen::TWave sine = wavgen::Tone(1000.0, 1.0, 0.5);
    const TEncoded encoded = Encode(sine, 4.0f);
    ASSERT_TRUE(encoded.mResult.mOk) << encoded.mResult.mError;
    const auto pcm = Decode(encoded.mBody);
    ASSERT_EQ(pcm.size(), 1u);
    const double snr = SnrDb(ChannelOf(sine, 0), pcm[0], 2000, sine.Frames() - 2000);
    std::printf("1 kHz sine at quality 4: SNR %.2f dB, %zu bytes for %u frames\n", snr, encoded.mBody.size(),
                encoded.mResult.mFrameCount);
    // Measured 55.9 dB; a filter bank with a fault in its window or matrixing
    // gives a few dB at most.
    EXPECT_GT(snr, 45.0);
}

} // namespace

namespace {

std::unique_ptr<TSubBandEncoder> MakeEncoder(int channels, float quality, uint32_t rate = 44100) {
    return std::make_unique<TSubBandEncoder>(channels, EncoderOptions::FromQuality(quality), rate);
}

// Frames of a wave, one EncodeFrame per 1152 samples, through the callback.
template <class TFunction>
void EncodeFrames(TSubBandEncoder& encoder, const wavgen::TWave& wave, TFunction afterFrame) {
    const size_t frames = (wave.Frames() + 1151) / 1152;
    for (size_t f = 0; f < frames; ++f) {
        encoder.ClearInput();
        for (size_t i = 0; i < 1152 && f * 1152 + i < wave.Frames(); ++i)
            for (int c = 0; c < wave.mChannels; ++c)
                encoder.GetInputRow(c)[i] = wave.mSamples[(f * 1152 + i) * size_t(wave.mChannels) + size_t(c)];
        encoder.EncodeFrame();
        afterFrame(encoder);
    }
}

TEST(SubBandEncoder, SilenceStaysSilence) {
    auto encoder = MakeEncoder(2, 4.0f);
    EncodeFrames(*encoder, wavgen::Interleave({wavgen::Silence(0.2), wavgen::Silence(0.2)}), [](TSubBandEncoder& e) {
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(e.GetHighestBand(c), 0);
            EXPECT_EQ(e.GetAllocation(c, 0), 0);
        }
    });
    EXPECT_EQ(encoder->GetPeakGain(), 0u);
    for (uint32_t f = 0; f < encoder->GetFrameCount(); ++f) {
        EXPECT_EQ(encoder->GetFrame(f).mBitCount, MinimumFrameBits(2));
        TBitReader reader = encoder->GetFrame(f).mBits->GetReader();
        EXPECT_EQ(reader.ReadBits(14), MinimumFrameBits(2));
        EXPECT_EQ(reader.ReadBits(7), 0u); // frame peak
    }
    const TEncoded encoded = Encode(wavgen::Silence(0.5), 4.0f);
    ASSERT_TRUE(encoded.mResult.mOk);
    const auto pcm = Decode(encoded.mBody);
    for (double sample : pcm[0]) ASSERT_EQ(sample, 0.0);
}

TEST(SubBandEncoder, AStereoWaveKeepsItsChannelsApart) {
    const wavgen::TWave left = wavgen::Tone(1000.0, 1.0, 0.5), right = wavgen::Tone(300.0, 1.0, 0.3);
    const TEncoded encoded = Encode(wavgen::Interleave({left, right}), 4.0f);
    ASSERT_TRUE(encoded.mResult.mOk) << encoded.mResult.mError;
    EXPECT_EQ(encoded.mResult.mChannelCount, 2u);
    const auto pcm = Decode(encoded.mBody);
    ASSERT_EQ(pcm.size(), 2u);
    const size_t end = left.Frames() - 2000;
    const double leftSnr = SnrDb(ChannelOf(left, 0), pcm[0], 2000, end);
    const double rightSnr = SnrDb(ChannelOf(right, 0), pcm[1], 2000, end);
    std::printf("stereo 1 kHz / 300 Hz at quality 4: SNR %.2f / %.2f dB\n", leftSnr, rightSnr);
    EXPECT_GT(leftSnr, 40.0);
    EXPECT_GT(rightSnr, 40.0);
    // Swapped or mixed channels would not match at all.
    EXPECT_LT(SnrDb(ChannelOf(right, 0), pcm[0], 2000, end), 1.0);
}

TEST(SubBandEncoder, OneSamplePastAFrameMakesASecondFrame) {
    wavgen::TWave wave = wavgen::Silence(0.0);
    wave.mSamples.assign(1153, 0);
    wave.mSamples[1152] = 16384;
    const TEncoded encoded = Encode(wave, 4.0f);
    ASSERT_TRUE(encoded.mResult.mOk);
    EXPECT_EQ(encoded.mResult.mFrameCount, 2u);
    EXPECT_EQ(encoded.mResult.mPeakGain, 63u); // trunc(127 x 0.5)
    EXPECT_EQ(encoded.mResult.mBlockCount, 1u);
}

TEST(SubBandEncoder, BandwidthLimitsTheCodedBands) {
    const wavgen::TWave noise = wavgen::NoiseBurst(0.3, 0.5, 3);
    // Quality 4 stops at 11025 Hz: bands 16 to 31 are never coded.
    auto narrow = MakeEncoder(1, 4.0f);
    int highest = 0;
    EncodeFrames(*narrow, noise, [&](TSubBandEncoder& e) {
        highest = std::max(highest, e.GetHighestBand(0));
        for (int b = 16; b < 32; ++b) EXPECT_EQ(e.GetAllocation(0, b), 0) << b;
    });
    EXPECT_LE(highest, 15);
    EXPECT_GT(highest, 10);
    // Quality 8 codes them; a 22050 Hz source cuts it back to 11025 Hz.
    auto wide = MakeEncoder(1, 8.0f);
    highest = 0;
    EncodeFrames(*wide, noise, [&](TSubBandEncoder& e) { highest = std::max(highest, e.GetHighestBand(0)); });
    EXPECT_GT(highest, 20);
    EXPECT_FLOAT_EQ(MakeEncoder(1, 10.0f, 22050)->GetBandwidth(), 11025.0f);
    EXPECT_FLOAT_EQ(MakeEncoder(1, 10.0f, 44100)->GetBandwidth(), 22050.0f);
}

TEST(SubBandEncoder, ChannelsShareTheAllocationWidthOfEachGroup) {
    const wavgen::TWave wave = wavgen::Interleave({wavgen::Tone(440.0, 0.2, 0.02), wavgen::NoiseBurst(0.2, 0.7, 5)});
    auto encoder = MakeEncoder(2, 6.0f);
    int frames = 0;
    EncodeFrames(*encoder, wave, [&](TSubBandEncoder& e) {
        TBitReader reader = e.GetFrame(e.GetFrameCount() - 1).mBits->GetReader();
        reader.Skip(14 + 7 + 1);
        const uint32_t code = reader.ReadBits(10);
        for (int g = 0; g < 4; ++g) {
            int maximum = 0;
            for (int c = 0; c < 2; ++c)
                for (int b = 8 * g; b < 8 * g + 8; ++b) maximum = std::max(maximum, e.GetAllocation(c, b));
            const uint32_t width = g == 0 ? code % 5 : g == 1 ? code / 5 % 5 : g == 2 ? code / 25 % 5 : code / 125;
            EXPECT_EQ(int(width), AllocationWidth(maximum)) << "group " << g;
        }
        ++frames;
    });
    EXPECT_GT(frames, 0);
}

// Tones in the middle of every band, each channel its own set.
wavgen::TWave BandTones(int channels, double seconds) {
    std::vector<wavgen::TWave> parts;
    for (int c = 0; c < channels; ++c) {
        std::vector<wavgen::TWave> tones;
        for (int b = 0; b < 32; ++b) tones.push_back(wavgen::Tone((b + 0.5 + 0.1 * c) * 689.0625, seconds, 0.03));
        parts.push_back(wavgen::Mix(tones));
    }
    return wavgen::Interleave(parts);
}

TEST(SubBandEncoder, FramesTooLongForTheirLengthFieldAreLoweredToFit) {
    // Eight channels of tones in every band ask for more than 16,383 bits a frame.
    const wavgen::TWave wave = BandTones(8, 0.15);
    auto encoder = MakeEncoder(8, 8.0f);
    EncodeFrames(*encoder, wave, [](TSubBandEncoder&) {});
    EXPECT_GT(encoder->GetFramesLowered(), 0u);
    for (uint32_t f = 0; f < encoder->GetFrameCount(); ++f) EXPECT_LE(encoder->GetFrame(f).mBitCount, kMaxFrameBits);
    // They still decode to the signal, with the noise of about 60 bits a band
    // (measured 3.4 to 3.8 dB; a decoding fault gives 0 dB or less).
    const TEncoded encoded = Encode(wave, 8.0f);
    ASSERT_TRUE(encoded.mResult.mOk) << encoded.mResult.mError;
    const auto pcm = Decode(encoded.mBody);
    ASSERT_EQ(pcm.size(), 8u);
    for (int c : {0, 7}) {
        const double snr = SnrDb(ChannelOf(wave, c), pcm[size_t(c)], 1500, wave.Frames() - 1500);
        std::printf("eight channels of band tones, channel %d: SNR %.2f dB\n", c, snr);
        EXPECT_GT(snr, 2.5);
    }
}

TEST(SubBandEncoder, AnalysisFollowsTheFilterBankDefinition) {
    // The filter bank by its definition, in double with exact cosines.
    const wavgen::TWave wave = wavgen::Chirp(100.0, 15000.0, 0.1, 0.8);
    auto encoder = MakeEncoder(1, 8.0f);
    std::vector<double> history(512, 0.0);
    size_t frame = 0;
    double worst = 0.0;
    EncodeFrames(*encoder, wave, [&](TSubBandEncoder& e) {
        for (int t = 0; t < 36; ++t) {
            for (int i = 511; i >= 32; --i) history[size_t(i)] = history[size_t(i - 32)];
            for (int i = 0; i < 32; ++i) {
                const size_t n = frame * 1152 + size_t(32 * t + 31 - i);
                history[size_t(i)] = n < wave.Frames() ? wave.mSamples[n] / 32768.0 : 0.0;
            }
            double z[64] = {};
            for (int i = 0; i < 512; ++i) z[i % 64] += kAnalysisWindow[i] * history[size_t(i)];
            for (int b = 0; b < 32; ++b) {
                double s = 0.0;
                for (int k = 0; k < 64; ++k) s += std::cos((2 * b + 1) * (k - 16) * M_PI / 64) * z[k];
                worst = std::max(worst, std::fabs(s - e.GetSubBandSample(0, t, b)));
            }
        }
        ++frame;
    });
    EXPECT_LT(worst, 1e-8);
}

TEST(SubBandEncoder, ScaleFactorsAreSentByTheCheapestPatternThatKeepsThem) {
    // Band 1 of a 1 kHz tone: silence, an onset late in the frame, a steady
    // frame, then the frame where it stops.
    wavgen::TWave wave = wavgen::Silence(4 * 1152 / 44100.0);
    const wavgen::TWave tone = wavgen::Tone(1000.0, 1.0, 0.5);
    for (size_t i = 800; i < 2 * 1152 + 200; ++i) wave.mSamples[i] = tone.mSamples[i];
    auto encoder = MakeEncoder(1, 8.0f);
    std::vector<std::array<int, 4>> seen; // selection, indices sent
    EncodeFrames(*encoder, wave, [&](TSubBandEncoder& e) {
        seen.push_back({e.GetSelection(0, 1), e.GetScaleFactorIndex(0, 0, 1), e.GetScaleFactorIndex(0, 1, 1),
                        e.GetScaleFactorIndex(0, 2, 1)});
    });
    ASSERT_EQ(seen.size(), 4u);
    // Onset: parts 0 and 1 silent, part 2 loud (pattern 113): two indices.
    EXPECT_EQ(seen[0][0], 1);
    EXPECT_EQ(seen[0][1], 62);
    EXPECT_EQ(seen[0][2], 62);
    EXPECT_LT(seen[0][3], 10);
    // Steady: one index for all three parts.
    EXPECT_EQ(seen[1][0], 2);
    EXPECT_EQ(seen[1][1], seen[1][2]);
    EXPECT_EQ(seen[1][2], seen[1][3]);
    // Stopping early in the frame: parts 0 and 1 carry the tone and its
    // tail, part 1 a little quieter, part 2 is silent (pattern 113): part 1
    // takes part 0's larger scale factor.
    EXPECT_EQ(seen[2][0], 1);
    EXPECT_EQ(seen[2][1], seen[2][2]);
    EXPECT_EQ(seen[2][3], 62);
    // Silence after it.
    EXPECT_EQ(seen[3][0], 2);
    EXPECT_EQ(seen[3][1], 62);
}

TEST(SubBandEncoder, QualitySetsTheOptionsFromItsTable) {
    const struct {
        float quality;
        float bandwidth;
        int type;
        float noiseMasking, toneMasking;
    } cases[] = {{0.0f, 2756.25f, 0, 0.5f, 6.5f},    {1.5f, 4134.375f, 0, 1.0f, 8.0f}, {4.0f, 11025.0f, 0, 5.5f, 15.5f},
                 {4.5f, 12403.125f, 0, 5.5f, 15.5f}, {8.5f, 22050.0f, 0, 5.5f, 15.5f}, {9.5f, 22050.0f, 1, 5.5f, 15.5f},
                 {10.0f, 22050.0f, 2, 5.5f, 15.5f},  {12.0f, 22050.0f, 2, 5.5f, 15.5f}};
    for (const auto& c : cases) {
        const EncoderOptions options = EncoderOptions::FromQuality(c.quality);
        EXPECT_FLOAT_EQ(options.mQuality, c.quality);
        EXPECT_FLOAT_EQ(options.mBandwidth, c.bandwidth) << c.quality;
        EXPECT_EQ(options.mQuietThresholdType, c.type) << c.quality;
        EXPECT_FLOAT_EQ(options.mNoiseMaskingTone, c.noiseMasking) << c.quality;
        EXPECT_FLOAT_EQ(options.mToneMaskingNoise, c.toneMasking) << c.quality;
        EXPECT_EQ(options.mBandLimit, 32);
        EXPECT_EQ(options.mMinimumMNR, 0.0f);
    }
    EXPECT_STREQ(GetEncoderQualityRow(7).mName, "7");
}

TEST(SubBandEncoder, LowerQualitySpendsFewerBits) {
    // Tones and noise between 1 and 2.7 kHz, where every quality codes and
    // the masking offsets differ.
    const wavgen::TWave phrase = wavgen::Mix(
        {wavgen::Tone(2000.0, 0.6, 0.3), wavgen::Chirp(1200.0, 2600.0, 0.6, 0.2), wavgen::NoiseBurst(0.6, 0.05, 4)});
    size_t previous = 0;
    for (float quality : {1.0f, 4.0f, 8.0f}) {
        const TEncoded encoded = Encode(phrase, quality);
        ASSERT_TRUE(encoded.mResult.mOk);
        EXPECT_GT(encoded.mBody.size(), previous) << quality;
        previous = encoded.mBody.size();
    }
    const TEncoded good = Encode(phrase, 8.0f);
    const auto pcm = Decode(good.mBody);
    const double snr = SnrDb(ChannelOf(phrase, 0), pcm[0], 2000, phrase.Frames() - 2000);
    std::printf("tones and noise at quality 8: SNR %.2f dB\n", snr);
    EXPECT_GT(snr, 15.0); // measured 20.1 dB: the noise masks its own coding noise
}

} // namespace
