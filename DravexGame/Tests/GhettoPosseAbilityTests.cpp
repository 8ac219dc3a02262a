// Ghetto Posse: the tune and where it plays, the groups that follow and the
// saved end time.
#include "DravexGame/AI/Minion/SpecialAbilities/GhettoPosseAbility.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/AbilityTestSupport.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "Platform/Win32/windows.h"

#include <algorithm>
#include <string>

namespace {

using namespace abilitytest;

// Plays the tune for a basic minion standing in as the henchman, with agents of Loyalty 0 close by
// and a recording sound in place of the real one. Successive Process calls take the order through
// its states: the first starts the tune, the second gathers the followers, and after 60 s further
// calls stop the tune and finish. Most checks call Process directly, while the last test uses the
// manager's tick, which moves the sound. The fixture resets the reward and the sound for each
// test.
class GhettoPosseAbilityTest : public TAbilityFixture {
protected:
    void SetUp() override {
        TAbilityFixture::SetUp();
        // The recorder is in place before any order exists, so the first tune already reaches it.
        SetGameAudioSound(&mSound);
        agenttest::AddAgentDescription(agenttest::kAgent,
                                       "Health=100\nLoyalty=0\nSmarts=100\nAttention=100\nEndurance=100\n");
        agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
        GetHenchmanAbility(TGhettoPosseAbility::kAbility).mEvilPointReward = 13.0f;
        mHenchman = AddMinion(kBasic, mPlayer, TVector3(10.0f, 10.0f, 0.0f));
    }
    void TearDown() override {
        // The base tears down first, while the recorder is still set, so a tune stopped during it
        // still has a sound to go to.
        TAbilityFixture::TearDown();
        SetGameAudioSound(nullptr);
    }
    TRecordingSound mSound;
    TEntMinion* mHenchman = nullptr;
};

TEST_F(GhettoPosseAbilityTest, AGroupWithinEarshotFollowsForAMinuteOnce) {
    enttest::TGameTimeStepper clock;
    TEntAgentGroup* group = agenttest::MakeGroup();
    // The agents stand 2 and 3 units from the henchman, who is at x = 10.
    for (float x : {12.0f, 13.0f}) {
        TEntAgent* agent = agenttest::MakeAgent(TVector3(x, 10.0f, 0.0f));
        // No entity processing runs in this test, so the agent's place in the grid is brought up
        // to date by hand.
        agent->UpdateGridBuckets();
        group->AddMember(agent);
    }
    group->SetLeader(group->GetMembers().front());
    auto* order = new TGhettoPosseAbility;
    Manager().AssignMinion(mHenchman, order);
    EXPECT_FALSE(order->Process(mHenchman));
    EXPECT_NE(order->GetMusicTag(), 0u);
    EXPECT_FALSE(order->Process(mHenchman));
    EXPECT_EQ(order->GetVictims().size(), 2u) << "Loyalty 0 always joins; the second agent adds nobody twice";
    for (TEntAgent* member : group->GetMembers()) EXPECT_TRUE(member->IsOverrideForced());
    // Two followers from one group bring 13, not 26.
    EXPECT_FLOAT_EQ(order->GetRewardEP(), 13.0f);

    // The end is saved as a negative age: 20 s into the 60 s gives 20 - 60 = -40.
    clock.Step(20.0);
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("State=2\nTimeToFinishOrder=-40.0"), std::string::npos) << sink.Text();

    // 20 + 41 = 61 s, past the end. Three more calls wind the order up: the first moves it to
    // state 3, the second fades the tune and clears its tag, the third reports it finished.
    clock.Step(41.0);
    EXPECT_FALSE(order->Process(mHenchman));
    EXPECT_EQ(order->GetState(), 3);
    EXPECT_FALSE(order->Process(mHenchman));
    EXPECT_EQ(order->GetMusicTag(), 0u);
    EXPECT_NE(std::find(mSound.mCalls.begin(), mSound.mCalls.end(), "StartFadeOut"), mSound.mCalls.end());
    EXPECT_TRUE(order->Process(mHenchman));
    mHenchman->LeaveOrder();
    for (TEntAgent* member : group->GetMembers()) EXPECT_FALSE(member->IsOverrideForced());
}

