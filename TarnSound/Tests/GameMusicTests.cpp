// The sound-effect manager's own music: "music.ini", segments on the
// engine's secondary streams, action and background music.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Tracewell/Tracewell.h"
#include "TarnSound/Managers/GameMusic.h"
#include "TarnSound/Tests/SfxManagerTestSupport.h"

using testing::HasSubstr;

namespace {
using namespace sfxtest;

// Starts can only report waves listed here, so a segment in a test should name its waves from this
// list.
const std::vector<std::string> kWaves = {"a.sbw", "b.sbw", "i.sbw"};

class GameMusicTest : public SfxEngineFixture {
protected:
    // The manager outlives the fixture and holds a pointer to mClock, so the pointer is cleared
    // first. Music is switched off again at the end so that the next test starts from the disabled
    // state.
    void TearDown() override {
        SfxManager.SetClock(nullptr);
        SfxEngineFixture::TearDown();
        SfxManager.EnableMusic(false);
    }
    // Both ini files and the music switch must be in place before the manager opens, because they
    // take effect as it starts. The second strip is the one that MixerChannel names.
    void OpenMusic(const std::string& segments, bool enable = true) {
        mDir.WriteFile("src/music.ini", "[Config]\nMixerChannel=Music\n" + segments);
        mDir.WriteFile("src/mixer.ini", "[Strips]\nstrip_count=2\nstrip_00_name=Effects\nstrip_01_name=Music\n");
        SfxManager.EnableMusic(enable);
        // Waves of about 3 s: the re-arm step comes 1 s into a wave.
        OpenWithWaves({BankRecord("Weapon", "Sword", "Hit")}, kWaves, 120);
        SfxManager.SetClock(&mClock);
    }
    // The waves that start on secondary streams over some periods, in order.
    std::vector<std::string> Starts(int periods) {
        std::vector<std::string> starts;
        const int count = SubBandManager.GetSecondaryStreamCount();
        // The wave last seen starting on each stream, so that one start spanning several periods
        // is counted once.
        std::vector<uint32_t> seen(size_t(count), 0);
        for (int p = 0; p < periods; ++p) {
            Period();
            for (int s = 0; s < count; ++s) {
                TSubBandStream& stream = SubBandManager.GetSecondaryStreams()[s];
                // A wave counts as starting only during its first frames, up to index 2. After
                // that the value drops to 0, which lets the same wave be counted again when it
                // restarts on the same stream.
                const uint32_t wave = stream.IsPlaying() && stream.GetFrameIndex() <= 2 ? stream.GetCurrentWave() : 0;
                if (wave && wave != seen[size_t(s)])
                    for (const std::string& name : kWaves)
                        if (ID(name.c_str()) == wave) starts.push_back(name);
                seen[size_t(s)] = wave;
            }
        }
        return starts;
    }
    TGameMusic& mMusic = SfxManager.GetMusic();
    TStillWorldClock mClock;
};

TEST_F(GameMusicTest, StaysInactiveUnlessEnabledBeforeTheManagerStarts) {
    OpenMusic("[Segment]\nName=Fight\nBody=SPLICE, \"a.sbw\"\n", false);
    EXPECT_FALSE(mMusic.IsActive());
    EXPECT_FALSE(mMusic.StartActionMusic(TString("Fight"), true));
    EXPECT_EQ(mMusic.FindSegment(TString("Fight")), nullptr);
}

TEST_F(GameMusicTest, ClosingTheManagerEndsTheMusicTillItIsReadAgain) {
    OpenMusic("[Segment]\nName=Fight\nBody=SPLICE, \"a.sbw\"\n");
    ASSERT_TRUE(mMusic.IsActive());
    SfxManager.Close();
    EXPECT_FALSE(mMusic.IsActive());
    EXPECT_EQ(mMusic.FindSegment(TString("Fight")), nullptr) << "its stream closed with the engine";
    EXPECT_FALSE(mMusic.StartActionMusic(TString("Fight"), true));
}

TEST_F(GameMusicTest, PartTextsTakeWordsAsTheyStand) {
    // Must exist before the files are read, since the messages checked below are written during
    // opening.
    TDebugCapture capture;
    OpenMusic("[Segment]\nName=One\nIntro=TAIL,REPEATS, \"a.sbw\", \"b.sbw\"\n"
              "Body=TAIL, REPEATS, \"a.sbw\", \"b.sbw\"\nOutro=TAIL,REPEATS,\"a.sbw\",\"b.sbw\"\n"
              "TailTime=fast\n"
              "[Segment]\nName=Two\nBody=no\nOutro= \"gone.sbw\"\n");
    ASSERT_TRUE(mMusic.IsActive());
    TMusicSegment* one = mMusic.FindSegment(TString("One"));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->mIntro.mMode, TMusicSegmentPart::TAIL);
    EXPECT_FALSE(one->mIntro.mNoRepeats);
    ASSERT_EQ(one->mIntro.mWaves.size(), 2u);
    EXPECT_EQ(one->mIntro.mWaves[1].mWaveID, ID("b.sbw"));
    EXPECT_TRUE(one->mBody.mNoRepeats); // " REPEATS" is no keyword
    EXPECT_EQ(one->mBody.mWaves.size(), 2u);
    EXPECT_TRUE(one->mOutro.mWaves.empty()); // reading starts one past the first quote
    EXPECT_EQ(mMusic.GetMusicChannel(), SfxManager.GetMixer().GetVirtualChannels().Find(ID("Music")));
    EXPECT_THAT(capture.mText, HasSubstr("music.ini at line 8: TailTime is not a number"));
    EXPECT_THAT(capture.mText, HasSubstr("at line 12: music part names a wave that is not there: \"gone.sbw\""));
    EXPECT_TRUE(mMusic.FindSegment(TString("Two"))->mBody.mWaves.empty());

