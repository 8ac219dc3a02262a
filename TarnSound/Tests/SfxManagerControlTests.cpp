/*
 * Checks what happens to a sound between its start and its end: stopping, setters that go by tag,
 * fades, playout, pausing, and the exchange of streams between sounds. A test opens the manager on
 * a small bank, starts sounds that return tags, and compares the record behind a tag with the
 * stream on its channel. A record whose channel is -1 is virtual: it lives on without a stream and
 * may be given one by a later poll. New volumes, positions and fades reach levels and channels in
 * Poll, whose work SetTime also brings about, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TestSupport/ScratchDir.h"
#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/Managers/SfxPropsBank.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/SubBandResource.h"
#include "TarnSound/Tests/SfxManagerTestSupport.h"

// Controlling sounds once they play, on the library's manager over the null
// device. The sound thread leaves the primary streams alone, so a stream
// stays as the manager last left it.
namespace {
using namespace sfxtest;

class SfxControlTest : public SfxManagerFixture {
protected:
    // Valid only while the sound holds a channel: a virtual record has mChannel -1, which names no
    // stream.
    TSubBandStream* StreamOf(uint32_t tag) { return SubBandManager.GetStream(Record(tag).mChannel); }
    uint32_t PlayAt(const char* cls, const char* sub, const char* cat, const TVector3& position) {
        return SfxManager.Play(cls, sub, cat, position, 1.0f, 0.0f, -1);
    }
    int EffectsChannel() { return Find("Amb", "Wind", "Loop")->GetVirtualChannelIndex(); }
};

// Length is in seconds from the start. A loop started at 10 and played out at once ends at 12; the
// one-shot, started at 100, ends at 120 even if it has no stream by then.
const TFields kLoop = {{"IsLooped", "1"}, {"Volume", "1"}, {"Length", "2"}};
const TFields kShot = {{"Volume", "1"}, {"Length", "20"}};

TEST_F(SfxControlTest, StopFreesTheSoundAndItsStream) {
    Open({BankRecord("Amb", "Wind", "Loop", kLoop)});
    const uint32_t near = SfxManager.Play("Amb", "Wind", "Loop");
    // The default position is in earshot and gets a stream; 50 units away the level is zero, so
    // this sound starts virtual.
    const uint32_t far = PlayAt("Amb", "Wind", "Loop", TVector3(50, 0, 0));
    const int channel = Record(near).mChannel;
    ASSERT_GE(channel, 0);
    ASSERT_EQ(Record(far).mChannel, -1);
    TSubBandStream* stream = SubBandManager.GetStream(channel);

    SfxManager.Stop(near);
    EXPECT_FALSE(SfxManager.IsStillPlaying(near));
    EXPECT_EQ(SfxManager.GetPlaying(channel), nullptr);
    EXPECT_FALSE(stream->IsPlaying());

    // A virtual sound goes without touching any stream.
    const uint32_t other = SfxManager.Play("Amb", "Wind", "Loop");
    const int otherChannel = Record(other).mChannel;
    SfxManager.Stop(far);
    EXPECT_FALSE(SfxManager.IsStillPlaying(far));
    EXPECT_EQ(SfxManager.GetPlaying(otherChannel), &Record(other));
    EXPECT_TRUE(SubBandManager.GetStream(otherChannel)->IsPlaying());

    // Tag 0, stale tags and null records do nothing; queries give zeros.
    SfxManager.Stop(uint32_t(0));
    SfxManager.Stop(near);
    SfxManager.Stop(static_cast<TSfxPlayRecord*>(nullptr));
    // Starts non-zero so that the sum below shows that GetPos writes zeros for a tag whose sound
    // is gone, instead of leaving the argument alone.
    TVector3 position(1, 2, 3);
    SfxManager.GetPos(near, position);
    EXPECT_EQ(position.x + position.y + position.z, 0.0f);
    EXPECT_FALSE(SfxManager.IsLooping(near));
    EXPECT_EQ(SfxManager.GetPlayTime(near), 0.0f);
    EXPECT_EQ(SfxManager.GetPlayProgress(far), 0.0f);
    EXPECT_TRUE(SfxManager.IsStillPlaying(other));
}

TEST_F(SfxControlTest, ByTagSettersReachTheRecord) {
    Open({BankRecord("Amb", "Wind", "Loop", kLoop)});
    const uint32_t tag = SfxManager.Play("Amb", "Wind", "Loop");
    EXPECT_TRUE(SfxManager.IsLooping(tag));
    SfxManager.SetVolume(tag, 0.5f);
    SfxManager.SetPan(tag, 0.25f);
    SfxManager.UpdatePos(tag, TVector3(3, 4, 5));
    // The offset counts from the manager's time base, not from now: 2.5 puts the start 2.5 s after
    // GetTimeBase().
    SfxManager.ChangeStartTime(int(tag), 2.5f);
    TVector3 position;
    SfxManager.GetPos(tag, position);
    EXPECT_EQ(position.x, 3.0f);
    EXPECT_EQ(position.z, 5.0f);
    EXPECT_EQ(Record(tag).mVolume, 0.5f);
    EXPECT_EQ(Record(tag).mPan, 0.25f);
    EXPECT_NEAR((Record(tag).mStartTime - SfxManager.GetTimeBase()).GetFloatSeconds(), 2.5f, 1e-4f);
    // The new volume and position are heard from the next poll.
    SfxManager.Poll();
    // The level falls in a line from full at distance 1 to zero at distance 10. (3, 4, 5) is
    // sqrt(50) = 7.07 from the origin, so the factor is 1 - 6.07 / 9 = 0.325, and volume 0.5 makes
    // the level about 0.163.
    EXPECT_NEAR(Record(tag).mLevel, 0.5f * (1.0f - (std::sqrt(50.0f) - 1.0f) / 9.0f), 1e-4f);
    EXPECT_NEAR(StreamOf(tag)->GetLevel(), Record(tag).mLevel, 1e-6f);
}

TEST_F(SfxControlTest, FadeOutStopsOnlyWhenItEndsAtZero) {
    Open({BankRecord("Amb", "Wind", "Loop", kLoop)});
    // A fade of zero or negative length stops the sound inside StartFadeOut, even with target 0.7
    // and mStop false. Otherwise mStop matters only at target zero: a fade to 0.3 leaves the sound
    // alive at that gain, and a fade to zero without mStop leaves it alive but silent.
    const struct {
        float mSeconds;
        float mTarget;
        bool mStop;
        bool mAliveAtOnce;
        bool mAliveAfter;
        float mGainAfter;
    } cases[] = {
        {1.0f, 0.0f, true, true, false, 0.0f},   {1.0f, 0.3f, true, true, true, 0.3f},
        {1.0f, 0.0f, false, true, true, 0.0f},   {0.0f, 0.7f, false, false, false, 0.0f},
        {-1.0f, 0.0f, true, false, false, 0.0f},
    };
    for (const auto& c : cases) {
        SetTime(100.0);
        const uint32_t tag = SfxManager.Play("Amb", "Wind", "Loop");
        const int channel = Record(tag).mChannel;
        ASSERT_GE(channel, 0);
        SfxManager.StartFadeOut(tag, c.mSeconds, c.mTarget, c.mStop);
        EXPECT_EQ(SfxManager.IsStillPlaying(tag), c.mAliveAtOnce) << c.mSeconds << " " << c.mTarget;
        if (!c.mAliveAtOnce) {
            EXPECT_FALSE(SubBandManager.GetStream(channel)->IsPlaying());
            continue;
        }
        SetTime(100.5);
        EXPECT_TRUE(SfxManager.IsStillPlaying(tag));
        // Half a second into a one-second fade the gain is half way from 1 to the target: 0.65 for
        // target 0.3, 0.5 for target 0.
        EXPECT_NEAR(Record(tag).mFadeGain, 1.0f + (c.mTarget - 1.0f) * 0.5f, 1e-4f);
        SetTime(101.0); // the fade reaches its end: the sound stays until the next poll
        SetTime(101.1);
        EXPECT_EQ(SfxManager.IsStillPlaying(tag), c.mAliveAfter) << c.mTarget << " " << c.mStop;
        // A sound kept alive at gain zero has given up its stream, so its channel is empty though
        // its tag is still good.
        EXPECT_EQ(SfxManager.GetPlaying(channel) != nullptr, c.mAliveAfter && c.mGainAfter > 0.0f);
        if (c.mAliveAfter) {
            EXPECT_NEAR(Record(tag).mFadeGain, c.mGainAfter, 1e-4f);
        }
        SfxManager.Stop(tag);
    }
}

TEST_F(SfxControlTest, PlayoutEndsTheLoop) {
    Open({BankRecord("Amb", "Wind", "Loop", kLoop)});
    SetTime(10.0);
    const uint32_t tag = SfxManager.Play("Amb", "Wind", "Loop");
    TSubBandStream* stream = StreamOf(tag);
    ASSERT_TRUE(stream->GetLoop());
    // Turns the loop into a sound with an end: the record and the stream both stop looping, and
    // the end time becomes start 10 plus Length 2.
    SfxManager.StartPlayout(tag);
    EXPECT_FALSE(SfxManager.IsLooping(tag));
    EXPECT_FALSE(stream->GetLoop());
    EXPECT_TRUE(Record(tag).mState & TSfxPlayRecord::StatePlayingOut);
    EXPECT_EQ(Record(tag).mEndTime, TTime::MakeSecondsFromInt(12));
    // When the stream runs out the record goes at the next poll.
    stream->Stop();
    SfxManager.Poll();
    EXPECT_FALSE(SfxManager.IsStillPlaying(tag));
}

TEST_F(SfxControlTest, PauseHoldsOnlyPauseableChannels) {
    Open({BankRecord("Amb", "Wind", "Loop", kLoop)});
    const uint32_t tag = SfxManager.Play("Amb", "Wind", "Loop");
    TSubBandStream* stream = StreamOf(tag);
    TVirtualChannels& channels = SfxManager.GetMixer().GetVirtualChannels();

    channels.SetPauseable(EffectsChannel(), false);
    SfxManager.SetPause(true);
    EXPECT_TRUE(SfxManager.GetPause());
    EXPECT_TRUE(stream->IsRunning());
    SfxManager.SetPause(false);

    channels.SetPauseable(EffectsChannel(), true);
    // Pauses do not nest: the second BeginPause adds nothing, and the single EndPause below lifts
    // the pause.
    SfxManager.BeginPause();
    SfxManager.BeginPause();
    EXPECT_FALSE(stream->IsRunning());
    // Sounds started during a pause play normally.
    const uint32_t during = SfxManager.Play("Amb", "Wind", "Loop");
    EXPECT_TRUE(StreamOf(during)->IsRunning());
    SfxManager.EndPause();
    EXPECT_FALSE(SfxManager.GetPause());
    EXPECT_TRUE(stream->IsRunning());
    EXPECT_TRUE(StreamOf(during)->IsRunning());
    // The bit remembers which streams the pause stopped; EndPause starts only those again and
    // clears it.
    EXPECT_FALSE(Record(tag).mState & TSfxPlayRecord::StateWasRunning);

    // A stream that was already held stays held.
    stream->SetRunning(false);
    SfxManager.BeginPause();
    SfxManager.EndPause();
    EXPECT_FALSE(stream->IsRunning());
}

TEST_F(SfxControlTest, PauseSelectsThePausedSnapshotAndRestoresTheFirstRemembered) {
    // Must be written before Open, so that the mixer comes up with the Effects strip already
    // pauseable and with the Battle and Paused snapshots to choose from.
    mDir.WriteFile("src/mixer.ini", "[Strips]\nstrip_count=1\nstrip_00_name=Effects\nstrip_00_pause=true\n"
                                    "[Default]\n[Battle]\n[Paused]\n");
    Open({BankRecord("Amb", "Wind", "Loop", kLoop)});
    TMixer& mixer = SfxManager.GetMixer();
    ASSERT_TRUE(mixer.SelectSnapshot(ID("Battle")));
    const uint32_t tag = SfxManager.Play("Amb", "Wind", "Loop");
    EXPECT_TRUE(SfxManager.GetMixer().GetVirtualChannels().IsPauseable(EffectsChannel()));

    SfxManager.BeginPause();
    EXPECT_EQ(mixer.GetLastSnapshot(), ID("Paused"));
    SfxManager.BeginPause(); // must not remember "Paused"
    EXPECT_FALSE(StreamOf(tag)->IsRunning());
    SfxManager.EndPause();
    EXPECT_FALSE(SfxManager.GetPause());
    EXPECT_EQ(mixer.GetLastSnapshot(), ID("Battle"));
    EXPECT_TRUE(StreamOf(tag)->IsRunning());
}

TEST_F(SfxControlTest, ALoudVirtualSoundTakesTheQuietestStream) {
    Open({BankRecord("Amb", "Wind", "Loop", kLoop)}, "MaxRestores=0\n");
    const int streams = SfxManager.GetPhysicalChannelCount();
    ASSERT_GE(streams, 3);
    std::vector<uint32_t> playing;
    // Fills every stream with sounds at the origin: index 2 at 0.6, the rest at 0.2. The next
    // sound, at full volume, finds none free.
    for (int i = 0; i < streams; ++i)
        playing.push_back(SfxManager.Play(ID("Amb"), ID("Wind"), ID("Loop"), TVector3(0, 0, 0), i == 2 ? 0.6f : 0.2f,
                                          0.0f, -1, -1, -1));
    const uint32_t loud = SfxManager.Play("Amb", "Wind", "Loop");
    ASSERT_EQ(Record(loud).mChannel, -1); // no evictions while playing
    SfxManager.Poll();
    EXPECT_EQ(Record(loud).mChannel, 0); // the quietest, the lower channel on ties
    EXPECT_EQ(SfxManager.GetPlaying(0), &Record(loud));
    EXPECT_EQ(Record(playing[0]).mChannel, -1);
    EXPECT_TRUE(SfxManager.IsStillPlaying(playing[0]));
    EXPECT_TRUE(StreamOf(loud)->IsRunning());

    // Not strictly louder than the quietest playing sound: it waits.
    SfxManager.SetVolume(playing[0], 0.2f);
    SfxManager.Poll();
    // The streams now hold 1.0, 0.6 and otherwise 0.2, so the waiting sound at 0.2 only ties with
    // the quietest. Demanding strictly more keeps equal sounds from trading a stream at every
    // poll.
    EXPECT_EQ(Record(playing[0]).mChannel, -1);
}

TEST_F(SfxControlTest, QuietSoundsGiveUpTheirStreamsAndComeBack) {
    Open({BankRecord("Amb", "Wind", "Loop", kLoop), BankRecord("Bird", "Song", "Long", kShot)});
    SetTime(100.0);
    const uint32_t loop = SfxManager.Play("Amb", "Wind", "Loop");
    const uint32_t shot = SfxManager.Play("Bird", "Song", "Long");
    const int channel = Record(shot).mChannel;
    ASSERT_GE(channel, 0);

    // At 50 units the one-shot is silent but not over, since its 20 s run until 120. At 108 it
    // loses its channel and stays alive as a virtual sound.
    SfxManager.UpdatePos(shot, TVector3(50, 0, 0));
    SetTime(108.0);
    EXPECT_EQ(Record(shot).mChannel, -1);
    EXPECT_EQ(SfxManager.GetPlaying(channel), nullptr);
    EXPECT_FALSE(SubBandManager.GetStream(channel)->IsPlaying());
    EXPECT_TRUE(SfxManager.IsStillPlaying(shot));
    EXPECT_EQ(SfxManager.GetPlayTime(shot), 0.0f);

    // Back in range at 12 s: it resumes where it would be had it never stopped.
    SfxManager.UpdatePos(shot, TVector3(0, 0, 0));
    SetTime(112.0);
    ASSERT_GE(Record(shot).mChannel, 0);
    TSubBandStream* stream = StreamOf(shot);
    EXPECT_EQ(SfxManager.GetPlaying(Record(shot).mChannel), &Record(shot));
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_TRUE(stream->IsRunning());
    EXPECT_EQ(stream->GetCurrentWave(), ID("a.sbw"));
    EXPECT_TRUE(SfxManager.IsStillPlaying(loop));
}

TEST_F(SfxControlTest, VirtualSoundsExpire) {
    Open({BankRecord("Amb", "Wind", "Loop", kLoop), BankRecord("Bird", "Song", "Long", kShot)});
    SetTime(100.0);
    const TVector3 far(50, 0, 0);
    const uint32_t shot = PlayAt("Bird", "Song", "Long", far);
    const uint32_t loop = PlayAt("Amb", "Wind", "Loop", far);
    const uint32_t faded = PlayAt("Amb", "Wind", "Loop", far);
    ASSERT_EQ(Record(shot).mChannel, -1);
    // Ends at 100.5, before the next SetTime. Fades run on for virtual sounds too.
    SfxManager.StartFadeOut(faded, 0.5f, 0.0f, true);

    SetTime(101.0);
    EXPECT_FALSE(SfxManager.IsStillPlaying(faded)); // silenced loop: gone at the next pass
    EXPECT_TRUE(SfxManager.IsStillPlaying(loop));
    SetTime(119.9);
    EXPECT_TRUE(SfxManager.IsStillPlaying(shot));
    // Past its end a one-shot is never restored, even in range.
    SfxManager.UpdatePos(shot, TVector3(0, 0, 0));
    SetTime(120.1);
    EXPECT_FALSE(SfxManager.IsStillPlaying(shot));
    // The loop's Length of 2 s does not limit it: 20 s later it still waits for a stream.
    EXPECT_TRUE(SfxManager.IsStillPlaying(loop));
}

TEST_F(SfxControlTest, RestoresArePacedByMaxRestores) {
    // Zero still lets one sound back per poll, as the count below shows: 1, 2, then 3 after three
    // polls.
    Open({BankRecord("Amb", "Wind", "Loop", kLoop)}, "MaxRestores=0\n");
    const TVector3 far(50, 0, 0);
    std::vector<uint32_t> tags;
    for (int i = 0; i < 3; ++i) tags.push_back(PlayAt("Amb", "Wind", "Loop", far));
    // All three go to distance 3, where the level is 1 - 2 / 9 = 0.78; the line below then puts
    // the last at the origin with level 1.
    for (uint32_t tag : tags) SfxManager.UpdatePos(tag, TVector3(float(tags.size()), 0, 0));
    SfxManager.UpdatePos(tags[2], TVector3(0, 0, 0)); // the loudest comes back first
    for (int poll = 1; poll <= 3; ++poll) {
        SfxManager.Poll();
        int restored = 0;
        for (uint32_t tag : tags) restored += Record(tag).mChannel >= 0;
        EXPECT_EQ(restored, poll);
        EXPECT_GE(Record(tags[2]).mChannel, 0);
    }
}

} // namespace
