#include "TarnSound/SubBand/FXReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "TarnSound/SubBand/ReverbParameters.h"

namespace {

// A reverb built for the engine's 100 m room at 44100 Hz, adding into its
// own output; runs periods and keeps what each channel got.
class FXReverbTest : public testing::Test {
protected:
    FXReverbTest() : mOutput(std::make_unique<TMultiChannelFrameBuffer>()) { Prepare(mReverb); }

    void Prepare(TFXReverb& reverb) {
        reverb.Init(100.0f, 44100.0f);
        reverb.Build();
        reverb.SetOutput(mOutput.get());
    }

    // Runs the periods with a unit impulse at the first input sample; the
    // output of channel `channel`, all periods in a row.
    std::vector<float> Impulse(int periods, int channel = 0) { return Impulse(mReverb, periods, channel); }
    std::vector<float> Impulse(TFXReverb& reverb, int periods, int channel) {
        std::vector<float> out;
        for (int p = 0; p < periods; ++p) {
            mOutput->ClearAll();
            if (p == 0) reverb.GetInputBuffer()->GetPlane()[0] = 1.0f;
            reverb.Process();
            const float* plane = mOutput->GetPlane(channel);
            out.insert(out.end(), plane, plane + kSamplesPerFrame);
        }
        return out;
    }

    static double Rms(const std::vector<float>& samples, size_t from, size_t count) {
        double sum = 0.0;
        for (size_t i = from; i < from + count; ++i) sum += double(samples[i]) * samples[i];
        return std::sqrt(sum / double(count));
    }

    std::unique_ptr<TMultiChannelFrameBuffer> mOutput;
    TFXReverb mReverb;
};

} // namespace

TEST(FXReverbBuild, MemoriesAreSizedForTheRoomAndTheRate) {
    TFXReverb reverb;
    reverb.Init(100.0f, 44100.0f);
    reverb.Build();
    EXPECT_EQ(reverb.GetFeedbackLineSize(0), 16384u); // int(12970.6) + 1, rounded up
    EXPECT_EQ(reverb.GetFeedbackLineSize(3), 16384u);
    EXPECT_EQ(reverb.GetEarlyLineSize(), 8192u); // int(12970.6 * 0.41 + 5) = 5322
    EXPECT_EQ(reverb.GetAllPassSize(), 12971);
    EXPECT_EQ(reverb.GetOutputLineSize(), 2048u); // 25 ms = 1102 samples
    // The default taps: channel 0 at once, channel 1 2 ms later, both at 0.5.
    EXPECT_EQ(reverb.GetTapCount(), 2);
    for (int line = 0; line < 2; ++line) {
        EXPECT_EQ(reverb.GetTapDelay(line, 0), 0);
        EXPECT_EQ(reverb.GetTapDelay(line, 1), 88);
        EXPECT_FLOAT_EQ(reverb.GetTapGain(line, 1), 0.5f);
    }
    EXPECT_TRUE(reverb.IsDirty());
    EXPECT_EQ(reverb.GetFirstID(), 0u);

    // Room sizes are kept to 10..500 m; a new room reallocates on Build.
    reverb.Init(5.0f, 44100.0f);
    EXPECT_FLOAT_EQ(reverb.GetRoomSize(), 10.0f);
    reverb.Build();
    EXPECT_EQ(reverb.GetFeedbackLineSize(0), 2048u); // D = 1297.06
    reverb.Init(900.0f, 44100.0f);
    EXPECT_FLOAT_EQ(reverb.GetRoomSize(), 500.0f);
}

