// Feral Roar, Monkey Pound and Grenade Jig: who is affected, what is paid
// and where the grenades land.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/SpecialAbilities/AreaAttackAbilities.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/AbilityTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/World/WorldLayout.h"

#include <cmath>
#include <string>

namespace {

using namespace abilitytest;

// Sets up a henchman at (10, 10) and agents placed near him, then drives each area ability by
// hand. A test assigns the ability as the henchman's order, calls Process or the animation trigger
// itself, and reads the reward on the order and the scales and actions of the characters around.
// An order that is done is left before the next one is assigned. The grenade distances are checked
// on a static function with fixed draws, so no randomness enters.
class AreaAttackAbilityTest : public TAbilityFixture {
protected:
    void SetUp() override {
        TAbilityFixture::SetUp();
        agenttest::AddAgentDescription(agenttest::kAgent,
                                       "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        // Each reward names its ability: 12 for ability 2, 16 for 6 and 17 for 7, so a payment
        // from the wrong entry shows.
        for (int32_t ability : {2, 6, 7}) GetHenchmanAbility(ability).mEvilPointReward = 10.0f + ability;
        mHenchman = AddMinion(kBasic, mPlayer, TVector3(10.0f, 10.0f, 0.0f));
        // The tests never run the character's own update, so he is filed in the grid by hand.
        mHenchman->UpdateGridBuckets();
    }
    TEntAgent* AgentAt(float x, float y) {
        TEntAgent* agent = agenttest::MakeAgent(TVector3(x, y, 0.0f));
        agent->UpdateGridBuckets();
        return agent;
    }
    TEntMinion* mHenchman = nullptr;
};

TEST_F(AreaAttackAbilityTest, FeralRoarPaysOnlyWhenAnotherCharacterIsInRange) {
    auto* alone = new TFeralRoarAbility;
    Manager().AssignMinion(mHenchman, alone);
    EXPECT_FALSE(alone->Process(mHenchman));
    EXPECT_FLOAT_EQ(alone->GetRewardEP(), 0.0f) << "the henchman alone";
    EXPECT_TRUE(alone->Process(mHenchman)) << "the next idle tick ends the roar";
    mHenchman->LeaveOrder();

    TEntAgent* agent = AgentAt(30.0f, 10.0f);
    // The clock is not stepped here, so the five-second wait cannot run out by itself; if it is
    // gone, the roar removed it.
    agent->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromFloat(5.0f)), 0);
    auto* order = new TFeralRoarAbility;
    Manager().AssignMinion(mHenchman, order);
    order->Process(mHenchman);
    EXPECT_FLOAT_EQ(order->GetRewardEP(), 12.0f);
    ASSERT_TRUE(agent->HasActions());
    EXPECT_NE(agent->GetCurrentAction()->GetType(), kActionWait) << "the agent 20 units away drops what it did";
    mHenchman->LeaveOrder();
}

TEST_F(AreaAttackAbilityTest, MonkeyPoundHurtsEveryoneAroundAndStunsAfterTheirCurrentAction) {
    TEntAgent* agent = AgentAt(13.0f, 10.0f);
    agent->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromFloat(1.0f)), 0);
    agent->QueueAction(new TCEntityActionTurnToFace(TVector3(0.0f, 0.0f, 0.0f)), 0);
    auto* order = new TMonkeyPoundAbility;
    Manager().AssignMinion(mHenchman, order);
    EXPECT_FALSE(order->Process(mHenchman));
    order->OnAbilityTrigger();
    // The first trigger moves the animation to stage 2 without harm or pay. Damage and reward come
    // together with the second, and the stage saved below is still 2.
    EXPECT_EQ(order->GetAnimationStage(), 2);
    EXPECT_FLOAT_EQ(order->GetRewardEP(), 0.0f) << "the first trigger only raises the dust";
    order->OnAbilityTrigger();
    EXPECT_FLOAT_EQ(order->GetRewardEP(), 17.0f);
    EXPECT_FLOAT_EQ(agent->GetScale(0), 100.0f - MonkeyPoundHealthDamage);
    EXPECT_EQ(mHenchman->GetScale(0), 100.0f) << "the henchman is spared";
    EXPECT_TRUE(order->Process(mHenchman));

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("AnimationStage=2\n"), std::string::npos);
    mHenchman->LeaveOrder();
}

TEST_F(AreaAttackAbilityTest, GrenadesLandBetweenTheMinimumAndMinimumPlusMaximum) {
    TVector3 from(10.0f, 10.0f, 0.0f);
    // The distance draw is a fraction of 2^32 spread over 10 to 40: 0x80000000 is one half, so 10
    // + 0.5 * 30 = 25. The angles differ to show that they leave the distance alone.
    struct TCase {
        uint32_t distanceDraw, angleDraw;
        float distance;
    } cases[] = {{0u, 0u, 10.0f}, {0xFFFFFFFFu, 0x40000000u, 40.0f}, {0x80000000u, 0xC0000000u, 25.0f}};
    for (const TCase& c : cases) {
        TVector3 target = TGrenadeSpawner::GrenadeTarget(from, c.distanceDraw, c.angleDraw);
        EXPECT_NEAR(std::sqrt(TVector3::GetDistSq2d(target, from)), c.distance, 0.01f);
    }
    TVector3 ahead = TGrenadeSpawner::GrenadeTarget(from, 0u, 0u);
    EXPECT_NEAR(ahead.y, 20.0f, 0.001f) << "angle 0 throws along +y";
}

TEST_F(AreaAttackAbilityTest, GrenadeJigDancesForItsDurationWithASpawner) {
    enttest::TGameTimeStepper clock;
    // The duration is a global, shortened here and set back to 20 at the end for the tests that
    // follow.
    GrenadeJigDuration = 5.0f;
    auto* order = new TGrenadeJigAbility;
    Manager().AssignMinion(mHenchman, order);
    ASSERT_NE(order->GetSpawner(), nullptr);
    EXPECT_FLOAT_EQ(order->GetSpawner()->GetSecondsUntilNextGrenade(), GrenadeJigMaxInterval);
    EXPECT_FALSE(order->Process(mHenchman));

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("SecondsUntilNextGrenade=2.000000\n"), std::string::npos);

    // 5.5 seconds is past the duration of 5, so the next Process ends the dance and the reward is
    // paid.
    clock.Step(5.5);
    EXPECT_TRUE(order->Process(mHenchman));
    EXPECT_FLOAT_EQ(order->GetRewardEP(), 16.0f);
    mHenchman->LeaveOrder();
    GrenadeJigDuration = 20.0f;
}

} // namespace
