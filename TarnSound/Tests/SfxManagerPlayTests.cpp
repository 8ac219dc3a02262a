/*
 * Checks how a play request becomes a sound: which description it finds, what level, pan, fade and
 * flags it gets, and whether it receives a stream, waits without one or is refused with tag 0.
 * Most tests open a small bank, play from it and inspect the record behind the returned tag, whose
 * mChannel is -1 while the sound has no stream. Open leaves the primary streams switched off, so a
 * stream can be compared with its record just as the play left it. Tests that depend on time hold
 * the global clock with SetTime, which also polls the manager. The pool that hands out the records
 * is tested on its own, without the manager.
 */
#include <gtest/gtest.h>

#include <algorithm>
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

namespace {
using namespace sfxtest;

class SfxPlayTest : public SfxManagerFixture {
protected:
    // Occupies every primary stream with a looped sound, the one on channel i
    // at volume levels[i].
    std::vector<uint32_t> FillStreams(const std::vector<float>& levels) {
        // The open bank must have an Amb-Wind-Loop record, and nothing may be playing yet, since
        // the callers rely on the n-th play taking stream n. They give the record a Volume of 1,
        // so that levels[i] is also the level the sound ends up with.
        std::vector<uint32_t> tags;
        for (float level : levels)
            tags.push_back(
                SfxManager.Play(ID("Amb"), ID("Wind"), ID("Loop"), TVector3(0, 0, 0), level, 0.0f, -1, -1, -1));
        return tags;
    }
};

TEST_F(SfxPlayTest, EveryOverloadFindsItsDescriptionAndStartsAStream) {
    Open({BankRecord("Weapon", "Sword", "Hit"), BankRecord("Door", "Open", "Creak", {{"Volume", "0.25"}})});
    EXPECT_EQ(SfxManager.FindSfxFromTag(0), nullptr);
    EXPECT_FALSE(SfxManager.IsStillPlaying(0));

    TSfxProperties* hit = Find("Weapon", "Sword", "Hit");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(SfxManager.GetBestProperties(ID("Weapon-Sword-Hit")), hit);
    EXPECT_EQ(Find("Weapon", "Sword", "Miss"), nullptr);

    const TVector3 here(0, 0, 0);
    // These plays name the same description in different ways, so the loop below can hold every
    // resulting record against the one pointer in hit.
    const uint32_t tags[] = {
        SfxManager.Play("Weapon", "Sword", "Hit"),
        SfxManager.Play("Hit", "Weapon", "Sword"), // the triplet ignores the order of the names
        SfxManager.Play(TString("Weapon"), TString("Sword"), TString("Hit")),
        SfxManager.Play("Weapon", "Sword", "Hit", here, 1.0f, 0.0f, -1),
        SfxManager.Play(TString("Weapon"), TString("Sword"), TString("Hit"), here, 1.0f, 0.0f, -1),
        SfxManager.Play(ID("Weapon"), ID("Sword"), ID("Hit")),
        SfxManager.PlayLayer(TString("Weapon"), TString("Sword"), TString("Hit"), 3, 5),
        SfxManager.Play(ID("Weapon-Sword-Hit")),
        SfxManager.Play(hit),
    };
    std::vector<uint32_t> seen;
    for (uint32_t tag : tags) {
        ASSERT_NE(tag, 0u);
        EXPECT_TRUE(SfxManager.IsStillPlaying(tag));
        // A tag stands for one play and not for a description, so repeated plays of the same sound
        // must all differ.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), tag), 0) << tag;
        seen.push_back(tag);
        const TSfxPlayRecord& record = Record(tag);
        EXPECT_EQ(record.mProperties, hit);
        if (record.mChannel < 0) continue; // more plays than streams
        // Record and stream must point at each other: the record names its channel, and the
        // manager finds the same record again from that channel.
        EXPECT_EQ(SfxManager.GetPlaying(record.mChannel), &record);
        const TSubBandStream* stream = SubBandManager.GetStream(record.mChannel);
        EXPECT_TRUE(stream->IsPlaying());
        EXPECT_TRUE(stream->IsRunning());
        EXPECT_EQ(stream->GetCurrentWave(), ID("a.sbw"));
        // 0.5 is the record's Volume times a play volume of 1 and a channel level of 1, which Open
        // sets for all virtual channels.
        EXPECT_FLOAT_EQ(stream->GetLevel(), 0.5f);
    }
    // The loop skips plays without a stream, so this makes sure that at least the first one did
    // get a stream.
    EXPECT_EQ(SfxManager.GetPlaying(Record(tags[0]).mChannel), &Record(tags[0]));
    EXPECT_EQ(Record(tags[6]).GetBank(), 0); // one bank of one layer: both indices wrap to 0
    EXPECT_EQ(Record(tags[6]).mLayer, 0);

    const uint32_t door = SfxManager.Play(ID("Door-Open-Creak"), TVector3(0, 0, 0), 2.0f, 0.0f, -1, -1, -1);
    EXPECT_FLOAT_EQ(Record(door).mLevel, 0.5f); // 0.25 x volume 2
    const int channel = Find("Door", "Open", "Creak")->GetVirtualChannelIndex();
    // The virtual channel's level is a further factor in the next play: 0.25 x volume 2 x channel
    // 0.5 = 0.25.
    SfxManager.GetMixer().GetVirtualChannels().OverrideLevel(channel, 0.5f);
    EXPECT_FLOAT_EQ(Record(SfxManager.Play(ID("Door-Open-Creak"), TVector3(0, 0, 0), 2.0f, 0.0f, -1, -1, -1)).mLevel,
                    0.25f);

    // Failures give tag 0.
    EXPECT_EQ(SfxManager.Play("Weapon", "Sword", "Miss"), 0u);
    EXPECT_EQ(SfxManager.Play(ID("Nothing")), 0u);
    EXPECT_EQ(SfxManager.Play(static_cast<TSfxProperties*>(nullptr)), 0u);
    SfxManager.Close();
    // The same names played above, so it is the closed manager that makes these two fail.
    EXPECT_EQ(SfxManager.Play("Weapon", "Sword", "Hit"), 0u);
    EXPECT_EQ(SfxManager.Play(ID("Weapon-Sword-Hit")), 0u);
}

TEST_F(SfxPlayTest, InstanceLimitCountsVirtualSoundsToo) {
    // BankRecord's default of 0 for Instances sets no limit, which is why other tests can play one
    // description many times. Here the limit is 2.
    Open({BankRecord("Amb", "Wind", "Loop", {{"IsLooped", "1"}, {"Instances", "2"}})});
    TSfxProperties* wind = Find("Amb", "Wind", "Loop");
    // At distance 50, far past the MaxRadius of 10, the sound is silent and gets no stream. Being
    // looped it is kept all the same, and it takes up one of the two instances.
    const uint32_t far = SfxManager.Play(ID("Amb"), ID("Wind"), ID("Loop"), TVector3(50, 0, 0), 1.0f, 0.0f, -1, -1, -1);
    const uint32_t near = SfxManager.Play(wind);
    ASSERT_NE(far, 0u);
    ASSERT_NE(near, 0u);
    EXPECT_EQ(Record(far).mChannel, -1);
    EXPECT_GE(Record(near).mChannel, 0);
    EXPECT_EQ(SfxManager.Play(wind), 0u);
    EXPECT_EQ(wind->GetInstanceCount(), 2); // the failed play gave its instance back

    // Freeing a record gives its instance back.
    SfxManager.GetPlayPool().Free(SfxManager.FindSfxFromTag(far));
    EXPECT_EQ(wind->GetInstanceCount(), 1);
    // With the count back at 1 there is room under the limit of 2, so the play that was refused
    // before now succeeds.
    EXPECT_NE(SfxManager.Play(wind), 0u);
}

// A sound that starts out of earshot is kept without a stream if it is looped or long enough to be
// worth waiting for. The 0.5 second sound is dropped and the 2 second one is kept, so the dividing
// length lies somewhere between them.
TEST_F(SfxPlayTest, QuietSoundsAreDroppedOrWaitAsVirtualSounds) {
    Open({BankRecord("Bird", "Tweet", "Short", {{"Length", "0.5"}}),
          BankRecord("Bird", "Tweet", "Long", {{"Length", "2"}}),
          BankRecord("Amb", "Wind", "Loop", {{"IsLooped", "1"}})});
    const TVector3 beyond(20, 0, 0); // audible radius 10
    const struct {
        const char* mCategory;
        bool mKept;
    } cases[] = {{"Short", false}, {"Long", true}, {"Loop", true}};
    for (const auto& c : cases) {
        const char* cls = std::string(c.mCategory) == "Loop" ? "Amb" : "Bird";
        const char* sub = std::string(c.mCategory) == "Loop" ? "Wind" : "Tweet";
        // The last argument is the flags: -1 keeps those of the description, so "Loop" stays
        // looped.
        const uint32_t tag = SfxManager.Play(cls, sub, c.mCategory, beyond, 1.0f, 0.0f, -1);
        EXPECT_EQ(tag != 0, c.mKept) << c.mCategory;
        if (!tag) continue;
        EXPECT_EQ(Record(tag).mChannel, -1);
        EXPECT_FLOAT_EQ(Record(tag).mLevel, 0.0f);
        EXPECT_TRUE(Record(tag).mState & TSfxPlayRecord::StateAlive);
    }
    // The refused play must not leave its instance counted, or a limited sound would in time
    // become unplayable.
    EXPECT_EQ(Find("Bird", "Tweet", "Short")->GetInstanceCount(), 0);

    // Within range the virtual looped sound is heard again.
    const uint32_t tag = SfxManager.Play("Amb", "Wind", "Loop", beyond, 1.0f, 0.0f, -1);
    TSfxPlayRecord& record = Record(tag);
    // The gain falls in a straight line from MinRadius 1 to MaxRadius 10: (10 - 5.5) / (10 - 1) =
    // 0.5. With the record's Volume of 0.5 the level is 0.25.
    record.mPosition = TVector3(5.5f, 0, 0);
    SfxManager.Poll();
    SfxManager.CalculateLevel(record);
    EXPECT_NEAR(record.mDistanceGain, 0.5f, 1e-6f);
    EXPECT_NEAR(record.mLevel, 0.25f, 1e-6f);
    EXPECT_NEAR(SfxManager.CalculateHFRollOff(record), 0.25f, 1e-6f);
}

// The new sound has level 1 against 0.1 for those playing, so it would win if loudness decided.
// Open gets no PlaytimeEvictions setting here, so the sound keeps a valid tag but waits with
// mChannel -1.
TEST_F(SfxPlayTest, WithoutEvictionsALoudSoundWaitsForAStream) {
    Open({BankRecord("Amb", "Wind", "Loop", {{"IsLooped", "1"}, {"Volume", "1"}})});
    const int streams = SfxManager.GetPhysicalChannelCount();
    ASSERT_GT(streams, 0);
    const std::vector<uint32_t> playing = FillStreams(std::vector<float>(size_t(streams), 0.1f));
    // Shows that the streams really are all taken by sounds before the loud one is played.
    for (uint32_t tag : playing) EXPECT_GE(Record(tag).mChannel, 0);
    const uint32_t loud = SfxManager.Play("Amb", "Wind", "Loop");
    ASSERT_NE(loud, 0u);
    EXPECT_EQ(Record(loud).mChannel, -1);
}

// With evictions on, a new sound takes the stream of the quietest one, provided it is louder. The
// loser is looped, so it lives on without a stream.
TEST_F(SfxPlayTest, EvictionTakesTheStreamOfTheQuietestSound) {
    Open({BankRecord("Amb", "Wind", "Loop", {{"IsLooped", "1"}, {"Volume", "1"}}),
          BankRecord("Bird", "Tweet", "Short", {{"Length", "0.5"}, {"Volume", "1"}})},
         "PlaytimeEvictions=true\n");
    const int streams = SfxManager.GetPhysicalChannelCount();
    // The levels below are set by index up to 3, so there must be at least four streams.
    ASSERT_GE(streams, 4);
    std::vector<float> levels(size_t(streams), 0.8f);
    levels[1] = levels[3] = 0.2f; // two equally quiet sounds: the lower channel goes first
    levels[2] = 0.3f;
    const std::vector<uint32_t> playing = FillStreams(levels);

    // Not louder than the quietest: no stream, and too short to wait.
    EXPECT_EQ(SfxManager.Play(ID("Bird"), ID("Tweet"), ID("Short"), TVector3(0, 0, 0), 0.2f, 0.0f, -1, -1, -1), 0u);
    // A tie is not enough: 0.2 against 0.2 leaves channel 1 with the sound it had.
    EXPECT_EQ(Record(playing[1]).mChannel, 1);

    const uint32_t first = SfxManager.Play("Bird", "Tweet", "Short");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(Record(first).mChannel, 1);
    EXPECT_EQ(SfxManager.GetPlaying(1), &Record(first));
    EXPECT_EQ(Record(playing[1]).mChannel, -1);
    EXPECT_TRUE(SfxManager.IsStillPlaying(playing[1])); // evicted, not stopped
    EXPECT_TRUE(SubBandManager.GetStream(1)->IsPlaying());
    // The stream carried a looped sound before, so its loop setting must have been replaced by
    // that of the new, unlooped one.
    EXPECT_FALSE(SubBandManager.GetStream(1)->GetLoop());

    // Channel 1 now plays at level 1, so the quietest left is channel 3 at 0.2. The play after
    // this one finds 0.3 on channel 2 as the lowest.
    const uint32_t second = SfxManager.Play("Bird", "Tweet", "Short");
    EXPECT_EQ(Record(second).mChannel, 3);
    EXPECT_EQ(Record(playing[3]).mChannel, -1);
    const uint32_t third = SfxManager.Play("Bird", "Tweet", "Short");
    EXPECT_EQ(Record(third).mChannel, 2);
}

TEST_F(SfxPlayTest, FadeInFollowsAQuarterSine) {
    Open({BankRecord("Amb", "Wind", "Loop", {{"IsLooped", "1"}, {"Volume", "1"}})});
    // The clock is held before the play, so that the fade of two seconds is known to begin at 100
    // and to end at 102.
    SetTime(100.0);
    const uint32_t tag = SfxManager.Play(ID("Amb"), ID("Wind"), ID("Loop"), TVector3(0, 0, 0), 1.0f, 2.0f, -1, -1, -1);
    TSfxPlayRecord& record = Record(tag);
    EXPECT_FLOAT_EQ(record.mLevel, 0.0f);
    EXPECT_TRUE(record.mFlags & TSfxPlayRecord::FlagFadingIn);

    // mFadeGain rises evenly with time, and the level is the sine of that part of a quarter turn:
    // halfway, at 101, sin(0.5 x 90 degrees) = 0.7071. At 102 the gain is already full but the
    // flag is still set; it is gone at the later step of 102.5.
    const struct {
        double mTime;
        float mGain;
        float mLevel;
        bool mFading;
    } steps[] = {{101.0, 0.5f, 0.70710678f, true}, {102.0, 1.0f, 1.0f, true}, {102.5, 1.0f, 1.0f, false}};
    for (const auto& step : steps) {
        SetTime(step.mTime);
        SfxManager.CalculateLevel(record);
        EXPECT_NEAR(record.mFadeGain, step.mGain, 1e-4f) << step.mTime;
        EXPECT_NEAR(record.mLevel, step.mLevel, 1e-3f) << step.mTime;
        EXPECT_EQ((record.mFlags & TSfxPlayRecord::FlagFadingIn) != 0, step.mFading) << step.mTime;
    }
}

TEST_F(SfxPlayTest, FlagsArgumentReplacesTheDescriptionsFlags) {
    Open({BankRecord("Amb", "Wind", "Loop", {{"IsLooped", "1"}, {"Length", "3"}}),
          BankRecord("Weapon", "Sword", "Hit")});
    SetTime(10.0);
    // Flags of 0 make a looped description play once, and flags of 1 in the next call make an
    // unlooped one loop. The third play passes no flags and follows its description.
    const uint32_t once = SfxManager.Play("Amb", "Wind", "Loop", TVector3(0, 0, 0), 1.0f, 0.0f, 0);
    const uint32_t looped = SfxManager.Play("Weapon", "Sword", "Hit", TVector3(0, 0, 0), 1.0f, 0.0f, 1);
    const uint32_t asDescribed = SfxManager.Play("Amb", "Wind", "Loop");
    EXPECT_FALSE(Record(once).IsLooped());
    // The end time is the held clock plus the Length: 10 + 3 = 13 seconds.
    EXPECT_EQ(Record(once).mEndTime, TTime::MakeSecondsFromInt(13));
    EXPECT_FALSE(SubBandManager.GetStream(Record(once).mChannel)->GetLoop());
    EXPECT_TRUE(Record(looped).IsLooped());
    // A looped sound has no moment at which it ends, and -1 second marks that.
    EXPECT_EQ(Record(looped).mEndTime, TTime::MakeSecondsFromInt(-1));
    EXPECT_TRUE(SubBandManager.GetStream(Record(looped).mChannel)->GetLoop());
    EXPECT_TRUE(Record(asDescribed).IsLooped());
}

TEST_F(SfxPlayTest, PanIsTheDirectionFromTheListener) {
    Open({BankRecord("Amb", "Wind", "Loop", {{"IsLooped", "1"}, {"MinRadius", "2"}, {"PanScale", "0.5"}}),
          BankRecord("Menu", "Button", "Click", {{"IsGUI", "1"}})});
    // Pan is a fraction of a full turn, clockwise from the listener's facing direction, which Open
    // sets to +y: +x gives 0.25, -y 0.5 and -x 0.75. Height plays no part, as the case with z = 3
    // shows. The spread is the PanScale of 0.5 from MinRadius 2 outwards and shrinks to 0 at the
    // listener, so at distance 1 it is 0.5 x 1 / 2 = 0.25.
    const struct {
        TVector3 mPosition;
        float mPan;
        float mSpread;
    } cases[] = {{{0, 5, 0}, 0.0f, 0.5f},   {{5, 0, 0}, 0.25f, 0.5f}, {{0, -5, 3}, 0.5f, 0.5f},
                 {{-5, 0, 0}, 0.75f, 0.5f}, {{0, 0, 0}, 0.0f, 0.0f},  {{1, 0, 0}, 0.25f, 0.25f}};
    for (const auto& c : cases) {
        const uint32_t tag = SfxManager.Play("Amb", "Wind", "Loop", c.mPosition, 1.0f, 0.0f, -1);
        TSfxPlayRecord& record = Record(tag);
        SfxManager.CalculatePan(record);
        EXPECT_NEAR(record.mPan, c.mPan, 1e-5f) << c.mPosition.x << "," << c.mPosition.y;
        EXPECT_NEAR(record.mSpread, c.mSpread, 1e-5f) << c.mPosition.x << "," << c.mPosition.y;
    }

    // A GUI sound is heard in full wherever it is and keeps its own pan.
    const uint32_t click = SfxManager.Play("Menu", "Button", "Click", TVector3(500, 0, 0), 1.0f, 0.0f, -1);
    TSfxPlayRecord& record = Record(click);
    EXPECT_FLOAT_EQ(record.mDistanceGain, 1.0f);
    EXPECT_FLOAT_EQ(record.mLevel, 0.5f);
    // The position would give a pan of 0.25, so a value of 0.6 that survives CalculatePan shows
    // that the position was not used.
    record.mPan = 0.6f;
    SfxManager.CalculatePan(record);
    EXPECT_FLOAT_EQ(record.mPan, 0.6f);
}

TEST_F(SfxPlayTest, LogarithmicRollOffStartsAtOneUnitAtLeast) {
    Open({BankRecord(
        "Amb", "Wind", "Loop",
        {{"IsLooped", "1"}, {"Volume", "1"}, {"FalloffMode", "1"}, {"MinRadius", "0.5"}, {"Falloff", "1"}})});
    // The first distance, 0.8, is already past the MinRadius of 0.5, yet the gain must still be 1.
    // Put into the formula below, it would give 10^0.223, about 1.67, and make the sound louder
    // than its own volume.
    const struct {
        float mDistance;
        float mGain;
    } cases[] = {{0.8f, 1.0f}, {1.0f, 1.0f}, {2.0f, 0.2027f}, {4.0f, 0.0411f}};
    for (const auto& c : cases) {
        const uint32_t tag = SfxManager.Play("Amb", "Wind", "Loop", TVector3(c.mDistance, 0, 0), 1.0f, 0.0f, -1);
        ASSERT_NE(tag, 0u);
        // 10^(-ln d): 0.2027 at 2 and 0.0411 at 4, where the bit-level log is exact.
        EXPECT_NEAR(Record(tag).mDistanceGain, c.mGain, 2e-3f) << c.mDistance;
    }
}

TEST(SfxPlayPoolTest, HandsOutSlotsNextFitInWholeWords) {
    TSfxPlayPool pool;
    // Capacity comes in words of 32 slots, so a request for 5 is rounded up to 32.
    pool.Resize(5);
    EXPECT_EQ(pool.GetCapacity(), 32);
    EXPECT_EQ(pool.GetFreeCount(), 32);

    std::vector<TSfxPlayRecord*> taken;
    for (int i = 0; i < 4; ++i) taken.push_back(pool.Take());
    EXPECT_EQ(pool.GetTag(taken[3]), 3u);
    // Slots 0 to 3 are taken. Freeing slot 1 leaves a gap behind the point the search has reached,
    // so the next Take must give 4 and not 1.
    pool.Free(taken[1]);
    EXPECT_EQ(pool.FindUsed(1), nullptr);
    // Slot 1 comes back only after every later slot was handed out.
    for (uint32_t expected = 4; expected < 32; ++expected) EXPECT_EQ(pool.GetTag(pool.Take()), expected);
    // The search has passed slot 31 and wraps round to the only gap. The pool is then full, and a
    // further Take gives null instead of growing the pool.
    EXPECT_EQ(pool.GetTag(pool.Take()), 1u);
    EXPECT_EQ(pool.Take(), nullptr);

    // Declared after the pool, this object is destroyed before it, so record 2 must have let go of
    // its pointer by the end of the test.
    TSfxProperties properties;
    properties.SetInstanceLimit(3);
    // The manager is not involved here, so the test counts the instance itself before tying the
    // properties to record 2. Without this there would be nothing for the pool to give back.
    ASSERT_TRUE(properties.AddInstance());
    pool.FindUsed(2)->mProperties = &properties;
    pool.Resize(0); // frees every record, which gives the instance back
    EXPECT_EQ(properties.GetInstanceCount(), 0);
    EXPECT_EQ(pool.GetCapacity(), 0);
}

} // namespace

