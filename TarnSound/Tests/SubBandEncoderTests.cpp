// The encoder end to end: what it writes decodes, through the library's own
// decoder and synthesis, to what went in.
#include <gtest/gtest.h>

#include <cstdio>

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
