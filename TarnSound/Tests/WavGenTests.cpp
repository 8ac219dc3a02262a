// The source-wave generator: what it makes reads back through the library's
// source reader sample for sample, and its sounds are what they say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TestSupport/ScratchDir.h"
#include "TarnSound/SubBand/WavFile.h"
#include "tools/WavGen/WavSynth.h"

namespace {

// Counts sign changes between neighbouring frames of one channel; from and to are frames, not
// sample indices, and zero counts as positive. A tone crosses twice in each period, so f Hz over n
// frames gives about 2 x f x n / 44100.
int Crossings(const std::vector<int16_t>& samples, size_t from, size_t to, int channels = 1, int channel = 0) {
    int count = 0;
    for (size_t i = from + 1; i < to; ++i)
        count += (samples[(i - 1) * size_t(channels) + size_t(channel)] < 0) !=
                 (samples[i * size_t(channels) + size_t(channel)] < 0);
    return count;
}

TEST(WavGen, SoundsHaveTheirFrequencyLevelAndLength) {
    const wavgen::TWave tone = wavgen::Tone(1000.0, 0.5, 0.5);
    EXPECT_EQ(tone.Frames(), 22050u);
    // The count leaves out 1000 frames at each end, and 2 x 1000 x 20000 / 44100 gives 907
    // crossings. The peak below is 0.5 x 32768 = 16384.
    EXPECT_NEAR(Crossings(tone.mSamples, 1000, 21050), 2 * 1000 * 20000 / 44100, 2);
    const auto loudest = *std::max_element(tone.mSamples.begin(), tone.mSamples.end());
    EXPECT_NEAR(loudest, 16384, 10);
    EXPECT_EQ(tone.mSamples.front(), 0); // faded in

    // A sweep from 200 Hz to 2 kHz crosses zero faster at its end.
    const wavgen::TWave chirp = wavgen::Chirp(200.0, 2000.0, 1.0, 0.5);
    // 441 frames are 10 ms, hence the division by 100: about 4 crossings near the start against 39
    // near the end.
    EXPECT_NEAR(Crossings(chirp.mSamples, 441, 882), 2 * 211 / 100, 2);
    EXPECT_NEAR(Crossings(chirp.mSamples, 43218, 43659), 2 * 1955 / 100, 2);

    // Note 69 is the 440 Hz A in MIDI numbering and -1 is a rest. Each quarter of a second is
    // 11025 frames, so 11025 + 5000 lies inside the rest.
    const wavgen::TWave phrase = wavgen::Phrase({{69, 0.25}, {-1, 0.25}, {81, 0.25}});
    EXPECT_EQ(phrase.Frames(), 3u * 11025);
    EXPECT_EQ(phrase.mSamples[11025 + 5000], 0); // the rest
    EXPECT_NEAR(Crossings(phrase.mSamples, 1000, 10000), 2 * 440 * 9000 / 44100, 6);

    const wavgen::TWave left = wavgen::Interleave({tone, wavgen::Silence(0.5)});
    EXPECT_EQ(left.mChannels, 2);
    EXPECT_EQ(left.mSamples[2 * 100], tone.mSamples[100]);
    EXPECT_EQ(left.mSamples[2 * 100 + 1], 0);
}

TEST(WavGen, FilesReadBackThroughTheSourceReader) {
    TScratchDir dir;
    const wavgen::TWave stereo =
        wavgen::Interleave({wavgen::NoiseBurst(0.05, 0.5, 9, 0.0, 22050), wavgen::Tone(300.0, 0.05, 0.3, 22050)});
    ASSERT_TRUE(wavgen::WriteWav(dir / "stereo.wav", stereo));
    TWavFile file;
    ASSERT_TRUE(file.OpenForReading((dir / "stereo.wav").c_str())) << file.GetReadError();
    EXPECT_EQ(file.GetFormat().mChannels, 2);
    EXPECT_EQ(file.GetFormat().mSampleRate, 22050u);
    std::vector<int16_t> left(1152), right(1152);
    int16_t* rows[8] = {left.data(), right.data()};
    // At 22050 Hz the reader holds each sample for two positions, so 1152 positions take 576
    // frames. The file has about 1100, enough for a full block.
    ASSERT_EQ(file.ReadBlock(rows, 1152, 2), 576);
    for (size_t j = 0; j < 576; ++j) {
        // The equal indices mean different things: in the row, 2j is the first of frame j's two
        // held positions; in the interleaved wave it is frame j's left sample. The right channel
        // is checked at the second held position.
        ASSERT_EQ(left[2 * j], stereo.mSamples[2 * j]) << j;
        ASSERT_EQ(right[2 * j + 1], stereo.mSamples[2 * j + 1]) << j;
    }
}

} // namespace