namespace {

// A stream keeps what its last sound left; a new sound's first frames must
// already have its own filter and effect send, not wait for the next poll.
TEST_F(SfxPlayTest, ANewSoundStartsWithItsOwnFilterAndEffectSend) {
    Open({BankRecord("Weapon", "Sword", "Hit")});
    // Which stream the play will take is not assumed, so each one found among the first eight, the
    // number of streams Open configures, is given leftover values. An index without a stream is
    // skipped.
    for (int i = 0; i < 8; ++i) {
        TSubBandStream* stream = SubBandManager.GetStream(i);
        if (!stream) continue;
        stream->SetFXSend(0.9f);
        stream->GetFilterA().SetCutoff(100.0f);
    }
    const uint32_t tag = SfxManager.Play("Weapon", "Sword", "Hit");
    ASSERT_NE(tag, 0u);
    const TSfxPlayRecord& record = Record(tag);
    ASSERT_GE(record.mChannel, 0);
    TSubBandStream* stream = SubBandManager.GetStream(record.mChannel);
    TVirtualChannels& channels = SfxManager.GetMixer().GetVirtualChannels();
    // This is the index of the virtual channel the description is mixed through, which is not the
    // same as record.mChannel, the stream that carries the sound.
    const int c = record.mProperties->GetVirtualChannelIndex();
    ASSERT_GE(c, 0);
    // BankRecord writes an FXSendLevel of 0, so the product is 0 and the leftover 0.9 would show.
    // No Poll has run since the play, so the play itself must have set both values.
    EXPECT_FLOAT_EQ(stream->GetFXSend(), channels.GetFXSend(c) * record.mProperties->GetFXSendLevel());
    EXPECT_FLOAT_EQ(stream->GetFilterA().GetCutoff(), std::max(channels.GetFc(c), 0.0f));
}

} // namespace
