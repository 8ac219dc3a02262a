// The sample data tree's sound files open without a single error line, and
// a run of the manager over them leaves the captured mix as a wave file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnSound/Tests/SfxManagerTestSupport.h"

namespace {
using namespace sfxtest;

class SampleSoundDataTest : public SfxManagerFixture {
protected:
    void SetUp() override {
        const char* source = std::getenv("DRAVEX_SOURCE_DIR");
        if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
        mData = std::filesystem::path(source) / "data";
        SfxManagerFixture::SetUp();
        // The capture file is named relative to the program's directory,
        // data/bin: run from a scratch tree of that shape.
        mSavedDirectory = std::filesystem::current_path();
        std::filesystem::create_directories(std::string(mDir / "bin"));
        std::filesystem::create_directories(std::string(mDir / "temp"));
        std::filesystem::current_path(std::string(mDir / "bin"));
    }
    void TearDown() override {
        if (mData.empty()) return;
        SfxManagerFixture::TearDown();
        std::filesystem::current_path(mSavedDirectory);
    }

    std::filesystem::path mData;
    std::filesystem::path mSavedDirectory;
};

TEST_F(SampleSoundDataTest, OpensWithoutErrorsAndCapturesTheMix) {
    sfxtest::TDebugCapture capture; // not the shared one another file of its batch may include
    const std::string source = (mData / "AudioResource/Source").string();
    const std::string rules = (mData / "dynamicresources/config/AudioResource.rre").string();
    TResourceBank_I* bank = mManager.AddBank(0, TString(source.c_str()), TString(rules.c_str()), true, TString());
    ASSERT_NE(bank, nullptr);
    // The source waves compile into the scratch tree, not into the data.
    bank->OpenCompiledStorage(0, TString(std::string(mDir / "Binary").c_str()));
    SfxManager.EnableMusic(true);
    SfxManager.Init(mOutput);
    SfxManager.EnableMusic(false);
    ASSERT_TRUE(SfxManager.IsInitialised());
    ASSERT_TRUE(SfxManager.GetMusic().IsActive());
    ASSERT_NE(SfxManager.GetMusic().FindSegment(TString("InGameNew")), nullptr);
    EXPECT_EQ(SfxManager.GetMusic().FindSegment(TString("InGameNew"))->mBody.mWaves.size(), 1u);
    EXPECT_GT(SfxManager.GetNumSfx(), 0);
    EXPECT_GT(SfxManager.GetReverbBank().GetReverbCount(), 0);
    EXPECT_GT(SfxManager.GetMixer().GetSnapshots().size(), 0u);
    ASSERT_NE(TMixer::LastSelectedSnapshot, nullptr);
    EXPECT_EQ(TMixer::LastSelectedSnapshot->mName, TString("Default"));

    TWorldSoundManager& world = SfxManager.GetWorldSounds();
    world.LoadPrograms(TString("worldsoundprograms.ini"), true);
    world.LoadWorldSounds(TString("worldsounds.ini"), true);
    EXPECT_EQ(world.GetPrograms().size(), 1u);
    EXPECT_EQ(world.GetWorldSoundCount(), 3);
    EXPECT_NE(SfxManager.Play("Ambient", "Island", "Surf"), 0u);
    SfxManager.Poll();
    SfxManager.Close();

    EXPECT_THAT(capture.mText, testing::Not(testing::HasSubstr("Error")));
    EXPECT_THAT(capture.mText, testing::Not(testing::HasSubstr("not found")));
    EXPECT_TRUE(std::filesystem::exists(std::string(mDir / "temp/soundcapture.wav")));
}

} // namespace
