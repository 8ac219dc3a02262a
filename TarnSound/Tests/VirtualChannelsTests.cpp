/*
 * Drives TVirtualChannels and the envelope followers in its channels by a clock set by hand, so
 * every fade and every ducking step has an exact expected value. The fixture hands one
 * TManualSoundClock to the bank and has two ways to move time: UpdateAt sets the milliseconds that
 * fades are measured in, PowerAt the microseconds that the power calculations are measured in. The
 * two do not move each other. A ducking test needs a fixed order: a first power call to start the
 * clock, then the inputs, then a second call at least 10 ms later that turns them into envelopes
 * and duck gains.
 */
#include "TarnSound/Managers/VirtualChannels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/MixerSnapshots.h"
#include "TarnSound/Tests/SoundTestClock.h"

namespace {
class VirtualChannelsTest : public testing::Test {
protected:
    // The bank is given the address of the clock, so the clock has to be declared before the bank:
    // members are destroyed in reverse order, and the bank goes first.
    VirtualChannelsTest() { mBank.SetClock(&mClock); }

    // Moves the fade clock and runs one update of the sound thread.
    void UpdateAt(uint32_t milliseconds) {
        mClock.mMilliseconds = milliseconds;
        mBank.Update();
    }
    // Moves the global timer and runs the power calculations.
    void PowerAt(int64_t milliseconds) {
        mClock.mMicroseconds = milliseconds * 1000;
        mBank.UpdatePowerCalculations();
    }
    // A follower that reaches its input in one step.
    void MakeFollowerInstant(int channel) {
        // At rate 100 a time of 1e-4 s is 0.01 steps. One step then leaves 0.01^(1/0.01) = 1e-200
        // of the distance, which is nothing at float precision, so tests can compare the envelope
        // with the input itself.
        mBank.GetChannel(channel).mFollower.SetAttackTime(1e-4f);
        mBank.GetChannel(channel).mFollower.SetReleaseTime(1e-4f);
    }
    float DuckGain(int channel) { return mBank.GetChannel(channel).mDuckGain; }

    TManualSoundClock mClock;
    TVirtualChannels mBank;
};
} // namespace

// The set time is how long the follower takes to cover 99% of the way, not all of it. At rate 100,
// 0.5 s of attack is 50 steps from 0 to 0.99, and 2 s of release is 200 steps from 0.99 down to 1%
// of that, 0.0099.
TEST(TEnvelopeFollower, ReachesOnePercentOfTheDistanceInRateTimesTime) {
    TEnvelopeFollower follower;
    follower.SetAttackTime(0.5f);
    follower.SetReleaseTime(2.0f);
    follower.SetInputGain(2.0f);
    for (int i = 0; i < 50; ++i) follower.Update(-0.5f); // |input x gain| = 1
    EXPECT_NEAR(follower.GetEnvelope(), 0.99, 1e-6);
    for (int i = 0; i < 200; ++i) follower.Update(0.0f);
    EXPECT_NEAR(follower.GetEnvelope(), 0.0099, 1e-6);

    TEnvelopeFollower fresh; // one second at rate 100 without a setter call
    // One step of the 100 in a second leaves 0.01^(1/100) = 0.954992586 of the distance.
    fresh.Update(1.0f);
    EXPECT_NEAR(fresh.GetEnvelope(), 1.0 - 0.954992586, 1e-9);
}

TEST_F(VirtualChannelsTest, AFreshBankIsSilentIdleAndPauseable) {
    UpdateAt(0);
    for (int i = 0; i < TVirtualChannels::ChannelCount; ++i) {
        EXPECT_EQ(mBank.GetLevel(i), 0.0f);
        EXPECT_TRUE(mBank.IsPauseable(i));
        EXPECT_FLOAT_EQ(mBank.GetFade(i), 1.0f);
        EXPECT_FALSE(mBank.IsAudible(i));
        EXPECT_EQ(DuckGain(i), 1.0f);
        const TEnvelopeFollower& follower = mBank.GetChannel(i).mFollower;
        EXPECT_EQ(follower.GetAttackTime(), 1.0f);
        EXPECT_EQ(follower.GetReleaseTime(), 3.0f);
        EXPECT_EQ(follower.GetRate(), 100.0f);
    }
    EXPECT_TRUE(mBank.FadeComplete());
}