TEST(FXReverbBlock, DefaultSetGivesTheRoomDelaysAndDecay) {
    TReverbParameters set;
    const float* b = set.GetBlock();
    EXPECT_NEAR(b[29], 3242.6471f, 0.01f);
    EXPECT_NEAR(b[31], 2647.6f, 0.05f);
    EXPECT_NEAR(b[33], 2292.9f, 0.05f);
    EXPECT_NEAR(b[35], 2050.8f, 0.05f);
    EXPECT_FLOAT_EQ(b[0], 0.481f);
    EXPECT_FLOAT_EQ(b[1], 0.426f);
    EXPECT_FLOAT_EQ(b[25], 0.45f);
    EXPECT_FLOAT_EQ(b[5], 3242.6471f * 0.41f + 5.0f);
    EXPECT_FLOAT_EQ(b[8], 5.0f);
    // g^(44100 * 1.08) is the 60 dB fall; each line's gain is -g^delay.
    const double g = std::pow(1e-3, 1.0 / (1.08 * 44100.0));
    EXPECT_NEAR(b[30], -std::pow(g, 3242.6471), 1e-6);
    EXPECT_NEAR(b[12], std::pow(g, 5.0), 1e-6);
    EXPECT_NEAR(b[3], 210.0 * 3242.6471 * 0.63245 * 0.00074571214, 1e-3);
    // The chains: A3 completes A2 to 1341 times S, and so does B3 for B2.
    const double s = 3242.6471 * 0.63245 * 0.00074571214;
    EXPECT_NEAR(b[15] + b[17], 1341.0 * s, 1e-2);
    EXPECT_NEAR(b[21] + b[23], 1341.0 * s, 1e-2);
    EXPECT_NEAR(b[13], (159.0 + 0.1255341 * 2.64) * s, 1e-3);
}

TEST_F(FXReverbTest, TheFirstApplicationPlaysTheDefaultSet) {
    mReverb.Process();
    EXPECT_FALSE(mReverb.IsDirty());
    const uint32_t expected[4] = {3242, 2647, 2292, 2050};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(mReverb.GetFeedbackDelay(j), expected[j]) << j;
        EXPECT_LT(mReverb.GetFeedbackGain(j), 0.0f);
        EXPECT_FLOAT_EQ(mReverb.GetFeedbackDamping(j), 0.45f);
    }
    EXPECT_FLOAT_EQ(mReverb.GetInputDamping(), 0.496f);
}

TEST_F(FXReverbTest, AnImpulseComesOutThroughTheEarlyTapsAndDecays) {
    const int periods = 120; // 3.1 s
    std::vector<float> out = Impulse(periods);
    // Nothing reaches the output before the shortest early tap (5 samples).
    for (int i = 0; i < 5; ++i) EXPECT_LT(std::fabs(out[size_t(i)]), 1e-15f) << i;
    EXPECT_GT(std::fabs(out[5]), 1e-4f);
    // The tail builds up after the feedback lines' first pass and then falls
    // about 60 dB over the reverb time (1.08 s), a little more for damping.
    double early = Rms(out, size_t(0.1 * 44100), 4410);
    double late = Rms(out, size_t(0.1 * 44100) + size_t(1.08 * 44100), 4410);
    EXPECT_GT(early, 1e-4);
    EXPECT_LT(late / early, 2e-3); // -54 dB
    EXPECT_GT(late / early, 1e-4); // -80 dB
    // Each period of the tail is quieter than the one two periods before.
    for (size_t p = 10; p + 2 < size_t(periods) && Rms(out, (p + 2) * 1152, 1152) > 1e-12; p += 2)
        EXPECT_LT(Rms(out, (p + 2) * 1152, 1152), Rms(out, p * 1152, 1152)) << p;
    for (float sample : out) ASSERT_TRUE(std::isfinite(sample));
}

TEST_F(FXReverbTest, EachChannelHearsItsOwnTaps) {
    // Default taps: channel 1 is channel 0 delayed by 88 samples, also
    // across the period boundary.
    std::vector<float> zero = Impulse(3, 0);
    TFXReverb fresh;
    Prepare(fresh);
    std::vector<float> one = Impulse(fresh, 3, 1);
    // (The shared denormal guard may have the other sign in the second run.)
    for (size_t i = 0; i + 88 < zero.size(); ++i) ASSERT_NEAR(one[i + 88], zero[i], 1e-12f) << i;

    // Line A alone on channel 0 and line B alone on channel 1 differ: the
    // two chains decorrelate the copies.
    const float delays[3] = {0.0f, 0.0f, 0.0f};
    const float onlyFirst[3] = {1.0f, 0.0f, 0.0f};
    const float onlySecond[3] = {0.0f, 1.0f, 0.0f};
    mReverb.SetOutputTaps(0, 3, delays, onlyFirst);
    mReverb.SetOutputTaps(1, 3, delays, onlySecond);
    mOutput->ClearAll();
    mReverb.GetInputBuffer()->GetPlane()[0] = 1.0f;
    mReverb.Process();
    const float* a = mOutput->GetPlane(0);
    const float* b = mOutput->GetPlane(1);
    int different = 0;
    for (int i = 0; i < kSamplesPerFrame; ++i) different += std::fabs(a[i] - b[i]) > 1e-6f;
    EXPECT_GT(different, 100);
    // Channel 2 has a tap of gain 0 on both lines, channel 3 none at all.
    for (int i = 0; i < kSamplesPerFrame; ++i) {
        ASSERT_EQ(mOutput->GetPlane(2)[i], 0.0f);
        ASSERT_EQ(mOutput->GetPlane(3)[i], 0.0f);
    }
}

