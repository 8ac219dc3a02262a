// The masking model: what silence, a tone and the bandwidth do to the
// signal-to-mask ratios.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "TarnSound/SubBand/PsychoModel.h"
#include "tools/WavGen/WavSynth.h"

namespace {

// The SMRs of the frames of a mono wave, frame by frame.
std::vector<std::array<double, 32>> Ratios(TPsychoModel& model, const wavgen::TWave& wave) {
    std::vector<std::array<double, 32>> frames;
    for (size_t at = 0; at + 1152 <= wave.mSamples.size(); at += 1152) {
        std::array<double, 32> smr;
        model.Analyse(wave.mSamples.data() + at, 0, smr.data());
        frames.push_back(smr);
    }
    return frames;
}

TEST(PsychoModel, SilenceIsMaskedEverywhere) {
    TPsychoModel model;
    model.Initialise(QuietTable, 22050.0, 5.5, 15.5);
    for (const auto& smr : Ratios(model, wavgen::Silence(0.1)))
        for (double value : smr) EXPECT_LT(value, -30.0);
}

TEST(PsychoModel, AToneStandsOutInItsBandOnly) {
    TPsychoModel model;
    model.Initialise(QuietTable, 22050.0, 5.5, 15.5);
    const auto frames = Ratios(model, wavgen::Tone(1000.0, 0.2, 0.5));
    const auto& smr = frames.back();
    // 1 kHz lies in band 1 (689 to 1378 Hz).
    EXPECT_GT(smr[1], 30.0);
    EXPECT_EQ(std::max_element(smr.begin(), smr.end()) - smr.begin(), 1);
    for (int b = 6; b < 32; ++b) EXPECT_LT(smr[size_t(b)], 0.0) << b;
}

TEST(PsychoModel, LinesAboveTheBandwidthAreNeverCoded) {
    TPsychoModel model;
    model.Initialise(QuietTable, 11025.0, 5.5, 15.5);
    EXPECT_EQ(model.GetQuietThreshold(512), 6.0776765194240e13);
    EXPECT_LT(model.GetQuietThreshold(256), 1e6);
    const auto frames = Ratios(model, wavgen::NoiseBurst(0.1, 0.9, 2));
    for (int b = 17; b < 32; ++b) EXPECT_LT(frames.back()[size_t(b)], -20.0) << b;
    EXPECT_GT(frames.back()[5], 0.0);
}

TEST(PsychoModel, SpreadingFallsAwayFromEachPartition) {
    TPsychoModel model;
    // A partition spreads fully onto itself, less onto its neighbours, and
    // not at all across the spectrum.
    for (int p : {0, 30, 62}) EXPECT_NEAR(model.GetSpreading(p, p), 1.0, 1e-3) << p;
    EXPECT_LT(model.GetSpreading(30, 27), 0.1);
    EXPECT_LT(model.GetSpreading(27, 30), 0.1);
    EXPECT_EQ(model.GetSpreading(62, 0), 0.0);
    EXPECT_EQ(model.GetSpreading(0, 62), 0.0);
}

} // namespace