    TLibVector<uint32_t> list;
    mMusic.MakeWaveResourceList(&list);
    // Intro and body both name the same two waves, but each is listed once.
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(GameMusicTest, OneShotTailSegmentPlaysItsIntroThenTwoBodyWaves) {
    OpenMusic("[Segment]\nName=Sting\nOneShot=true\nTailTime=0.2\n"
              "Intro=TAIL, \"i.sbw\"\nBody=TAIL, REPEATS, \"a.sbw\"\n"
              "[Segment]\nName=Short\nOneShot=true\nTailTime=0.2\nBody=TAIL, REPEATS, \"b.sbw\"\n");
    ASSERT_TRUE(mMusic.StartActionMusic(TString("Sting"), true));
    // The intro plays once. The body then starts twice although it lists a single wave, and
    // nothing follows in the remaining periods.
    EXPECT_EQ(Starts(500), (std::vector<std::string>{"i.sbw", "a.sbw", "a.sbw"}));
    EXPECT_EQ(mMusic.GetCurrentPlayingSegment(), mMusic.FindSegment(TString("Sting")));
    // The segment already playing keeps playing.
    EXPECT_TRUE(mMusic.StartActionMusic(TString("Sting"), true));
    EXPECT_TRUE(Starts(10).empty());

    // A different segment does replace the current one. Having no intro, it goes straight to its
    // two body waves.
    ASSERT_TRUE(mMusic.StartActionMusic(TString("Short"), true));
    EXPECT_EQ(Starts(500), (std::vector<std::string>{"b.sbw", "b.sbw"}));
    EXPECT_TRUE(mMusic.StopActionMusic());
    // The first call already stopped the music, so there is nothing left to stop.
    EXPECT_FALSE(mMusic.StopActionMusic());
}

TEST_F(GameMusicTest, InterimFadeComesOnceAtTheFirstPollAfterItsTime) {
    OpenMusic("[Segment]\nName=InGameNew\nBody=SPLICE, \"a.sbw\"\n"
              "InterimFadeTime=20\nInterimFadeLength=5\nInterimFadeLevel=0.3\n");
    // The segment starts at 1000 ms, so its 20 s run out at 21000 ms. The fade needs the time to
    // be past that point: 21000 does nothing, 21001 starts it.
    mClock.mMilliseconds = 1000;
    mMusic.Run();
    TMusicSegment* background = mMusic.GetBackgroundSegment();
    ASSERT_NE(background, nullptr);
    ASSERT_NE(background->mStream, nullptr);
    mClock.mMilliseconds = 21000;
    SfxManager.Poll();
    EXPECT_FALSE(background->mStream->IsFading());
    mClock.mMilliseconds = 21001;
    SfxManager.Poll();
    EXPECT_TRUE(background->mStream->IsFading());
    EXPECT_FLOAT_EQ(background->mLevel, 0.3f);
    // The start time is back to zero once the fade has begun, which keeps later polls from
    // starting it again.
    EXPECT_EQ(background->mStartTime, 0u);

    // The level follows the music channel.
    const int channel = mMusic.GetMusicChannel();
    ASSERT_GE(channel, 0);
    SfxManager.GetMixer().GetVirtualChannels().OverrideLevel(channel, 0.5f);
    mMusic.UpdateLevels();
    // The stream reports the channel's 0.5 alone. The segment's own 0.3 is not multiplied in,
    // which would give 0.15.
    EXPECT_FLOAT_EQ(background->mStream->GetLevel(), 0.5f);
}

} // namespace
