// The whole-mix controls of the sound-effect manager: snapshots and the
// pause, the reverb, the speaker test, and music that follows its channel.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "TarnSound/Managers/MusicSection.h"
#include "TarnSound/SubBand/FXReverb.h"
#include "TarnSound/Tests/SfxManagerTestSupport.h"

namespace {
using namespace sfxtest;

// The order of the strips matters: "Music Main Score" is strip 01, and the music test expects to
// find it as channel 1. The sections movie, Paused and B are the snapshots that the first test
// switches between.
const char kMixer[] = "[Strips]\nstrip_count=2\nstrip_00_name=Effects\nstrip_01_name=Music Main Score\n"
                      "[Default]\n[movie]\nEffects_level=0.5\n[Paused]\nEffects_level=0.1\n[B]\n";

// The file lists FL at 330 before FR at 30, yet the speaker test expects FR first, so the order it
// checks goes by rising azimuth and not by place in the file.
const char kStereo[] = "[SpeakerArray]\nArrayName=Stereo\nArrayMode=2.0\nSpeakerCount=2\n"
                       "Speaker_00_ID=FL\nSpeaker_00_Azimuth=330\nSpeaker_01_ID=FR\nSpeaker_01_Azimuth=30\n";

class SfxMixTest : public SfxEngineFixture {
protected:
    void TearDown() override {
        // SfxManager is global and outlives the fixture, while mClock dies with it, so the manager
        // must let go of the clock before the test object is destroyed.
        SfxManager.SetClock(nullptr);
        SfxEngineFixture::TearDown();
    }
    TStillWorldClock mClock;
};

// While the manager is paused the snapshot "Paused" stays selected. A SetMixer call made meanwhile
// only records its ID, and that snapshot is selected once SetPause(false) ends the pause.
TEST_F(SfxMixTest, SetMixerSelectsOrWaitsForThePauseToEnd) {
    mDir.WriteFile("src/mixer.ini", kMixer);
    Open({BankRecord("Weapon", "Sword", "Hit")});
    SfxManager.SetMixer(ID("movie"));
    EXPECT_EQ(SfxManager.GetLastSetMixer(), ID("movie"));
    ASSERT_NE(TMixer::LastSelectedSnapshot, nullptr);
    EXPECT_EQ(TMixer::LastSelectedSnapshot->mID, ID("movie"));

    SfxManager.SetPause(true);
    EXPECT_EQ(TMixer::LastSelectedSnapshot->mID, ID("Paused"));
    // The return value is the ID set before, here "movie" and not "Paused": the snapshot that the
    // pause selects does not count as one set by a caller.
    EXPECT_EQ(SfxManager.SetMixer(ID("B")), ID("movie"));
    EXPECT_EQ(TMixer::LastSelectedSnapshot->mID, ID("Paused"));
    SfxManager.SetPause(false);
    EXPECT_EQ(TMixer::LastSelectedSnapshot->mID, ID("B"));
    // An ID no snapshot has is remembered all the same.
    EXPECT_EQ(SfxManager.SetMixer(ID("none")), ID("B"));
    EXPECT_EQ(SfxManager.GetLastSetMixer(), ID("none"));
}

TEST_F(SfxMixTest, ReverbControlsReachTheReverbOnlyWhenThereIsOne) {
    Open({BankRecord("Weapon", "Sword", "Hit")});
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        mOutput.mEnvironmentMode = mode;
        // Open has already initialised the manager, and the environment mode reaches it through
        // the configuration passed to Init, so each mode needs a Close and a fresh Init.
        SfxManager.Close();
        SfxManager.Init(mOutput);
        ASSERT_TRUE(SfxManager.IsInitialised());
        // The mixer thread applies a newly built reverb's parameters and
        // resets the modifiers with them: set them only once it has.
        if (TFXReverb* built = SubBandManager.GetEAXOutput()) {
            // The deadline keeps the test from hanging should the reverb stay dirty.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (built->IsDirty() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        SfxManager.SetReverbFDNGainModifier(0.5f);
        SfxManager.SetReverbInputDampingModifier(0.25f);
        // The null reverbs are set after the modifiers on purpose: the checks below show that both
        // modifiers keep their values through these calls.
        SfxManager.SetReverb(nullptr);
        SfxManager.SetReverb3Way(nullptr, nullptr, nullptr, 0.5f, 0.5f);
        TFXReverb* reverb = SubBandManager.GetEAXOutput();
        EXPECT_EQ(reverb != nullptr, mode != 0);
        if (reverb) {
            EXPECT_FLOAT_EQ(reverb->GetFDNGainModifier(), 0.5f);
            EXPECT_FLOAT_EQ(reverb->GetInputDampingModifier(), 0.25f);
        }
    }
}

TEST_F(SfxMixTest, SpeakerTestPlaysEachSpeakerForTwoSecondsInArrayOrder) {
    mDir.WriteFile("src/Speakers.cfg", kStereo);
    // Each category is the ID of a speaker in the array. BankRecord gives a Length of one second,
    // so the records are looped to last through a step of two seconds.
    Open({BankRecord("Diagnostic", "SpeakerTest", "FL", {{"IsGUI", "1"}, {"IsLooped", "1"}}),
          BankRecord("Diagnostic", "SpeakerTest", "FR", {{"IsGUI", "1"}, {"IsLooped", "1"}})});
    SfxManager.SetClock(&mClock);
    mClock.mMilliseconds = 1000;
    SfxManager.StartSpeakerTest();
    EXPECT_TRUE(SfxManager.IsSpeakerTestRunning());
    SfxManager.Poll(); // the clock must pass the step time
    EXPECT_EQ(SfxManager.GetSpeakerTestTag(), 0u);

    mClock.mMilliseconds = 1001;
    SfxManager.Poll();
    const uint32_t right = SfxManager.GetSpeakerTestTag();
    ASSERT_NE(right, 0u);
    EXPECT_EQ(Record(right).mProperties, Find("Diagnostic", "SpeakerTest", "FR"));
    EXPECT_FLOAT_EQ(Record(right).mPan, 30.0f / 360.0f);

    // This is 2000 ms after the poll that started FR. A single poll both stops that sound and
    // starts FL, whose pan is 330 / 360, about 0.917.
    mClock.mMilliseconds = 3001;
    SfxManager.Poll();
    const uint32_t left = SfxManager.GetSpeakerTestTag();
    EXPECT_FALSE(SfxManager.IsStillPlaying(right));
    ASSERT_NE(left, 0u);
    EXPECT_EQ(Record(left).mProperties, Find("Diagnostic", "SpeakerTest", "FL"));
    EXPECT_FLOAT_EQ(Record(left).mPan, 330.0f / 360.0f);

    // After the last speaker the test ends by itself instead of going round to the first again.
    mClock.mMilliseconds = 5001;
    SfxManager.Poll();
    EXPECT_FALSE(SfxManager.IsSpeakerTestRunning());
    EXPECT_FALSE(SfxManager.IsStillPlaying(left));

    // Stopping during the first speaker stops its sound at once.
    SfxManager.StartSpeakerTest();
    // The restart happened at 5001, so 6000 is late enough for the first speaker to begin and too
    // early for its two seconds to be over.
    mClock.mMilliseconds = 6000;
    SfxManager.Poll();
    const uint32_t first = SfxManager.GetSpeakerTestTag();
    ASSERT_TRUE(SfxManager.IsStillPlaying(first));
    SfxManager.StopSpeakerTest();
    EXPECT_FALSE(SfxManager.IsStillPlaying(first));
    EXPECT_FALSE(SfxManager.IsSpeakerTestRunning());
}

TEST_F(SfxMixTest, MusicSectionLevelFollowsItsChannelFader) {
    mDir.WriteFile("src/mixer.ini", kMixer);
    mDir.WriteFile("src/theme.ini", "[Segment]\nName=Test\n[Description]\nName=Theme\n"
                                    "MixerChannel=Music Main Score\nQuantise=0\nDrySources=\"m.sbw\"\n");
    // The wave is longer than the default of 2 frames because the stream must still be decoding
    // while its level is changed. OpenWithWaves also takes mixing away from the sound thread, so
    // the stream advances only when Period runs.
    OpenWithWaves({BankRecord("Weapon", "Sword", "Hit")}, {"m.sbw"}, 40);
    TVirtualChannels& channels = SfxManager.GetMixer().GetVirtualChannels();
    const int channel = channels.Find(ID("Music Main Score"));
    ASSERT_EQ(channel, 1);

    TMusicSection section;
    ASSERT_TRUE(section.Read(TString("theme.ini")));
    TMusicSectionDescription* theme = section.FindDescription(TString("Theme"));
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->mMixerChannel, channel);
    // The fader is moved before Play, so the stream must start at 0.25 without any mixing period
    // having run.
    channels.OverrideLevel(channel, 0.25f);
    section.Play(TString("Theme"));
    ASSERT_NE(theme->mStream, nullptr);
    EXPECT_FLOAT_EQ(theme->mStream->GetLevel(), 0.25f);
    // The level goes up from 0.25 to 0.75 and then down to 0.5, so both directions are covered.
    // Ten periods are the limit for each change, and mStream is tested each time because it can
    // become null while the periods run.
    for (float level : {0.75f, 0.5f}) {
        channels.OverrideLevel(channel, level);
        // The level follows at the next frame the stream decodes.
        for (int i = 0; i < 10 && theme->mStream && theme->mStream->GetLevel() != level; ++i) Period();
        ASSERT_NE(theme->mStream, nullptr);
        EXPECT_FLOAT_EQ(theme->mStream->GetLevel(), level);
    }
    // The music ends here, before TearDown releases the wave files behind the stream.
    section.Stop();
}

} // namespace
