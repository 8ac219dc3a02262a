/*
 * Checks how a speaker layout is read from configuration text and how a sound's direction is then
 * split over the output channels. Read fills in the speakers, the mask of their channels and their
 * output numbers; Prepare sorts the speakers by azimuth and builds the ring of neighbours that
 * GetPanResult is checked with. The Layout helper does both steps from pairs of channel and
 * azimuth, while Read alone stops before sorting. The later tests feed in broken text and odd
 * arguments, where the rule is to report the line, fall back to a usable value and go on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "TarnSound/SubBand/SpeakerArray.h"
#include "TarnSound/SubBand/SpeakerConfigReader.h"
#include "TarnSound/Tests/SpeakerTestSupport.h"

using speakertest::LoadIni;

namespace {

// Speaker 1 leaves out most keys, to show what a missing key reads as. The azimuths stand in
// falling order, so the sort in Prepare is visible.
const char* kStereo = "[SpeakerArray]\n"
                      "ArrayName=Stereo\n"
                      "ArrayMode=2.0\n"
                      "SpeakerCount=2\n"
                      "Speaker_00_ID=FL\n"
                      "Speaker_00_Enable=TRUE\n"
                      "Speaker_00_Azimuth=330\n"
                      "Speaker_00_Elevation=12.5\n"
                      "Speaker_00_Distance=2\n"
                      "Speaker_00_Level=0.75\n"
                      "Speaker_00_Bands=990,32,690,24\n"
                      "Speaker_00_Reverb_0=0.25,30\n"
                      "Speaker_01_ID=FR\n"
                      "Speaker_01_Azimuth=30\n";

class SpeakerArrayTest : public testing::Test {
protected:
    TSpeakerArray Read(const std::string& text) {
        auto ini = LoadIni(mDir, "Speakers.cfg", text);
        TSpeakerArray array;
        // The speakers stay in file order here; a test that needs the ring must call Prepare
        // itself.
        array.Read("SpeakerArray", *ini);
        return array;
    }
    // An array whose speakers are (ID, azimuth) pairs, prepared.
    TSpeakerArray Layout(std::initializer_list<std::pair<const char*, int>> speakers, bool constantPower = false,
                         const char* spread = "0") {
        // SpeakerCount has to match the pairs, because it decides how many numbered speakers are
        // read.
        std::string text = "[SpeakerArray]\nSpeakerCount=" + std::to_string(speakers.size()) + "\nSpread=" + spread +
                           "\nConstantPower=" + (constantPower ? "true" : "false") + "\n";
        int n = 0;
        for (const auto& [id, azimuth] : speakers) {
            char prefix[32];
            // Speaker numbers are written with two digits, so the first prefix is Speaker_00_, as
            // in the keys of kStereo.
            std::snprintf(prefix, sizeof prefix, "Speaker_%.2d_", n++);
            text += std::string(prefix) + "ID=" + id + "\n" + prefix + "Azimuth=" + std::to_string(azimuth) + "\n";
        }
        TSpeakerArray array = Read(text);
        array.Prepare();
        return array;
    }
    TScratchDir mDir;
};

TEST(SpeakerChannelTable, LooksUpRowsByExactNameAndMask) {
    EXPECT_EQ(TSpeakerArray::FindSpeakerChannelByShortName("FLOC")->mChannelMask, 0x40u);
    EXPECT_STREQ(TSpeakerArray::FindSpeakerChannelByChannelMask(0x20000)->mShortName, "TBR");
    EXPECT_STREQ(TSpeakerArray::FindSpeakerChannelByFullName("LOW_FREQUENCY")->mShortName, "LFE");
    // The lookup respects case, so a lower-case name finds no row.
    EXPECT_EQ(TSpeakerArray::FindSpeakerChannelByShortName("fl"), nullptr);
    EXPECT_EQ(TSpeakerArray::FindSpeakerChannelByShortName(nullptr), nullptr);
    // 0x3 is FL and FR together; a row matches only its own single bit.
    EXPECT_EQ(TSpeakerArray::FindSpeakerChannelByChannelMask(0x3), nullptr);
    EXPECT_EQ(TSpeakerArray::FindSpeakerChannelByFullName("front left"), nullptr);
}

TEST_F(SpeakerArrayTest, ReadsAStereoArrayAndItsSpeakers) {
    TSpeakerArray array = Read(kStereo);
    EXPECT_STREQ(array.GetName(), "Stereo");
    // The ID is the same for both spellings, so it does not depend on case.
    EXPECT_EQ(array.GetNameID(), TResource::StrToID("stereo"));
    EXPECT_FLOAT_EQ(array.GetMode(), 2.0f);
    EXPECT_EQ(array.GetChannelMask(), 0x3u);
    EXPECT_EQ(array.GetSpeakerCount(), 2);
    ASSERT_EQ(array.GetSpeakerEntryCount(), 2);

    const TSpeaker& fl = array.GetSpeaker(0);
    EXPECT_EQ(fl.mIndex, 0);
    EXPECT_EQ(fl.GetOutputChannel(), 0);
    EXPECT_TRUE(fl.mEnable);
    EXPECT_FLOAT_EQ(array.GetSpeakerAzimuth(0), 330.0f);
    EXPECT_FLOAT_EQ(array.GetSpeakerElevation(0), 12.5f);
    EXPECT_FLOAT_EQ(array.GetSpeakerDistance(0), 2.0f);
    EXPECT_FLOAT_EQ(fl.mLevel, 0.75f);
    EXPECT_FLOAT_EQ(fl.mBands[3], 24.0f);
    // The line gives four numbers, and the band after them reads as 0.
    EXPECT_FLOAT_EQ(fl.mBands[4], 0.0f);
    EXPECT_FLOAT_EQ(fl.GetReverbGain(0), 0.25f);
    EXPECT_FLOAT_EQ(fl.GetReverbDelay(0), 30.0f);
    // The missing tap takes the key's default text, not the constructor's 0.5.
    EXPECT_FLOAT_EQ(fl.GetReverbGain(1), 0.0f);

    const TSpeaker& fr = array.GetSpeaker(1);
    EXPECT_EQ(fr.GetOutputChannel(), 1);
    // A missing Enable key leaves the speaker off.
    EXPECT_FALSE(fr.mEnable);
    EXPECT_FLOAT_EQ(fr.mDistance, 0.0f); // a missing key reads as 0
    // An index past the last speaker gives an empty mask instead of reading outside the list.
    EXPECT_EQ(array.GetSpeakerChannelMask(9), 0u);
}

TEST_F(SpeakerArrayTest, PrepareSortsByAzimuthAndWrapsTheRing) {
    TSpeakerArray array = Read(kStereo);
    array.Prepare();
    // FR at 30 degrees now comes before FL at 330, so a speaker's index differs before and after
    // Prepare.
    EXPECT_EQ(array.GetSpeakerChannelMask(0), 0x2u);
    EXPECT_EQ(array.GetSpeakerChannelMask(1), 0x1u);
    const auto& ring = array.GetRing();
    // Each end gets a copy from the other side: FL at 330 - 360 = -30 and FR at 30 + 360 = 390.
    // Any direction from 0 to 360 then has a neighbour on both sides, with no special case at the
    // wrap.
    ASSERT_EQ(ring.size(), 4u);
    const float azimuths[] = {-30.0f, 30.0f, 330.0f, 390.0f};
    const uint32_t masks[] = {0x1, 0x2, 0x1, 0x2};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(ring[i].mAzimuth, azimuths[i]) << i;
        EXPECT_EQ(ring[i].mChannelMask, masks[i]) << i;
    }
}

TEST_F(SpeakerArrayTest, OutputChannelsFollowTheOrderOfTheMaskBits) {
    // FC and a second FL share outputs by channel, numbered by mask bit.
    TSpeakerArray array = Layout({{"BL", 150}, {"FC", 0}, {"FL", 330}, {"FL", 300}});
    EXPECT_EQ(array.GetChannelMask(), 0x15u);
    // Counts channels, not entries: the two FL speakers share one, so four entries make three.
    EXPECT_EQ(array.GetSpeakerCount(), 3);
    for (int i = 0; i < array.GetSpeakerEntryCount(); ++i) {
        const TSpeaker& speaker = array.GetSpeaker(i);
        // An output number is the count of mask bits below the speaker's own. In 0x15 FL has none,
        // FC has one and BL has two, since the bits 0x2 and 0x8 are not set.
        int expected = speaker.mChannelMask == 0x1 ? 0 : speaker.mChannelMask == 0x4 ? 1 : 2;
        EXPECT_EQ(speaker.GetOutputChannel(), expected) << speaker.mAzimuth;
    }
}

TEST_F(SpeakerArrayTest, SpreadIsClampedAndNoSpeakersMeansNoChannels) {
    struct {
        const char* text;
        float spread;
    } cases[] = {{"-10", 0.0f}, {"270", 180.0f}, {"45.5", 45.5f}};
    for (const auto& c : cases) {
        TSpeakerArray array = Read(std::string("[SpeakerArray]\nSpeakerCount=0\nSpread=") + c.text + "\n");
        EXPECT_FLOAT_EQ(array.GetSpread(), c.spread) << c.text;
        EXPECT_EQ(array.GetChannelMask(), 0u);
        EXPECT_EQ(array.GetSpeakerCount(), 0);
        array.Prepare();
        EXPECT_TRUE(array.GetRing().empty());
        // Filled with a value other than 0, so the check shows that the output is cleared even
        // when there is nothing to pan.
        float out[2] = {7.0f, 7.0f};
        array.GetPanResult(out, 2, 0.0f, 0.0f);
        EXPECT_EQ(out[0], 0.0f);
    }
    // Without a SpeakerCount key one speaker is read.
    EXPECT_EQ(Read("[SpeakerArray]\nSpeaker_00_ID=FC\n").GetChannelMask(), 0x4u);
}

TEST_F(SpeakerArrayTest, PanLawSplitsADirectionBetweenItsNeighbours) {
    TSpeakerArray linear = Layout({{"FL", 330}, {"FR", 30}});
    // With constant power the shares are the cosine and sine of the position times a quarter turn.
    // Halfway that gives about 0.707 each, whose squares add up to 1, where the linear shares add
    // up to 1 themselves.
    TSpeakerArray power = Layout({{"FL", 330}, {"FR", 30}}, true);
    // The share of the next speaker is the distance from the previous one divided by the gap. At
    // 90 degrees that is 60 / 300 = 0.2 for FL, and FR keeps 0.8. At -60, taken as 300, it is 270
    // / 300 = 0.9 for FL.
    struct {
        const TSpeakerArray* array;
        float azimuth;
        float fl, fr;
    } cases[] = {
        {&linear, 0.0f, 0.5f, 0.5f},
        {&linear, 90.0f, 0.2f, 0.8f}, // 60 degrees into the 300-degree gap behind
        {&linear, 180.0f, 0.5f, 0.5f},
        {&linear, 30.0f, 0.0f, 1.0f},
        {&linear, -60.0f, 0.0f + 0.9f, 0.1f}, // 300 degrees: 30 short of FL across the back gap
        {&power, 0.0f, std::cos(0.785398163f), std::sin(0.785398163f)},
    };
    for (const auto& c : cases) {
        float out[2];
        c.array->GetPanResult(out, 2, c.azimuth, 0.0f);
        EXPECT_NEAR(out[0], c.fl, 1e-5) << c.azimuth;
        EXPECT_NEAR(out[1], c.fr, 1e-5) << c.azimuth;
    }
}

TEST_F(SpeakerArrayTest, PanLawWithSpreadAndOddArguments) {
    TSpeakerArray stereo = Layout({{"FL", 330}, {"FR", 30}});
    // Full spread: 255 directions around the circle; the linear law keeps the
    // total at 1 and a frontal sound stays balanced.
    float out[20];
    // The filler makes an output that GetPanResult leaves unwritten show up as 9.
    std::fill(std::begin(out), std::end(out), 9.0f);
    stereo.GetPanResult(out, 20, 0.0f, 1.0f);
    EXPECT_NEAR(out[0] + out[1], 1.0f, 1e-5);
    EXPECT_NEAR(out[0], out[1], 1e-5);
    for (int c = 2; c < 20; ++c) EXPECT_EQ(out[c], 0.0f) << c; // beyond the accumulators too

    // One speaker takes everything from every direction.
    TSpeakerArray mono = Layout({{"FC", 30}});
    // The directions lie just below, on and far past the speaker, and close to the wrap at 360.
    for (float azimuth : {0.0f, 29.0f, 30.0f, 200.0f, 359.9f}) {
        mono.GetPanResult(out, 1, azimuth, 0.0f);
        EXPECT_NEAR(out[0], 1.0f, 1e-6) << azimuth;
    }

    // Values from outside range neither hang nor poison the output.
    for (float azimuth : {1e30f, -1e30f, NAN, INFINITY}) {
        stereo.GetPanResult(out, 2, azimuth, NAN);
        EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1])) << azimuth;
    }
    stereo.GetPanResult(out, 2, 360.0f + 90.0f, -5.0f); // wraps; spread below 0 is none
    EXPECT_NEAR(out[1], 0.8f, 1e-5);
}

TEST_F(SpeakerArrayTest, CopiesAreIndependent) {
    TSpeakerArray original = Layout({{"FL", 330}, {"FR", 30}});
    TSpeakerArray copy(original);
    // Replaces the source after the copy; a ring shared between the two would now hold FC.
    original = Layout({{"FC", 0}});
    EXPECT_EQ(copy.GetChannelMask(), 0x3u);
    EXPECT_EQ(copy.GetRing().size(), 4u);
    float out[2];
    copy.GetPanResult(out, 2, 0.0f, 0.0f);
    EXPECT_NEAR(out[0], 0.5f, 1e-6);
}

// ---- broken lines ----

TEST_F(SpeakerArrayTest, BrokenLinesAreReportedWithFileAndLine) {
    // Has to exist before Read, since the messages are produced while the text is read.
    TDebugCapture debug;
    TSpeakerArray array = Read("; speakers\n"
                               "\n"
                               "[Other]\n"
                               "Speaker_00_Azimuth=7\n"
                               "[SpeakerArray]\n"
                               "SpeakerCount=2\n"
                               "\n"
                               "Speaker_00_ID=fl\n"           // line 8
                               "Speaker_00_Azimuth=abc\n"     // line 9
                               "Speaker_00_Bands=1,x,3\n"     // line 10
                               "Speaker_01_ID=FR\n"           //
                               "Speaker_01_Azimuth=30deg\n"   // line 12
                               "Speaker_01_Reverb_1=0.5\n"    // line 13
                               "Speaker_01_Elevation=1e999\n" // line 14
                               "ConstantPower=yes\n");        // line 15
    std::string file = (mDir / "Speakers.cfg");
    for (const char* expected : {"at line 8: Speaker_00_ID \"fl\" names no speaker channel",
                                 "at line 9: Speaker_00_Azimuth \"abc\" is not a number",
                                 "at line 10: Speaker_00_Bands holds an item that is not a number",
                                 "at line 12: Speaker_01_Azimuth \"30deg\" is not a number",
                                 "at line 13: Speaker_01_Reverb_1 holds fewer numbers",
                                 "at line 14: Speaker_01_Elevation", "at line 15: ConstantPower"}) {
        EXPECT_TRUE(debug.Has("Error in " + file + " " + expected)) << expected << "\n" << debug.mText;
    }
    // This line is valid, so no message may mention it.
    EXPECT_FALSE(debug.Has("Speaker_01_ID"));

    // The lenient readings stand: the layout still loads.
    EXPECT_FALSE(array.IsConstantPower());
    // An unknown name leaves the mask empty, but the entry stays in the list.
    EXPECT_EQ(array.GetSpeaker(0).mChannelMask, 0u);
    // Text with no number reads as 0, and the 7 in the section [Other] is not picked up.
    EXPECT_FLOAT_EQ(array.GetSpeaker(0).mAzimuth, 0.0f);
    // The leading number of 30deg is kept although the line is reported.
    EXPECT_FLOAT_EQ(array.GetSpeaker(1).mAzimuth, 30.0f);
    // 1e999 is too large for a double and reads as 0, not as infinity.
    EXPECT_FLOAT_EQ(array.GetSpeaker(1).mElevation, 0.0f);
    // The one number given is still used as the gain; the missing delay reads as 0.
    EXPECT_FLOAT_EQ(array.GetSpeaker(1).GetReverbGain(1), 0.5f);
    EXPECT_FLOAT_EQ(array.GetSpeaker(1).GetReverbDelay(1), 0.0f);
    EXPECT_EQ(array.GetChannelMask(), 0x2u);
    // Two entries were read, but only FR has a channel to count.
    EXPECT_EQ(array.GetSpeakerCount(), 1);
}

TEST_F(SpeakerArrayTest, ASpeakerWithoutAChannelFeedsNoOutput) {
    TDebugCapture debug;
    // Speaker 0 names no channel: its share of a direction is lost rather
    // than landing on output 0, which belongs to FR here.
    TSpeakerArray array = Layout({{"fl", 330}, {"FR", 30}});
    float out[1];
    array.GetPanResult(out, 1, 0.0f, 0.0f);
    // Direction 0 lies halfway between the two speakers. FR gets its half, and the other half is
    // not handed over to it.
    EXPECT_NEAR(out[0], 0.5f, 1e-6);
    // This is exactly where the speaker without a channel stands, so the whole sound is lost.
    array.GetPanResult(out, 1, 330.0f, 0.0f);
    EXPECT_NEAR(out[0], 0.0f, 1e-6);
}

TEST_F(SpeakerArrayTest, SpeakerCountOutOfRangeIsReportedAndBounded) {
    TDebugCapture debug;
    TSpeakerArray huge = Read("[SpeakerArray]\nSpeakerCount=2000000000\n");
    // The limit keeps an absurd number in the file from creating that many entries.
    EXPECT_EQ(huge.GetSpeakerEntryCount(), TSpeakerArray::kMaxSpeakers);
    EXPECT_TRUE(debug.Has("at line 2: SpeakerCount is more than 100"));
    TSpeakerArray negative = Read("[SpeakerArray]\nSpeakerCount=-3\n");
    EXPECT_EQ(negative.GetSpeakerEntryCount(), 0);
    EXPECT_TRUE(debug.Has("at line 2: SpeakerCount is negative"));
    TSpeakerArray text = Read("[SpeakerArray]\nSpeakerCount=two\n");
    // Unreadable text counts as 0 speakers, whereas a missing key means one.
    EXPECT_EQ(text.GetSpeakerEntryCount(), 0);
    EXPECT_TRUE(debug.Has("SpeakerCount \"two\" is not a whole number"));
}

TEST(SpeakerNumbers, ReadLeadingDecimalsAndTellWholeNumbersFromBrokenOnes) {
    // The value is the longest decimal number at the start of the text; whole is true only if
    // nothing but spaces or a closing f is left over. So 0x10 stops after the 0, and 1.5e keeps
    // 1.5 but is not whole because its exponent has no digits.
    struct {
        const char* text;
        double value;
        bool whole;
    } cases[] = {
        {"30", 30.0, true},    {" -12.5 ", -12.5, true}, {"0.0f", 0.0, true},   {".5", 0.5, true},
        {"1e3", 1000.0, true}, {"30deg", 30.0, false},   {"", 0.0, false},      {"abc", 0.0, false},
        {"nan", 0.0, false},   {"inf", 0.0, false},      {"1e999", 0.0, false}, {"0x10", 0.0, false},
        {"-", 0.0, false},     {"1.5e", 1.5, false},
    };
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so the rows with 0 prove that the function
        // writes its result on failure too.
        double value = -1.0;
        bool whole = ReadSpeakerNumber(c.text, c.text + std::strlen(c.text), value);
        EXPECT_EQ(whole, c.whole) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

} // namespace