TEST_F(VirtualChannelsTest, ParametersFadeTogetherOnOneClock) {
    // The clock is moved without an update, so both fades start at 1000. With the default fade
    // time of 1 s, 1500 is then (1500 - 1000) / 1000 = 0.5 of the way.
    mClock.mMilliseconds = 1000;
    mBank.SetLevel(4, 1.0f);
    mBank.SetSlope(4, 1.0f);
    EXPECT_FALSE(mBank.FadeComplete());
    UpdateAt(1500);
    EXPECT_NEAR(mBank.GetLevel(4), 0.5f, 1e-6);
    EXPECT_NEAR(mBank.GetSlope(4), 0.5f, 1e-6);
    // The final level is the fade's target and is there as soon as SetLevel returns, while
    // GetLevel is still on its way.
    EXPECT_EQ(mBank.GetFinalLevel(4), 1.0f);
    EXPECT_TRUE(mBank.IsAudible(4));

    UpdateAt(2000); // the whole fade time, not more: still fading
    EXPECT_EQ(mBank.GetLevel(4), 1.0f);
    EXPECT_FALSE(mBank.FadeComplete());
    UpdateAt(2001);
    EXPECT_EQ(mBank.GetLevel(4), 1.0f);
    EXPECT_EQ(mBank.GetSlope(4), 1.0f);
    EXPECT_TRUE(mBank.FadeComplete());
}

// A channel has one fade clock for all its parameters. Setting Fc at 500 restarts it, and the
// level, already half way, goes back to its start at 0 and takes another full second.
TEST_F(VirtualChannelsTest, AFadeOfOneParameterRestartsTheOthersFromTheirStart) {
    mBank.SetLevel(0, 1.0f);
    UpdateAt(500);
    mBank.SetFc(0, 1.0f);
    UpdateAt(500);
    EXPECT_EQ(mBank.GetLevel(0), 0.0f);
    UpdateAt(1000);
    EXPECT_NEAR(mBank.GetLevel(0), 0.5f, 1e-6);
    EXPECT_NEAR(mBank.GetFc(0), 0.5f, 1e-6);
}

// With a fade time of 0 a new target is recorded but the value does not jump to it, and the fade
// counts as unfinished. SetFade does not restart the clock: at 5001 the whole 5001 ms since
// SetLevel count, so the level is at its target one millisecond after the time was set.
TEST_F(VirtualChannelsTest, AZeroFadeTimeHoldsUntilATimeIsSetAgain) {
    mBank.SetFade(2, 0.0f);
    mBank.SetLevel(2, 1.0f);
    UpdateAt(5000);
    EXPECT_EQ(mBank.GetLevel(2), 0.0f);
    EXPECT_FALSE(mBank.FadeComplete());
    mBank.SetFade(2, 1.0f);
    UpdateAt(5001);
    EXPECT_EQ(mBank.GetLevel(2), 1.0f);
    EXPECT_TRUE(mBank.FadeComplete());
}

// An override writes the value and its target together and sets the fade time to 0. That is why
// the later SetLevel changes only the target.
TEST_F(VirtualChannelsTest, OverridesSetAtOnceAndStopTheClock) {
    mBank.SetLevel(1, 1.0f);
    mBank.OverrideLevel(1, 0.7f);
    EXPECT_EQ(mBank.GetLevel(1), 0.7f);
    EXPECT_EQ(mBank.GetFinalLevel(1), 0.7f);
    EXPECT_EQ(mBank.GetFade(1), 0.0f);
    EXPECT_TRUE(mBank.FadeComplete());
    mBank.SetLevel(1, 0.2f); // recorded, but nothing moves
    UpdateAt(3000);
    EXPECT_EQ(mBank.GetLevel(1), 0.7f);
    EXPECT_EQ(mBank.GetFinalLevel(1), 0.2f);
}