// Saved and loaded, the tune ends in the frame the saved one would: the end
// keeps its microsecond, which a float of the age (59.999999 s) would lose.
TEST_F(GhettoPosseAbilityTest, ALoadedPosseEndsToTheMicrosecond) {
    enttest::TGameTimeStepper clock;
    // Steps in whole microseconds, 1000 counter ticks each, so no rounding of seconds blurs the
    // one-microsecond checks.
    auto step = [](LONGLONG microseconds) {
        Win32AdvancePerformanceCounter(microseconds * 1000);
        GetGameTimer().Update();
    };
    auto* order = new TGhettoPosseAbility;
    Manager().AssignMinion(mHenchman, order);
    EXPECT_FALSE(order->Process(mHenchman));
    EXPECT_FALSE(order->Process(mHenchman));
    // One microsecond in, 59.999999 s are left. The nearest float to that is 60, which would put
    // the loaded end a microsecond late and fail the last check.
    step(1);
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("TimeToFinishOrder=-59.999999\n"), std::string::npos) << sink.Text();
    auto* loaded = LoadOrder<TGhettoPosseAbility>(49, sink.Text());
    ASSERT_EQ(loaded->GetState(), 2);
    // Brings the total to 59999999 microseconds, one short of the 60 s; the next step lands
    // exactly on the end.
    step(59999998);
    EXPECT_FALSE(loaded->Process(mHenchman));
    EXPECT_EQ(loaded->GetState(), 2) << "a microsecond before its end";
    step(1);
    EXPECT_FALSE(loaded->Process(mHenchman));
    EXPECT_EQ(loaded->GetState(), 3) << "at its end";
    // The loaded order was never assigned to the henchman, who still holds the first one, so it is
    // cancelled separately.
    loaded->Cancel();
}

// Only a group that joins pays; and an agent whose hold broke is no longer
// written as a follower, so a load does not force it to follow again.
TEST_F(GhettoPosseAbilityTest, ItPaysForAJoiningGroupAndLetsGoOnlyOfThoseItHolds) {
    TEntAgentGroup* loyal = agenttest::MakeGroup();
    TEntAgent* faithful = agenttest::MakeAgent(TVector3(12.0f, 10.0f, 0.0f));
    faithful->SetScale(1, 100.0f); // every roll fails
    faithful->UpdateGridBuckets();
    loyal->AddMember(faithful);
    loyal->SetLeader(faithful);
    auto* refused = new TGhettoPosseAbility;
    Manager().AssignMinion(mHenchman, refused);
    EXPECT_FALSE(refused->Process(mHenchman));
    EXPECT_FALSE(refused->Process(mHenchman));
    EXPECT_TRUE(refused->GetVictims().empty());
    EXPECT_FLOAT_EQ(refused->GetRewardEP(), 0.0f) << "nobody joined: nothing paid";
    mHenchman->LeaveOrder();
    // Removed so that he cannot be picked up by the second order, whose agent stands on the same
    // spot.
    faithful->Destroy();

    TEntAgentGroup* group = agenttest::MakeGroup();
    TEntAgent* agent = agenttest::MakeAgent(TVector3(12.0f, 10.0f, 0.0f));
    agent->UpdateGridBuckets();
    group->AddMember(agent);
    group->SetLeader(agent);
    auto* order = new TGhettoPosseAbility;
    Manager().AssignMinion(mHenchman, order);
    order->Process(mHenchman);
    order->Process(mHenchman);
    // The agent must be a follower before his hold is broken, or the missing Victim line below
    // would prove nothing.
    ASSERT_EQ(order->GetVictims().size(), 1u);
    EXPECT_FLOAT_EQ(order->GetRewardEP(), 13.0f);
    agent->CancelOverrideBehaviour(); // damage broke the hold
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    EXPECT_EQ(sink.Text().find("Victim="), std::string::npos) << "broken free: no follower after a load";
    mHenchman->LeaveOrder();
}

TEST_F(GhettoPosseAbilityTest, TheTuneFollowsTheHenchmanAtEachManagerTick) {
    auto* order = new TGhettoPosseAbility;
    Manager().AssignMinion(mHenchman, order);
    EXPECT_FALSE(order->Process(mHenchman));
    uint32_t tag = order->GetMusicTag();
    ASSERT_NE(tag, 0u);
    const TVector3 walkedTo(16.0f, 12.0f, 0.0f);
    mHenchman->SetPosition(walkedTo);
    // Moves recorded while the tune started are dropped, so what follows comes from the manager's
    // tick.
    mSound.mMoves.clear();
    Manager().Process();
    ASSERT_FALSE(mSound.mMoves.empty());
    EXPECT_EQ(mSound.mMoves.back().first, tag);
    EXPECT_EQ(mSound.mMoves.back().second, walkedTo);

    // Once the tune is stopped it is not moved any more.
    mHenchman->LeaveOrder();
    // Cleared after he leaves, so a move made during the leaving does not count against the next
    // tick.
    mSound.mMoves.clear();
    Manager().Process();
    EXPECT_TRUE(mSound.mMoves.empty());
}

} // namespace
