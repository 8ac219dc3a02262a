/*
 * Checks the band gains that a filter works out from its type, cutoff and slope. Setters store a
 * value and raise a flag; Update acts only while the flag is up, lowers it and returns whether it
 * was up, so gains are read after an Update. Band i lies at f = i / band count, which puts a
 * cutoff of 0.5 on band 16 of 32. The band count is static and shared by all filters, so a test
 * that changes it has to put it back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TarnSound/SubBand/SubBandFilter.h"

namespace {

// Returns a filter that is already updated, so its next Update returns false unless a setter has
// raised the flag in between.
TSubBandFilter MakeFilter(int32_t type, float cutoff, float slope) {
    TSubBandFilter::SetBandCount(32);
    TSubBandFilter filter;
    filter.SetType(type);
    filter.SetCutoff(cutoff);
    filter.SetSlope(slope);
    filter.Update();
    return filter;
}

} // namespace

TEST(TSubBandFilter, StartsFlaggedWithItsDefaults) {
    TSubBandFilter filter;
    EXPECT_TRUE(filter.NeedsUpdate());
    EXPECT_EQ(filter.GetCutoff(), 22050.0f);
    EXPECT_EQ(filter.GetSlope(), 1.0f);
    EXPECT_EQ(filter.GetGain(), 1.0f);
    // Until the first Update the gains are zero, so a fresh filter passes nothing.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(filter.GetBandGain(i), 0.0f);
}

TEST(TSubBandFilter, ParameterChangesFlagOnlyWhenTheValueDiffers) {
    TSubBandFilter filter = MakeFilter(TSubBandFilter::LowPass, 0.25f, 1.0f);
    EXPECT_FALSE(filter.Update());

    filter.SetCutoff(0.25f);
    filter.SetSlope(1.0f);
    EXPECT_FALSE(filter.Update()) << "the same values again";

    // Negative values are stored as 0. That differs from the 0.25 held before, so the flag goes
    // up.
    filter.SetCutoff(-3.0f);
    EXPECT_EQ(filter.GetCutoff(), 0.0f);
    EXPECT_TRUE(filter.Update());
    filter.SetCutoff(-1.0f); // becomes 0, which is stored already
    EXPECT_FALSE(filter.Update());

    filter.SetSlope(-2.0f);
    EXPECT_EQ(filter.GetSlope(), 0.0f);
    EXPECT_TRUE(filter.Update());

    filter.SetType(TSubBandFilter::LowPass); // the type always flags
    EXPECT_TRUE(filter.Update());
}

TEST(TSubBandFilter, LowPassPassesEverythingAtFullCutoffOrNoSlope) {
    // At cutoff 1 no band lies above it, the highest being at 31/32. At slope 0 the exponent is
    // multiplied by zero, and 10 to the power 0 is 1 wherever the cutoff lies.
    for (auto [cutoff, slope] : {std::pair{1.0f, 1.0f}, std::pair{0.05f, 0.0f}, std::pair{0.0f, 0.0f}}) {
        TSubBandFilter filter = MakeFilter(TSubBandFilter::LowPass, cutoff, slope);
        for (int i = 0; i < 32; ++i) EXPECT_FLOAT_EQ(filter.GetBandGain(i), 1.0f) << cutoff << " band " << i;
    }
}

TEST(TSubBandFilter, LowPassFollowsTheTableCurveAboveTheCutoff) {
    TSubBandFilter filter = MakeFilter(TSubBandFilter::LowPass, 0.25f, 1.0f);
    // Band 8 lies at 8/32 = 0.25, on the cutoff itself, and still passes in full.
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(filter.GetBandGain(i), 1.0f) << i;
    // f = 0.5 is one octave up: a = ln 2, read from the table.
    EXPECT_NEAR(filter.GetBandGain(16), 0.20278f, 5e-5f);
    // The exact value is 0.20270. The bound above is tight enough to tell the table's 0.20278 from
    // it, while this one only asks that the table stay close to the formula.
    EXPECT_NEAR(filter.GetBandGain(16), std::pow(10.0f, -0.6931472f), 1e-3f);
    for (int i = 9; i < 32; ++i) EXPECT_LT(filter.GetBandGain(i), filter.GetBandGain(i - 1)) << i;

    // Steep enough that the attenuation passes 160 dB: computed directly.
    TSubBandFilter steep = MakeFilter(TSubBandFilter::LowPass, 0.25f, 20.0f);
    // The exponent is 0.693 x 20 = 13.86, or about 277 dB, and the gain about 1.4e-14. It must
    // stay above zero and not be cut off at the end of the table.
    EXPECT_NEAR(steep.GetBandGain(16), std::pow(10.0f, -0.6931472f * 20.0f), 1e-15f);
    EXPECT_GT(steep.GetBandGain(16), 0.0f);
}

TEST(TSubBandFilter, TinyCutoffsUseTheFixedScale) {
    // Below 1/128 the low-pass scales f by 128: band 1 is f = 1/32, y = 4, a = 2 ln 2.
    TSubBandFilter low = MakeFilter(TSubBandFilter::LowPass, 0.0f, 1.0f);
    EXPECT_EQ(low.GetBandGain(0), 1.0f);
    EXPECT_NEAR(low.GetBandGain(1), std::pow(10.0f, -2.0f * 0.6931472f), 1e-3f);

    // Below 0.001 the high-pass scales by 1000, and every band lies above the cutoff.
    TSubBandFilter high = MakeFilter(TSubBandFilter::HighPass, 0.0f, 1.0f);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(high.GetBandGain(i), 1.0f) << i;
}

TEST(TSubBandFilter, HighPassAttenuatesBelowTheCutoff) {
    TSubBandFilter filter = MakeFilter(TSubBandFilter::HighPass, 0.5f, 1.0f);
    // The gain is 1 / x², with x = 1 + (cutoff - f) / cutoff. Band 0 gives x = 2 and 0.25; band 8,
    // at f = 0.25, gives x = 1.5.
    EXPECT_FLOAT_EQ(filter.GetBandGain(0), 0.25f);
    EXPECT_FLOAT_EQ(filter.GetBandGain(8), 1.0f / (1.5f * 1.5f));
    for (int i = 16; i < 32; ++i) EXPECT_EQ(filter.GetBandGain(i), 1.0f) << i;
    for (int i = 1; i < 16; ++i) EXPECT_GT(filter.GetBandGain(i), filter.GetBandGain(i - 1)) << i;
}

TEST(TSubBandFilter, BandPassAndRejectAreComplementsAroundTheCentre) {
    TSubBandFilter pass = MakeFilter(TSubBandFilter::BandPass, 0.5f, 1.0f);
    TSubBandFilter reject = MakeFilter(TSubBandFilter::BandReject, 0.5f, 1.0f);
    // The flat part reaches 1/64 to either side of the centre, from 0.484375 to 0.515625. Bands 15
    // and 17, at 0.46875 and 0.53125, already lie outside it.
    EXPECT_EQ(pass.GetBandGain(16), 1.0f);
    EXPECT_EQ(reject.GetBandGain(16), 0.0f);
    for (int i = 0; i < 32; ++i) {
        EXPECT_LE(pass.GetBandGain(i), 1.0f) << i;
        EXPECT_GE(pass.GetBandGain(i), 0.0f) << i;
        EXPECT_FLOAT_EQ(reject.GetBandGain(i), 1.0f - pass.GetBandGain(i)) << i;
        if (i != 16) {
            EXPECT_LT(pass.GetBandGain(i), 1.0f) << i;
        }
    }
    // Band 0: 0.484375 below the lower edge, scaled by the upper edge's 1/0.515625.
    float x = 0.484375f / 0.515625f + 1.0f;
    // x is about 1.939, so the gain is about 0.266.
    EXPECT_NEAR(pass.GetBandGain(0), 1.0f / (x * x), 1e-6f);
    EXPECT_LT(pass.GetBandGain(15), pass.GetBandGain(16));
    EXPECT_LT(pass.GetBandGain(17), pass.GetBandGain(16));
}

TEST(TSubBandFilter, UnknownTypeKeepsTheGainsButClearsTheFlag) {
    TSubBandFilter filter = MakeFilter(TSubBandFilter::HighPass, 0.5f, 1.0f);
    filter.SetType(7);
    filter.SetCutoff(0.9f);
    // True here means only that the flag was up, not that any gain was recomputed.
    EXPECT_TRUE(filter.Update());
    EXPECT_FLOAT_EQ(filter.GetBandGain(0), 0.25f);
    EXPECT_FALSE(filter.NeedsUpdate());
}

TEST(TSubBandFilter, BandCountStaysWithinTheGainArray) {
    // The count is held between 1 and 32, the size of the gain array.
    TSubBandFilter::SetBandCount(64);
    EXPECT_EQ(TSubBandFilter::GetBandCount(), 32);
    TSubBandFilter::SetBandCount(0);
    EXPECT_EQ(TSubBandFilter::GetBandCount(), 1);

    TSubBandFilter::SetBandCount(4); // f = 0, 0.25, 0.5, 0.75
    TSubBandFilter filter;
    filter.SetType(TSubBandFilter::HighPass);
    filter.SetCutoff(0.5f);
    filter.Update();
    // Band 0 gives x = 2 as it does with 32 bands, and band 2 now lies on the cutoff.
    EXPECT_FLOAT_EQ(filter.GetBandGain(0), 0.25f);
    EXPECT_EQ(filter.GetBandGain(2), 1.0f);
    // Band 4 still has the zero it was constructed with.
    EXPECT_EQ(filter.GetBandGain(4), 0.0f) << "bands past the count are left alone";
    TSubBandFilter::SetBandCount(32);
}
