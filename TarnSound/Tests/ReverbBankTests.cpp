/*
 * Feeds small reverb.ini files through the resource manager into a bank of named reverb sets, then
 * checks what was read, reported, found and written back. Load does the common part: it writes the
 * file, mounts the scratch bank, runs Init and keeps the messages of that reading in mReport. A
 * set's keys count only if a known version came earlier in the file, and a missing key then takes
 * a reading default that can differ from the constructor's. The last test hands a set to the
 * reverb itself and listens to its decay.
 */
#include "TarnSound/SubBand/ReverbBank.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "TarnBase/Resources/Resource.h"
#include "TarnSound/SubBand/FXReverb.h"
#include "TarnSound/Tests/SpeakerTestSupport.h"

using testing::HasSubstr;

namespace {

// The library's resource manager serving "reverb.ini" from a scratch bank.
class ReverbBankTest : public speakertest::TSpeakerConfigFixture {
protected:
    void SetUp() override {
        TSpeakerConfigFixture::SetUp();
        // The rule gives data/reverb.ini the tag "reverb.ini" and the type TIniFile. It has to be
        // on disk before Mount.
        mDir.WriteFile("rules.rre", "PATHRULE \"./<*>.ini\" Tag=\"$1.ini\" Type=\"TIniFile\"\n");
    }
    // Writes "reverb.ini", mounts the bank and reads it, keeping the report.
    void Load(const std::string& text) {
        mDir.WriteFile("data/reverb.ini", text);
        Mount();
        // Capturing starts after Mount, so the report holds only what reading the bank says.
        TDebugCapture record;
        mBankOfSets.Init();
        mReport = record.mText;
    }
    std::string FileText() const {
        // Binary mode keeps line ends as they are stored, so the comparison with the written file
        // is exact.
        std::ifstream in(mDir / "data/reverb.ini", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The reference points into the bank, so it must not be used after Close, which drops the
    // sets.
    const TReverbParameters& Set(int index) { return mBankOfSets.GetReverb(index); }

    TReverbBank mBankOfSets;
    std::string mReport;
};

const char kTwoSets[] = "TReverbBank file\n"
                        "[Reverbs]\nversion=3\nreverb_count=2\nrevision=7\n"
                        "\n[Hall]\nBase_RoomSize=40.0\nBase_ReverbTime=2.5\nBase_InputDamping=0.2\n"
                        "Base_FDNDamping=0.3\nBase_Spread=1.5\nBase_EarlyLevel=0.6\nBase_TailLevel=0.7\n"
                        "\n[cave]\nBase_RoomSize=250\nBase_InputDamping=0.1\n";

} // namespace

TEST_F(ReverbBankTest, NamedSetsLoadInFileOrder) {
    Load(kTwoSets);
    EXPECT_TRUE(mBankOfSets.IsInitialised());
    // The room of 250 is capped without a message, unlike a damping above 1, which is reported as
    // out of range.
    EXPECT_EQ(mReport, "");
    ASSERT_EQ(mBankOfSets.GetReverbCount(), 2);
    EXPECT_EQ(mBankOfSets.GetRevision(), 7);

    const TReverbParameters& hall = Set(0);
    EXPECT_STREQ(hall.GetName(), "Hall");
    EXPECT_EQ(hall.GetID(), TResource::StrToID("Hall"));
    const float expected[7] = {40.0f, 2.5f, 0.2f, 0.3f, 1.5f, 0.6f, 0.7f};
    const float got[7] = {hall.mRoomSize, hall.mReverbTime, hall.mInputDamping, hall.mFDNDamping,
                          hall.mSpread,   hall.mEarlyLevel, hall.mTailLevel};
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(got[i], expected[i]) << i;
    // The block holds values derived from the parameters: 44100 * 40 / 340 = 5188.24. Had it been
    // left at the default room of 25, the formula would give 3242.65.
    EXPECT_NEAR(hall.GetBlock()[29], 44100.0f * 40.0f / 340.0f, 0.01f); // block recomputed

    // A room of 250 m is capped at 100; missing keys take the reading
    // defaults, not the constructor's.
    const TReverbParameters& cave = Set(1);
    EXPECT_FLOAT_EQ(cave.mRoomSize, 100.0f);
    // The reading default is 2.0 where the constructor has 1.08. Likewise damping is 0.5, not
    // 0.45, and spread 3.0, not 2.64.
    EXPECT_FLOAT_EQ(cave.mReverbTime, 2.0f);
    EXPECT_FLOAT_EQ(cave.mInputDamping, 0.1f);
    EXPECT_FLOAT_EQ(cave.mFDNDamping, 0.5f);
    EXPECT_FLOAT_EQ(cave.mSpread, 3.0f);
    EXPECT_FLOAT_EQ(cave.mTailLevel, 0.5f);

    mBankOfSets.Close();
    EXPECT_EQ(mBankOfSets.GetReverbCount(), 0);
    EXPECT_FALSE(mBankOfSets.IsInitialised());
}

// The version in force when a set is reached decides whether its keys are read. Under 0 or 4 the
// set still exists by name, but its values stay those of the constructor, and this is not reported
// as an error.
TEST_F(ReverbBankTest, SetsReadWithoutAKnownVersionKeepTheDefaults) {
    const struct {
        const char* text;
        int set;
    } cases[] = {
        // "Reverbs" after the set: version 0 when it was read.
        {"[Early]\nBase_RoomSize=60\nBase_ReverbTime=3\n[Reverbs]\nversion=3\n", 0},
        {"[Reverbs]\nversion=4\n[Later]\nBase_RoomSize=60\nBase_ReverbTime=3\n", 0},
    };
    TReverbParameters defaults;
    for (const auto& test : cases) {
        // Each case needs its own file, so the sets of the last one are closed and its bank is
        // removed before the next is mounted. On the first pass there may be no bank yet.
        mBankOfSets.Close();
        if (mBank) mManager.RemoveBank(mBank);
        Load(test.text);
        ASSERT_EQ(mBankOfSets.GetReverbCount(), 1) << test.text;
        const TReverbParameters& set = Set(test.set);
        EXPECT_FLOAT_EQ(set.mRoomSize, 25.0f) << test.text;
        EXPECT_FLOAT_EQ(set.mReverbTime, 1.08f) << test.text;
        // All 37 floats are compared bytewise, so the derived block must be untouched as well, not
        // just the parameters.
        EXPECT_EQ(std::memcmp(set.GetBlock(), defaults.GetBlock(), sizeof(float) * 37), 0);
        EXPECT_EQ(mReport, "") << test.text;
    }
}

TEST_F(ReverbBankTest, FindReverbByNameIgnoresCaseAndByID) {
    Load(kTwoSets);
    const TReverbParameters* cave = mBankOfSets.FindReverb(TString("CAVE"));
    ASSERT_NE(cave, nullptr);
    EXPECT_STREQ(cave->GetName(), "cave");
    // The set was stored under the ID of "Hall", so finding it by the ID of "hall" shows that IDs
    // ignore case too.
    EXPECT_EQ(mBankOfSets.FindReverb(TResource::StrToID("hall")), &Set(0));
    EXPECT_EQ(mBankOfSets.FindReverb(TString("")), nullptr);
    EXPECT_EQ(mBankOfSets.FindReverb(TString("Attic")), nullptr);
    EXPECT_EQ(mBankOfSets.FindReverb(0u), nullptr);

    // The copy owns its sets: closing the source empties only the source.
    TReverbBank copy(mBankOfSets);
    mBankOfSets.Close();
    EXPECT_NE(copy.FindReverb(TString("hall")), nullptr);
}

// The first version is not a number, but the second Reverbs section sets 2, which is a known
// version, so the keys of the set are read. Each bad line is reported with its own number, blank
// lines counted, and reading goes on after it.
TEST_F(ReverbBankTest, BrokenLinesAreReportedWithFileAndLine) {
    Load("TReverbBank file\n"       // 1
         "[Reverbs]\n"              // 2
         "version=three\n"          // 3
         "[Reverbs]\n"              // 4
         "version=2\n"              // 5
         "\n"                       // 6
         "[Broken]\n"               // 7
         "Base_RoomSize=big\n"      // 8
         "Base_ReverbTime 3\n"      // 9
         "\n"                       // 10
         "Base_Sprad=4\n"           // 11
         "Base_FDNDamping=1.5\n"    // 12
         "Base_EarlyLevel=0.25\n"); // 13
    EXPECT_THAT(mReport, testing::StartsWith("Error in " + mDir.Path()));
    EXPECT_THAT(mReport, HasSubstr("reverb.ini at line 3: version: \"three\" is not a whole number"));
    EXPECT_THAT(mReport, HasSubstr("at line 8: Base_RoomSize: \"big\" is not a number; read as 25.0"));
    EXPECT_THAT(mReport, HasSubstr("at line 9: no \"=\" in \"Base_ReverbTime 3\""));
    EXPECT_THAT(mReport, HasSubstr("at line 11: unknown key \"Base_Sprad\""));
    EXPECT_THAT(mReport, HasSubstr("at line 12: Base_FDNDamping: 1.5 is out of range; read as 1.0"));
    // The rest of the set still reads.
    ASSERT_EQ(mBankOfSets.GetReverbCount(), 1);
    EXPECT_FLOAT_EQ(Set(0).mRoomSize, 25.0f);
    // The line without "=" is dropped, so the time takes the reading default like a missing key. A
    // value of 1.08 would mean that the version had not been accepted.
    EXPECT_FLOAT_EQ(Set(0).mReverbTime, 2.0f);
    EXPECT_FLOAT_EQ(Set(0).mFDNDamping, 1.0f);
    EXPECT_FLOAT_EQ(Set(0).mEarlyLevel, 0.25f);
}

TEST_F(ReverbBankTest, WithoutAFileTheBankIsEmpty) {
    Mount();
    // A missing file still leaves the bank initialised, just empty, so IsInitialised does not tell
    // whether anything was read.
    mBankOfSets.Init();
    EXPECT_TRUE(mBankOfSets.IsInitialised());
    EXPECT_EQ(mBankOfSets.GetReverbCount(), 0);
    // With no file to write to the call fails, but the revision has gone up before that shows. It
    // counts attempts here, not successful writes.
    EXPECT_FALSE(mBankOfSets.WriteReverbs());
    EXPECT_EQ(mBankOfSets.GetRevision(), 1); // raised all the same
}

TEST_F(ReverbBankTest, WritingRewritesTheWholeFileAndRaisesTheRevision) {
    Load(kTwoSets);
    // The edit goes straight into the bank's own set, and the next write picks it up.
    mBankOfSets.GetReverb(0).mTailLevel = 0.125f;
    ASSERT_TRUE(mBankOfSets.WriteReverbs());
    ASSERT_TRUE(mBankOfSets.WriteReverbs());
    // Two writes raise the revision from 7 to 9.
    EXPECT_EQ(mBankOfSets.GetRevision(), 9);
    // The file holds a single copy of everything, so writing replaces the old text. What was read
    // is made permanent: cave's 250 becomes 100, and its missing keys are written out with their
    // reading defaults.
    EXPECT_EQ(FileText(), "TReverbBank file\n[Reverbs]\nversion=3\nreverb_count=2\nrevision=9\n"
                          "\n[Hall]\nBase_RoomSize=40.000000\nBase_ReverbTime=2.500000\n"
                          "Base_InputDamping=0.200000\nBase_FDNDamping=0.300000\nBase_Spread=1.500000\n"
                          "Base_EarlyLevel=0.600000\nBase_TailLevel=0.125000\n"
                          "\n[cave]\nBase_RoomSize=100.000000\nBase_ReverbTime=2.000000\n"
                          "Base_InputDamping=0.100000\nBase_FDNDamping=0.500000\nBase_Spread=3.000000\n"
                          "Base_EarlyLevel=0.500000\nBase_TailLevel=0.500000\n");
}

TEST(ReverbParametersText, DescribesTheSevenValues) {
    TReverbParameters set;
    TString text;
    set.Describe(text, "  ", "Base ");
    // The indent goes before each line but the first, so the caller can place the text after
    // something already on the line. "Base " stands before all seven names.
    EXPECT_STREQ(text, "Base RoomSize:     25.000000\n  Base ReverbTime:   1.080000\n"
                       "  Base InputDamping: 0.496000\n  Base FDNDamping:   0.450000\n"
                       "  Base Spread:       2.640000\n  Base EarlyLevel:   0.481000\n"
                       "  Base TailLevel:    0.426000\n");
}

// The reverb path plays a named set of the file: its room decides the
// feedback delays the network reads with.
TEST_F(ReverbBankTest, TheReverbPlaysANamedSet) {
    Load("[Reverbs]\nversion=3\n[Closet]\nBase_RoomSize=10\nBase_ReverbTime=0.3\n");
    const TReverbParameters* closet = mBankOfSets.FindReverb(TString("closet"));
    ASSERT_NE(closet, nullptr);
    TFXReverb reverb;
    // Init is given the largest room, not the Closet's, so the delay checked below must come from
    // the set.
    reverb.Init(kMaxReverbRoomSize, 44100.0f);
    reverb.Build();
    auto output = std::make_unique<TMultiChannelFrameBuffer>();
    reverb.SetOutput(output.get());
    reverb.SetReverb(*closet);
    // A single sample goes in, so everything after it is the reverb's own decay.
    reverb.GetInputBuffer()->GetPlane()[0] = 1.0f;
    reverb.Process();
    EXPECT_EQ(reverb.GetFirstID(), TResource::StrToID("Closet"));
    // 44100 * 10 / 340 = 1297.06, cut to whole samples.
    EXPECT_EQ(reverb.GetFeedbackDelay(0), 1297u); // 10 m
    EXPECT_EQ(reverb.GetFeedbackDelay(3), 820u);
    // A 0.3 s room is silent (below -100 dB of its first period) after 0.6 s.
    double first = 0.0;
    for (int i = 0; i < kSamplesPerFrame; ++i) first = std::max(first, double(std::fabs(output->GetPlane(0)[i])));
    double late = 0.0;
    for (int p = 1; p < 30; ++p) {
        // Clearing the output before each period keeps earlier sound out of the late peak.
        output->ClearAll();
        reverb.Process();
        if (p >= 23)
            for (int i = 0; i < kSamplesPerFrame; ++i) late = std::max(late, double(std::fabs(output->GetPlane(0)[i])));
    }
    // The first period must really sound, or the ratio below would compare against next to
    // nothing.
    EXPECT_GT(first, 1e-3);
    // A factor of 1e-5 is -100 dB. With the reading default of 2.0 s instead of 0.3 the tail would
    // still be far louder at this point.
    EXPECT_LT(late, first * 1e-5);
}
