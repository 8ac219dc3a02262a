/*
 * Drives one panner from a scratch speaker file to the gains it hands out. Configure reads the
 * file, drops the arrays whose channel mask the device does not accept, chooses one and fills a
 * matrix of 256 rows, one for each step around the listener. GeneratePanLine then blends two
 * neighbouring rows into eight channel gains, scaled by gain and pulled to a fixed level when the
 * sound is near. The accepted masks and the file must be in place before Configure, and a later
 * change of spread reaches the matrix only through Process.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TarnSound/SubBand/Panner.h"
#include "TarnSound/Tests/SpeakerTestSupport.h"

using speakertest::TSpeakerConfigFixture;

namespace {

// Stereo, a quad layout and a 5.1 layout.
const char* kConfig = "[SpeakerArray]\n"
                      "ArrayName=Stereo\n"
                      "ArrayMode=2.0\n"
                      "SpeakerCount=2\n"
                      "Speaker_00_ID=FL\n"
                      "Speaker_00_Azimuth=330\n"
                      "Speaker_01_ID=FR\n"
                      "Speaker_01_Azimuth=30\n"
                      "\n"
                      "[Notes]\n"
                      "ArrayName=Ignored\n"
                      "\n"
                      "[SpeakerArray]\n"
                      "ArrayName=Quad\n"
                      "ArrayMode=4.0\n"
                      "SpeakerCount=4\n"
                      "Speaker_00_ID=FL\n"
                      "Speaker_00_Azimuth=315\n"
                      "Speaker_01_ID=FR\n"
                      "Speaker_01_Azimuth=45\n"
                      "Speaker_02_ID=BL\n"
                      "Speaker_02_Azimuth=225\n"
                      "Speaker_03_ID=BR\n"
                      "Speaker_03_Azimuth=135\n"
                      "[SpeakerArray]\n"
                      "ArrayName=Surround\n"
                      "ArrayMode=5.1\n"
                      "SpeakerCount=5\n"
                      "Speaker_00_ID=FL\n"
                      "Speaker_01_ID=FR\n"
                      "Speaker_02_ID=FC\n"
                      "Speaker_03_ID=LFE\n"
                      "Speaker_04_ID=BL\n";

constexpr uint32_t kStereoMask = 0x3;
// FL and FR are bits 0 and 1, BL and BR bits 4 and 5: 0x03 + 0x30 = 0x33. FC and LFE lie between
// them, which makes the Surround array 0x1F.
constexpr uint32_t kQuadMask = 0x33;

class PannerTest : public TSpeakerConfigFixture {
protected:
    // The panner with the device accepting the given masks, configured.
    void Configure(const char* name, std::initializer_list<uint32_t> masks = {kStereoMask, kQuadMask}) {
        // The masks go in first because Configure filters the arrays of the file by them.
        mPanner.GetValidChannelMasksVector().assign(masks.begin(), masks.end());
        mPanner.Configure(name);
    }
    std::vector<float> Line(float position, float gain = 1.0f, float distance = 1.0f) const {
        // Starting at 99 exposes a channel that GeneratePanLine leaves unwritten: it has to fill
        // all eight, with zeros where there is no speaker.
        std::vector<float> out(8, 99.0f);
        mPanner.GeneratePanLine(position, out.data(), gain, distance);
        return out;
    }
    TSubBandPanner mPanner;
};

// Before any Configure the matrix fades from left to right: row 64 gives the right channel 64/256
// = 0.25, and row 255 leaves the left 1/256. With no output channels a pan line is still all
// zeros, whatever the matrix holds.
TEST_F(PannerTest, StartsWithTheLinearStereoMatrixAndNoChannels) {
    EXPECT_FLOAT_EQ(mPanner.GetMatrixRow(0)[0], 1.0f);
    EXPECT_FLOAT_EQ(mPanner.GetMatrixRow(64)[1], 0.25f);
    EXPECT_FLOAT_EQ(mPanner.GetMatrixRow(255)[0], 1.0f / 256);
    EXPECT_EQ(mPanner.GetMatrixRow(128)[5], 0.0f);
    EXPECT_EQ(mPanner.GetOutputChannels(), 0);
    EXPECT_EQ(mPanner.GetSpeakerArray(), nullptr);
    EXPECT_EQ(Line(0.1f), std::vector<float>(8, 0.0f));
}

TEST_F(PannerTest, KeepsOnlyTheArraysTheDeviceAccepts) {
    WriteConfig(kConfig);
    Configure("Quad");
    auto& list = mPanner.GetSpeakerConfigList();
    // Surround is dropped because its mask 0x1F was not accepted. The ArrayName under Notes makes
    // no array, since it stands in another kind of section.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].GetName(), "Stereo");
    EXPECT_STREQ(list[1].GetName(), "Quad");
    EXPECT_EQ(mPanner.FindSpeakerArrayName("Surround"), nullptr);
    EXPECT_EQ(mPanner.FindSpeakerArrayMask(kQuadMask), &list[1]);
    EXPECT_EQ(mPanner.FindSpeakerArrayCount(2), &list[0]);
    EXPECT_EQ(mPanner.FindSpeakerArrayType(4.0f), &list[1]);
    EXPECT_EQ(mPanner.GetSpeakerArray(), &list[1]);
    EXPECT_EQ(mPanner.GetOutputChannels(), 4);

    // Configuring again replaces the list instead of adding to it: three arrays, not five.
    Configure("Quad", {kStereoMask, kQuadMask, 0x1F});
    EXPECT_EQ(mPanner.GetSpeakerConfigList().size(), 3u);
}

TEST_F(PannerTest, ChoosesByNameThenModeTwoThenNothing) {
    WriteConfig(kConfig);
    Configure("quad"); // names match exactly
    ASSERT_NE(mPanner.GetSpeakerArray(), nullptr);
    EXPECT_STREQ(mPanner.GetSpeakerArray()->GetName(), "Stereo");
    EXPECT_EQ(mPanner.GetOutputChannels(), 2);

    // Only Quad survives the mask filter, and it is neither the array asked for nor a 2.0 one, so
    // nothing is chosen.
    Configure("Nothing", {kQuadMask}); // no stereo array left either
    EXPECT_EQ(mPanner.GetSpeakerArray(), nullptr);
    EXPECT_EQ(mPanner.GetOutputChannels(), 0);
    // At distance 0 a configured stereo array would give 0.718155 here, so the zeros show that the
    // near pull is not applied without an array.
    EXPECT_EQ(Line(0.3f, 1.0f, 0.0f), std::vector<float>(8, 0.0f));
    // The matrix is cleared too, so no gains of the stereo array chosen before are left behind.
    EXPECT_EQ(mPanner.GetMatrixRow(17)[0], 0.0f);
}

TEST_F(PannerTest, StereoMatrixRowsFollowThePanLaw) {
    WriteConfig(kConfig);
    Configure("Stereo");
    struct {
        int row;
        float fl, fr;
    } rows[] = {{0, 0.5f, 0.5f}, {64, 0.2f, 0.8f}, {128, 0.5f, 0.5f}, {192, 0.8f, 0.2f}};
    for (const auto& r : rows) {
        EXPECT_NEAR(mPanner.GetMatrixRow(r.row)[0], r.fl, 1e-5) << r.row;
        EXPECT_NEAR(mPanner.GetMatrixRow(r.row)[1], r.fr, 1e-5) << r.row;
        EXPECT_EQ(mPanner.GetMatrixRow(r.row)[2], 0.0f);
    }
    // Configuring again re-reads the file and gives the same matrix.
    float before = mPanner.GetMatrixRow(64)[1];
    Configure("Stereo");
    EXPECT_EQ(mPanner.GetMatrixRow(64)[1], before);
    EXPECT_EQ(mPanner.GetSpeakerConfigList().size(), 2u);
}

TEST_F(PannerTest, PanLinesInterpolateRowsAndWrapPositions) {
    WriteConfig(kConfig);
    Configure("Stereo");
    const float* a = mPanner.GetMatrixRow(10);
    const float* b = mPanner.GetMatrixRow(11);
    // Position times 256 is the row: 10.5 lies halfway between rows 10 and 11, so the blend is (a
    // + b) / 2 and the gain of 2 cancels the half.
    std::vector<float> half = Line(10.5f / 256, 2.0f);
    EXPECT_NEAR(half[0], (a[0] + b[0]), 1e-5); // midway, times gain 2
    EXPECT_NEAR(half[1], (a[1] + b[1]), 1e-5);
    for (int c = 2; c < 8; ++c) EXPECT_EQ(half[c], 0.0f) << c;

    EXPECT_EQ(Line(1.25f), Line(0.25f));
    // Negative positions wrap upwards, -0.75 + 1 = 0.25, and are not mirrored to 0.75. These
    // fractions are exact in binary, so the lines can be compared for equality.
    EXPECT_EQ(Line(-0.75f), Line(0.25f));
    // Between the last row and row 0 again.
    std::vector<float> last = Line(255.5f / 256);
    EXPECT_NEAR(last[0], (mPanner.GetMatrixRow(255)[0] + mPanner.GetMatrixRow(0)[0]) / 2, 1e-5);
    // Positions from outside range stay finite and in the matrix.
    for (float position : {NAN, INFINITY, -1e30f, 3e9f}) {
        std::vector<float> out = Line(position);
        EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1])) << position;
    }
}

TEST_F(PannerTest, NearSoundsArePulledTowardsTheCentreLine) {
    WriteConfig(kConfig);
    Configure("Stereo");
    const float row = mPanner.GetMatrixRow(64)[1]; // 0.8
    // Below distance 1 the gain is (row - 0.718155) * distance + 0.718155, and from 1 on it is the
    // row itself. For row 0.8 at distance 0.5 that is 0.759078, times gain 3 = 2.277233.
    struct {
        float distance;
        float expected;
    } cases[] = {
        {0.0f, 0.718155f * 3.0f},
        {0.5f, ((row - 0.71815503f) * 0.5f + 0.71815503f) * 3.0f},
        {0.999f, ((row - 0.71815503f) * 0.999f + 0.71815503f) * 3.0f},
        {1.0f, row * 3.0f},
        {5.0f, row * 3.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(Line(0.25f, 3.0f, c.distance)[1], c.expected, 1e-5) << c.distance;
    // The two differ by only about 0.00025, but they must differ: the pull works right up to
    // distance 1.
    EXPECT_NE(Line(0.25f, 3.0f, 0.999f)[1], Line(0.25f, 3.0f, 1.0f)[1]);
    // At distance 0 the row drops out of the formula, so the position no longer matters.
    for (float position : {0.0f, 0.4f, 0.9f}) EXPECT_NEAR(Line(position, 1.0f, 0.0f)[0], 0.718155f, 1e-6);
}

// Spread is kept within 0 to 1, and NaN becomes 0. Setting it only stores the value. The matrix
// changes at the next Process.
TEST_F(PannerTest, SpreadIsClampedAndRebuildsTheMatrixOnProcess) {
    struct {
        float given, stored;
    } cases[] = {{2.0f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}};
    for (const auto& c : cases) {
        mPanner.SetSpread(c.given);
        EXPECT_EQ(mPanner.GetSpread(), c.stored) << c.given;
    }

    WriteConfig(kConfig);
    mPanner.SetSpread(0.0f);
    Configure("Stereo");
    const float narrow = mPanner.GetMatrixRow(64)[1];
    mPanner.SetSpread(1.0f);
    EXPECT_EQ(mPanner.GetMatrixRow(64)[1], narrow); // not before Process
    mPanner.Process();
    const float wide = mPanner.GetMatrixRow(64)[1];
    // More spread moves part of the right channel's gain to the left one, while their sum stays 1.
    EXPECT_LT(wide, narrow);
    EXPECT_NEAR(mPanner.GetMatrixRow(64)[0] + wide, 1.0f, 1e-5);
    mPanner.Process(); // unchanged spread: the matrix stays
    EXPECT_EQ(mPanner.GetMatrixRow(64)[1], wide);
}

TEST_F(PannerTest, CopiesPointIntoTheirOwnArrays) {
    WriteConfig(kConfig);
    Configure("Quad");
    TSubBandPanner copy(mPanner);
    // Reconfiguring the source with no accepted masks empties its list. A copy that still pointed
    // into that list would now be left with a dead pointer.
    Configure("Nothing", {});
    ASSERT_NE(copy.GetSpeakerArray(), nullptr);
    EXPECT_EQ(copy.GetSpeakerArray(), &copy.GetSpeakerConfigList()[1]);
    EXPECT_EQ(copy.GetOutputChannels(), 4);
    std::vector<float> out(8);
    copy.GeneratePanLine(0.0f, out.data(), 1.0f, 1.0f);
    EXPECT_NEAR(out[0] + out[1], 1.0f, 1e-5); // FL and FR around the front
}

TEST_F(PannerTest, WithoutTheFileNothingIsRead) {
    Mount();
    // The stereo mask is accepted, so only the absent file can be the reason that no array is
    // found.
    mPanner.GetValidChannelMasksVector().assign({kStereoMask});
    EXPECT_FALSE(mPanner.ReadSpeakerConfiguration());
    mPanner.Configure("Stereo");
    EXPECT_EQ(mPanner.GetSpeakerArray(), nullptr);
    EXPECT_EQ(mPanner.GetOutputChannels(), 0);
}

TEST_F(PannerTest, BrokenLinesNameTheFileAndLineOfTheirOwnSection) {
    TDebugCapture debug;
    WriteConfig(std::string(kConfig) + "[SpeakerArray]\n" // line 34
                                       "ArrayName=Broken\n"
                                       "SpeakerCount=2\n"
                                       "Speaker_00_ID=FL\n"
                                       "Speaker_00_Azimuth=left\n" // line 38
                                       "Speaker_01_ID=FR\n"
                                       "Speaker_01_Azimuth=30\n");
    Configure("Broken");
    EXPECT_TRUE(debug.Has("Speakers.cfg at line 38: Speaker_00_Azimuth \"left\" is not a number")) << debug.mText;
    // The earlier arrays were read without complaint; the broken one still loads.
    EXPECT_EQ(debug.mText.find("Error in"), debug.mText.rfind("Error in"));
    ASSERT_NE(mPanner.GetSpeakerArray(), nullptr);
    EXPECT_STREQ(mPanner.GetSpeakerArray()->GetName(), "Broken");
}

} // namespace