// Unlike a plain SetFc, OverrideFade makes the present value both start and target. The level at
// 0.5 thus stays there when the Fc fade restarts the clock at 600; Fc itself is at (1600 - 600) /
// 2000 = 0.5 by 1600.
TEST_F(VirtualChannelsTest, OverrideFadeStopsEveryParameterWhereItStands) {
    mBank.SetLevel(3, 1.0f);
    UpdateAt(500);
    mBank.OverrideFade(3, 2.0f);
    EXPECT_TRUE(mBank.FadeComplete());
    EXPECT_FLOAT_EQ(mBank.GetFade(3), 2.0f);
    EXPECT_NEAR(mBank.GetFinalLevel(3), 0.5f, 1e-6);

    mClock.mMilliseconds = 600;
    mBank.SetFc(3, 1.0f);
    UpdateAt(1600);
    EXPECT_NEAR(mBank.GetLevel(3), 0.5f, 1e-6); // not sent back to 0.0
    EXPECT_NEAR(mBank.GetFc(3), 0.5f, 1e-6);
}

// 0.0019 s is 1.9 ms and is kept as 1 ms. Negative times and NaN are expected to give 0; NaN needs
// handling of its own, as C++ leaves its conversion to an integer undefined.
TEST_F(VirtualChannelsTest, FadeTimesTruncateToWholeMilliseconds) {
    const struct {
        float seconds;
        float expected;
    } cases[] = {{0.0019f, 0.001f}, {2.5f, 2.5f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (const auto& c : cases) {
        mBank.SetFade(0, c.seconds);
        EXPECT_FLOAT_EQ(mBank.GetFade(0), c.expected) << c.seconds;
    }
}

// 2^-15 is about 3.05e-5, and the two middle rows lie just below and just above it.
TEST_F(VirtualChannelsTest, AudibleFromTwoToTheMinusFifteen) {
    const struct {
        float level;
        bool audible;
    } cases[] = {{0.0f, false}, {3.0e-5f, false}, {3.1e-5f, true}, {1.0f, true}};
    for (const auto& c : cases) {
        mBank.OverrideLevel(6, c.level);
        UpdateAt(0);
        EXPECT_EQ(mBank.IsAudible(6), c.audible) << c.level;
    }
}

TEST_F(VirtualChannelsTest, GroupLevelsScaleAtOnceAndLeaveTheFadeTargets) {
    for (int i = 0; i < TVirtualChannels::ChannelCount; ++i) mBank.OverrideLevel(i, 0.8f);
    mBank.SetGroup(3, 1);
    mBank.SetGroup(5, 1);
    mBank.SetGroup(7, 2);
    mBank.SetGroupLevel(1, 0.5f);
    EXPECT_FLOAT_EQ(mBank.GetLevel(3), 0.4f);
    EXPECT_FLOAT_EQ(mBank.GetLevel(5), 0.4f);
    EXPECT_FLOAT_EQ(mBank.GetLevel(7), 0.8f);
    EXPECT_FLOAT_EQ(mBank.GetLevel(0), 0.8f);
    EXPECT_FLOAT_EQ(mBank.GetFinalLevel(3), 0.8f);
    mBank.SetLevelExternal(7, 0.25f);
    EXPECT_FLOAT_EQ(mBank.GetLevel(7), 0.2f);
}

// Unnamed channels must not answer to the empty name, or the first lookup would give channel 0
// instead of -1. Of the two channels named Music, 9 wins over 12 although both match.
TEST_F(VirtualChannelsTest, FindSkipsEmptyNamesAndTakesTheLowestIndex) {
    EXPECT_EQ(mBank.Find(TResource::StrToID("")), -1);
    mBank.SetName(9, "Music");
    mBank.SetName(12, "Music");
    mBank.SetName(2, "Speech");
    EXPECT_EQ(mBank.Find(TResource::StrToID("Music")), 9);
    EXPECT_EQ(mBank.Find(TResource::StrToID("Speech")), 2);
    EXPECT_EQ(mBank.Find(TResource::StrToID("Ambience")), -1);
    EXPECT_EQ(mBank.Find(TResource::StrToID("")), -1);
}

TEST_F(VirtualChannelsTest, SetChannelsRecordsTheStripCount) {
    mBank.SetChannels(12);
    EXPECT_EQ(TMixer::ChannelStrips, 12);
    // The strip count is shared by the whole process and outlives the fixture, so it is put back
    // to 0 for the tests that follow.
    mBank.SetChannels(0);
}

// The gain is 1 - envelope x duck, held at 0 from below: 1 - 0.25 x 0.5 = 0.875, while 1 - 1.5 x 1
// would be -0.5 and gives 0. Each case has a bank of its own, so no envelope is left from the case
// before and an instant attack is enough.
TEST_F(VirtualChannelsTest, DuckingSourcesLowerTheOtherChannels) {
    const struct {
        float envelope;
        float duck;
        float gain;
    } cases[] = {{0.25f, 1.0f, 0.75f}, {0.25f, 0.5f, 0.875f}, {1.5f, 1.0f, 0.0f}, {0.25f, 0.0f, 1.0f}};
    int64_t now = 0;
    for (const auto& c : cases) {
        TVirtualChannels bank;
        bank.SetClock(&mClock);
        bank.GetChannel(0).mFollower.SetAttackTime(1e-4f);
        bank.SetDuckState(0, true);
        bank.OverrideDuck(0, 1.0f);
        bank.OverrideDuck(1, c.duck);
        mClock.mMicroseconds = now * 1000;
        bank.UpdatePowerCalculations(); // the first call only starts the clock
        bank.GetChannel(0).AddPowerInput(c.envelope);
        now += 10;
        mClock.mMicroseconds = now * 1000;
        bank.UpdatePowerCalculations();
        EXPECT_NEAR(bank.GetChannel(0).mEnvelopeOutput, c.envelope, 1e-6);
        EXPECT_NEAR(bank.GetChannel(1).mDuckGain, c.gain, 1e-6) << c.envelope << " " << c.duck;
        EXPECT_EQ(bank.GetChannel(0).mDuckGain, 1.0f); // a source never lowers itself
    }
}

TEST_F(VirtualChannelsTest, TwoDuckingSourcesLowerEachOther) {
    for (int channel : {0, 1}) {
        MakeFollowerInstant(channel);
        mBank.SetDuckState(channel, true);
        mBank.OverrideDuck(channel, 1.0f);
    }
    PowerAt(0);
    mBank.GetChannel(0).AddPowerInput(0.25f);
    mBank.GetChannel(1).AddPowerInput(0.5f);
    PowerAt(10);
    EXPECT_NEAR(DuckGain(0), 0.5f, 1e-6);
    EXPECT_NEAR(DuckGain(1), 0.75f, 1e-6);
}

// The inputs are summed, not averaged: 0.1 + 0.15 = 0.25. The call at 9 must leave the step's
// starting time alone as well as the sum; measured from 9, the call at 10 would see only 1 ms and
// do nothing.
TEST_F(VirtualChannelsTest, InputsOfShortIntervalsAddUpInTheNextStep) {
    MakeFollowerInstant(8);
    PowerAt(0);
    mBank.GetChannel(8).AddPowerInput(0.1f);
    PowerAt(9); // under 10 ms: nothing moves, nothing is cleared
    EXPECT_EQ(mBank.GetChannel(8).mEnvelopeOutput, 0.0f);
    EXPECT_EQ(mBank.GetChannel(8).mPowerInputCount, 1);
    mBank.GetChannel(8).AddPowerInput(0.15f);
    PowerAt(10);
    EXPECT_NEAR(mBank.GetChannel(8).mLastPowerInput, 0.25f, 1e-6);
    EXPECT_NEAR(mBank.GetChannel(8).mEnvelopeOutput, 0.25f, 1e-6);
    EXPECT_EQ(mBank.GetChannel(8).mPowerInputCount, 0);
    EXPECT_EQ(mBank.GetChannel(8).mPowerInputSum, 0.0f);
}

TEST_F(VirtualChannelsTest, ALongGapRunsTheFollowersAtMostAThousandSteps) {
    // Ten seconds of attack at rate 100: 1000 steps from 0 towards 1 reach 0.99.
    mBank.GetChannel(0).mFollower.SetAttackTime(10.0f);
    PowerAt(0);
    mBank.GetChannel(0).AddPowerInput(1.0f);
    // 30 s at rate 100 would be 3000 steps and end at 0.999999; 0.99 shows that the run stopped
    // after 1000.
    PowerAt(30000);
    EXPECT_NEAR(mBank.GetChannel(0).mEnvelopeOutput, 0.99f, 1e-4);

    mBank.GetChannel(0).AddPowerInput(1.0f);
    PowerAt(20000); // the timer went back: the followers wait
    EXPECT_NEAR(mBank.GetChannel(0).mEnvelopeOutput, 0.99f, 1e-4);
    EXPECT_EQ(mBank.GetChannel(0).mPowerInputCount, 1);
}
