/*
 * Checks the scalar and SIMD synthesis filters against double-precision models, against repeated
 * runs that must agree, and by what happens to silence, limited bands and masked outputs. One
 * period is 36 time slots of 32 bands and gives 1152 PCM samples. The tests build samples slot by
 * slot, and the fixture reorders them into the filter's band-by-band rows, clears the output and
 * processes the period. Filters and models both keep history between calls, so periods must go in
 * order and both sides of a comparison must start from an equal past.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "TarnSound/SubBand/Synthesis.h"

namespace {

// The synthesis filter exactly as the standard defines it, in double: a
// 16-vector V history, matrixing by the cosine formula and windowing.
class TReferenceSynthesis {
public:
    TReferenceSynthesis() : mV(1024, 0.0) {}
    // 32 sub-band samples of one time slot in, 32 PCM samples out.
    void Slot(const double* s, double* pcm) {
        // Runs downwards because source and destination overlap: going up would copy the newest 64
        // values through the whole history.
        for (int i = 1023; i >= 64; --i) mV[i] = mV[i - 64];
        for (int i = 0; i < 64; ++i) {
            double sum = 0.0;
            // At i = 48 the angle is (2k + 1) * pi, so every cosine is -1 and mV[48] is minus the
            // sum of the 32 samples.
            for (int k = 0; k < 32; ++k) sum += std::cos((16 + i) * (2 * k + 1) * M_PI / 64) * s[k];
            mV[i] = sum;
        }
        const float* d = GetSynthesisWindow();
        for (int j = 0; j < 32; ++j) {
            double sum = 0.0;
            // Each pass takes the lower half of one vector and the upper half of the next older
            // one: for i = 1, j = 0 that is mV[128] from vector 2 and mV[224] from vector 3. The
            // highest index is 896 + 96 + 31 = 1023, the last in mV.
            for (int i = 0; i < 8; ++i)
                sum += d[j + 64 * i] * mV[128 * i + j] + d[j + 64 * i + 32] * mV[128 * i + 96 + j];
            pcm[j] = sum;
        }
    }

private:
    // Sixteen vectors of 64, newest first, all zero before the first slot.
    std::vector<double> mV;
};

// The standard's analysis filter, whose window C is D / 32: with it the
// synthesis must give the input back, 481 samples late.
class TReferenceAnalysis {
public:
    TReferenceAnalysis() : mX(512, 0.0) {}
    void Slot(const double* input, double* s) {
        for (int i = 511; i >= 32; --i) mX[i] = mX[i - 32];
        // Newest sample first: input[31] goes to mX[0] and input[0] to mX[31].
        for (int i = 0; i < 32; ++i) mX[i] = input[31 - i];
        const float* d = GetSynthesisWindow();
        double y[64] = {};
        // Folds the 512 windowed samples into 64 sums of eight, 64 samples apart.
        for (int i = 0; i < 512; ++i) y[i % 64] += d[i] / 32.0 * mX[i];
        for (int i = 0; i < 32; ++i) {
            s[i] = 0.0;
            for (int k = 0; k < 64; ++k) s[i] += std::cos((2 * i + 1) * (k - 16) * M_PI / 64) * y[k];
        }
    }

private:
    std::vector<double> mX;
};

class FilterSynthTest : public ::testing::Test {
protected:
    // Tests also call this midway to get a filter with empty history. It replaces the output
    // buffer too, so results needed later must be copied out first.
    void SetUp() override {
        mSynth = std::make_unique<TFilterSynth>();
        mOut = std::make_unique<TMultiChannelFrameBuffer>();
        mSynth->SetOutput(mOut.get());
        mSynth->SetActiveMask(0x1);
    }
    // Band-major input of one period from slot-major samples.
    void Feed(int output, const std::vector<double>& slots) {
        // Adds to the row, so two feeds before a run are mixed; a single feed relies on the last
        // run having zeroed the row. Slot 2 of band 5 goes from slots[69] to row[182].
        float* row = mSynth->GetInput().GetPlane(output);
        for (int t = 0; t < 36; ++t)
            for (int b = 0; b < 32; ++b) row[36 * b + t] += float(slots[32 * t + b]);
    }
    void Run(bool simd) {
        // Processing adds to the output, so without this the previous period would stay in the
        // result.
        mOut->ClearAll();
        simd ? mSynth->ProcessSIMD() : mSynth->ProcessScalar();
    }
    // Squares cannot cancel, so exactly 0 means that every sample is zero.
    double Energy(int output) const {
        double sum = 0.0;
        for (int i = 0; i < kSamplesPerFrame; ++i) sum += double(mOut->GetPlane(output)[i]) * mOut->GetPlane(output)[i];
        return sum;
    }

    std::unique_ptr<TFilterSynth> mSynth;
    std::unique_ptr<TMultiChannelFrameBuffer> mOut;
};

// Bands from the given count upwards stay zero. Each call moves the generator on, so repeating a
// period needs the same seed and the same order of calls.
std::vector<double> RandomPeriod(std::mt19937& random, int bands = 32) {
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> slots(1152, 0.0);
    for (int t = 0; t < 36; ++t)
        for (int b = 0; b < bands; ++b) slots[32 * t + b] = value(random);
    return slots;
}

} // namespace

TEST(SynthesisWindow, HoldsTheStandardCoefficients) {
    const float* d = GetSynthesisWindow();
    const struct {
        int index;
        double value;
    } samples[] = {{0, 0.0},           {1, -0.000015259},   {32, -0.000442505}, {64, 0.003250122},   {96, -0.007003784},
                   {128, 0.031082153}, {160, -0.078628540}, {192, 0.100311279}, {224, -0.572036743}, {256, 1.144989014},
                   {288, 0.572036743}, {480, 0.000442505},  {511, 0.000015259}};
    // The values are listed to nine decimals; the tolerance is half a unit of the last one.
    for (const auto& s : samples) EXPECT_NEAR(d[s.index], s.value, 5e-10) << s.index;
}

TEST_F(FilterSynthTest, BothPathsFollowTheDefinitionAcrossPeriods) {
    for (bool simd : {false, true}) {
        // Empties the filter's history to match the new reference. The fixed seed gives both paths
        // the same three periods.
        SetUp();
        TReferenceSynthesis reference;
        std::mt19937 random(5);
        for (int period = 0; period < 3; ++period) {
            const std::vector<double> slots = RandomPeriod(random);
            Feed(0, slots);
            Run(simd);
            for (int t = 0; t < 36; ++t) {
                double expected[32];
                reference.Slot(&slots[32 * t], expected);
                for (int j = 0; j < 32; ++j)
                    ASSERT_NEAR(mOut->GetPlane(0)[32 * t + j], expected[j], 2e-5)
                        << "simd " << simd << " period " << period << " slot " << t << " sample " << j;
            }
        }
    }
}

TEST_F(FilterSynthTest, AnalysisThenSynthesisGivesTheSignalBack) {
    std::vector<double> input(1152 * 12);
    for (size_t n = 0; n < input.size(); ++n) input[n] = 0.3 * std::sin(n * 0.0123) + 0.2 * std::sin(n * 0.71 + 1.0);
    TReferenceAnalysis analysis;
    std::vector<float> output;
    for (size_t period = 0; period < input.size() / 1152; ++period) {
        std::vector<double> slots(1152);
        for (int t = 0; t < 36; ++t) analysis.Slot(&input[period * 1152 + 32 * t], &slots[32 * t]);
        Feed(0, slots);
        Run(true);
        output.insert(output.end(), mOut->GetPlane(0), mOut->GetPlane(0) + 1152);
    }
    double signal = 0.0, error = 0.0;
    // Leaves out the start-up and pairs each input sample with the output 481 samples later.
    for (size_t n = 2000; n + 481 < output.size(); ++n) {
        signal += input[n] * input[n];
        error += (output[n + 481] - input[n]) * (output[n + 481] - input[n]);
    }
    // 80 dB means the error's energy stays below 1e-8 of the signal's.
    EXPECT_GT(10.0 * std::log10(signal / error), 80.0);
}

TEST_F(FilterSynthTest, AnImpulseRingsForSixteenSlotsThenStops) {
    mSynth->GetInput().GetPlane(0)[0] = 1.0f; // band 0, slot 0
    Run(false);
    const float* pcm = mOut->GetPlane(0);
    double early = 0.0, late = 0.0;
    // A slot's vector moves 64 places per slot through a history of 1024, so it sounds for 16
    // slots, or 512 samples.
    for (int i = 0; i < 512; ++i) early += std::fabs(pcm[i]);
    for (int i = 512; i < 1152; ++i) late += std::fabs(pcm[i]);
    EXPECT_GT(early, 0.5);
    EXPECT_EQ(late, 0.0);
    // The input row is consumed.
    EXPECT_EQ(mSynth->GetInput().GetPlane(0)[0], 0.0f);
}

TEST_F(FilterSynthTest, SilenceAfterSoundRingsOutWithinOnePeriod) {
    std::mt19937 random(9);
    Feed(0, RandomPeriod(random));
    Run(true);
    // Nothing was fed since the first run consumed the row, so this period's input is silent. The
    // last sounding slot reaches 15 slots into it, or 480 samples.
    Run(true);
    double tail = 0.0;
    for (int i = 0; i < 15 * 32; ++i) tail += std::fabs(mOut->GetPlane(0)[i]);
    double after = 0.0;
    for (int i = 15 * 32; i < 1152; ++i) after += std::fabs(mOut->GetPlane(0)[i]);
    EXPECT_GT(tail, 0.0);
    EXPECT_EQ(after, 0.0);
    Run(true);
    EXPECT_EQ(Energy(0), 0.0);
}

TEST_F(FilterSynthTest, ABandLimitSilencesTheUpperBands) {
    mSynth->SetMaxBandOutput(16);
    std::mt19937 random(4);
    std::vector<double> slots = RandomPeriod(random);
    // Only bands 16 to 31 keep sound, so any output would come from above the limit.
    for (int t = 0; t < 36; ++t)
        for (int b = 0; b < 16; ++b) slots[32 * t + b] = 0.0;
    Feed(0, slots);
    Run(false);
    EXPECT_EQ(Energy(0), 0.0);
    // Upper bands stay in the input: the decoders never write them.
    EXPECT_NE(mSynth->GetInput().GetPlane(0)[36 * 20], 0.0f);
}

TEST_F(FilterSynthTest, ClearedMaskBitsLeaveOutputAndInputAlone) {
    // Bits 0 and 2 are set, which leaves output 1 out.
    mSynth->SetActiveMask(0x5);
    std::mt19937 random(6);
    // Despite the name these are random values, the first period drawn from the seed; they are
    // added to output 0's row on top of the second.
    const std::vector<double> zero = RandomPeriod(random);
    for (int k : {0, 1, 2}) Feed(k, RandomPeriod(random));
    Feed(0, zero);
    const float pending = mSynth->GetInput().GetPlane(1)[100];
    mOut->ClearAll();
    mOut->GetPlane(0)[600] = 10.0f;
    mOut->GetPlane(1)[7] = 0.25f;
    // Called directly because Run would clear the values just planted.
    mSynth->ProcessSIMD();
    EXPECT_GT(Energy(2), 0.0);
    EXPECT_EQ(mOut->GetPlane(1)[7], 0.25f);
    EXPECT_EQ(mSynth->GetInput().GetPlane(1)[100], pending);

    // Output 0 was added to, not overwritten.
    const float added = mOut->GetPlane(0)[600];
    SetUp();
    // The same seed repeats the first two draws, and feeding them in the same order as before
    // rebuilds row 0 with the same rounding.
    random.seed(6);
    const std::vector<double> again = RandomPeriod(random);
    const std::vector<double> channel0 = RandomPeriod(random);
    Feed(0, channel0);
    Feed(0, again);
    Run(true);
    // Adding to 10 rounds more coarsely than adding to zero, hence a tolerance.
    EXPECT_NEAR(added, mOut->GetPlane(0)[600] + 10.0f, 1e-5);
}

TEST_F(FilterSynthTest, ResettingTheBandCountForgetsTheHistory) {
    std::mt19937 random(8);
    const std::vector<double> first = RandomPeriod(random), second = RandomPeriod(random);
    Feed(0, first);
    Run(true);
    // Without the reset, the tail of the first period would sound in the first 480 samples of the
    // second.
    mSynth->SetMaxBandOutput(32);
    Feed(0, second);
    Run(true);
    std::vector<float> afterReset(mOut->GetPlane(0), mOut->GetPlane(0) + 1152);

    SetUp();
    Feed(0, second);
    Run(true);
    for (int i = 0; i < 1152; ++i) ASSERT_EQ(afterReset[i], mOut->GetPlane(0)[i]) << i;
}

TEST(FXFilterSynth, SynthesisesItsOneRowLikeAnOutputChannel) {
    auto fx = std::make_unique<TFXFilterSynth>();
    auto mono = std::make_unique<TMonoFrameBuffer>();
    auto synth = std::make_unique<TFilterSynth>();
    auto out = std::make_unique<TMultiChannelFrameBuffer>();
    fx->SetOutput(mono.get());
    synth->SetOutput(out.get());
    // Bit 3 selects the plane 3 used below.
    synth->SetActiveMask(0x8);
    std::mt19937 random(2);
    for (int period = 0; period < 2; ++period) {
        const std::vector<double> slots = RandomPeriod(random, 24);
        for (int t = 0; t < 36; ++t)
            for (int b = 0; b < 32; ++b) {
                fx->GetInput().GetPlane()[36 * b + t] = float(slots[32 * t + b]);
                synth->GetInput().GetPlane(3)[36 * b + t] = float(slots[32 * t + b]);
            }
        mono->Clear();
        out->ClearAll();
        fx->ProcessScalar();
        synth->ProcessScalar();
        // The second period also compares the history each filter carried over.
        for (int i = 0; i < 1152; ++i) ASSERT_EQ(mono->GetPlane()[i], out->GetPlane(3)[i]) << i;
    }
    // Band 5, slot 3 held a random value, so zero shows the row was consumed.
    EXPECT_EQ(fx->GetInput().GetPlane()[36 * 5 + 3], 0.0f);
}