TEST_F(FXReverbTest, ProcessAddsIntoTheOutputAndClearsTheInput) {
    for (int i = 0; i < kSamplesPerFrame; ++i) mOutput->GetPlane(0)[i] = 2.0f;
    mReverb.GetInputBuffer()->GetPlane()[100] = 1.0f;
    mReverb.Process();
    EXPECT_FLOAT_EQ(mOutput->GetPlane(0)[104], 2.0f);
    EXPECT_GT(std::fabs(mOutput->GetPlane(0)[105] - 2.0f), 1e-3f); // the shortest early tap
    for (int i = 0; i < kSamplesPerFrame; ++i) ASSERT_EQ(mReverb.GetInputBuffer()->GetPlane()[i], 0.0f);
}

TEST_F(FXReverbTest, OutputTapsAreLimitedToTheLineAndUnitGain) {
    const float delays[9] = {5000.0f, -3.0f, 100.5f, 0, 0, 0, 0, 0, 0};
    const float gains[9] = {3.0f, -7.0f, 0.25f, NAN, 0, 0, 0, 0, 0};
    mReverb.SetOutputTaps(1, 9, delays, gains);
    EXPECT_EQ(mReverb.GetTapCount(), 8);
    EXPECT_EQ(mReverb.GetTapDelay(1, 0), 2047);
    EXPECT_EQ(mReverb.GetTapDelay(1, 1), 0);
    EXPECT_EQ(mReverb.GetTapDelay(1, 2), 100);
    EXPECT_FLOAT_EQ(mReverb.GetTapGain(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(mReverb.GetTapGain(1, 1), -1.0f);
    EXPECT_FLOAT_EQ(mReverb.GetTapGain(1, 2), 0.25f);
    EXPECT_FLOAT_EQ(mReverb.GetTapGain(1, 3), 0.0f);
    mReverb.SetOutputTaps(2, 1, delays, gains); // no such line
    EXPECT_EQ(mReverb.GetTapCount(), 8);
}

TEST_F(FXReverbTest, BlendsGiveTheEndSetsExactly) {
    TReverbParameters a, b, c;
    a.SetName("small");
    b.SetName("large");
    c.SetName("cave");
    b.mRoomSize = 80.0f;
    b.mReverbTime = 3.3f;
    b.Recompute();
    c.mSpread = 7.0f;
    c.mTailLevel = 0.9f;
    c.Recompute();
    const struct {
        float t1, t2;
        bool threeWay;
        const TReverbParameters* expected;
    } cases[] = {{0.0f, 0, false, &a}, {1.0f, 0, false, &b}, {0.3f, 1.0f, true, &c}, {0.0f, 0.0f, true, &a}};
    for (const auto& test : cases) {
        if (test.threeWay)
            mReverb.SetReverb3Way(a, b, c, test.t1, test.t2);
        else
            mReverb.SetReverb(a, b, test.t1);
        EXPECT_TRUE(mReverb.IsDirty());
        EXPECT_EQ(std::memcmp(mReverb.GetBlock(), test.expected->GetBlock(), sizeof(float) * 37), 0)
            << test.t1 << " " << test.t2;
        EXPECT_EQ(mReverb.GetFirstID(), a.GetID());
        EXPECT_EQ(mReverb.GetSecondID(), b.GetID());
        EXPECT_EQ(mReverb.GetBlend(), test.t1);
    }
    mReverb.SetReverb(a, b, 0.5f);
    EXPECT_FLOAT_EQ(mReverb.GetBlock()[29], (a.GetBlock()[29] + b.GetBlock()[29]) * 0.5f);
    mReverb.SetReverb(c);
    EXPECT_EQ(mReverb.GetFirstID(), c.GetID());
    EXPECT_EQ(mReverb.GetSecondID(), c.GetID());
    EXPECT_EQ(mReverb.GetBlend(), 0.0f);
}

TEST_F(FXReverbTest, ModifiersActOnTheNextApplicationOnly) {
    TReverbParameters set;
    mReverb.Process();
    float gains[4];
    for (int j = 0; j < 4; ++j) gains[j] = mReverb.GetFeedbackGain(j);

    // Without a SetReverb form nothing is applied.
    mReverb.SetReverbFDNGainModifier(0.25f);
    mReverb.Process();
    EXPECT_FLOAT_EQ(mReverb.GetFeedbackGain(0), gains[0]);

    mReverb.SetReverb(set);
    mReverb.Process();
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(mReverb.GetFeedbackGain(j), gains[j] * 0.75f) << j;
    EXPECT_FLOAT_EQ(mReverb.GetFDNGainModifier(), 1.0f); // neutral again

    mReverb.SetReverbFDNGainModifier(2.0f); // factor 0: no feedback
    mReverb.SetReverbInputDampingModifier(1.5f);
    mReverb.SetReverbFDNDampingModifier(0.5f);
    mReverb.SetReverb(set);
    mReverb.Process();
    EXPECT_EQ(mReverb.GetFeedbackGain(0), -0.0f);
    EXPECT_FLOAT_EQ(mReverb.GetInputDamping(), 1.0f);
    EXPECT_FLOAT_EQ(mReverb.GetFeedbackDamping(0), (1.0f - 0.45f) * 0.5f + 0.45f);
    EXPECT_FLOAT_EQ(mReverb.GetInputDampingModifier(), 0.0f);
    EXPECT_FLOAT_EQ(mReverb.GetFDNDampingModifier(), 0.0f);

    // The next application without modifiers plays the plain set again.
    mReverb.SetReverb(set);
    mReverb.Process();
    EXPECT_FLOAT_EQ(mReverb.GetFeedbackGain(0), gains[0]);
}

TEST_F(FXReverbTest, SilenceDecaysToTheGuardLevelWhoseSignAlternates) {
    Impulse(1);
    float before = TFXReverb::GetDenormalGuard();
    std::vector<float> out = Impulse(200);            // a fresh impulse, then 5 s of silence
    EXPECT_EQ(TFXReverb::GetDenormalGuard(), before); // 200 flips
    mReverb.Process();
    EXPECT_EQ(TFXReverb::GetDenormalGuard(), -before);
    EXPECT_EQ(std::fabs(before), 1e-20f);
    double last = Rms(out, out.size() - 1152, 1152);
    EXPECT_LT(last, 1e-15);
    for (float sample : out) ASSERT_TRUE(std::isfinite(sample));
}

// Sets out of range (an editor or a hand-made file) must not make the
// network grow without bound: dampers stay in 0..1, feedback in -1..1.
TEST_F(FXReverbTest, WildSetsStayFinite) {
    TReverbParameters set;
    set.mReverbTime = -2.0f; // g above 1
    set.mFDNDamping = 1.7f;  // a damper that amplifies
    set.mInputDamping = -3.0f;
    set.Recompute();
    mReverb.SetReverb(set);
    std::vector<float> out = Impulse(150);
    for (float sample : out) ASSERT_TRUE(std::isfinite(sample));
    for (int j = 0; j < 4; ++j) {
        EXPECT_GE(mReverb.GetFeedbackGain(j), -1.0f);
        EXPECT_LE(mReverb.GetFeedbackDamping(j), 1.0f);
    }
    EXPECT_GE(mReverb.GetInputDamping(), 0.0f);
}

TEST(FXReverbUnbuilt, ProcessBeforeBuildOnlyClearsTheInput) {
    TFXReverb reverb;
    TMultiChannelFrameBuffer output;
    reverb.SetOutput(&output);
    reverb.GetInputBuffer()->GetPlane()[3] = 1.0f;
    reverb.Process();
    EXPECT_EQ(reverb.GetInputBuffer()->GetPlane()[3], 0.0f);
    EXPECT_EQ(output.GetPlane(0)[3], 0.0f);
}
