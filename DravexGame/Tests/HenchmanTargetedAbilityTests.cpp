// The henchman abilities aimed at one agent: their state machines, rolls
// against Smarts, the effects on the target's group and the saved states.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/SpecialAbilities/HenchmanTargetedAbilities.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/AbilityTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Tests/SelectionTestSupport.h"

#include <string>

namespace {

using selectiontest::SelectOnly;

using namespace abilitytest;
// Agents made from this description differ from kAgent's only in Smarts, 0 instead of 100. That
// decides a roll against Smarts beforehand: mind control takes hold of such an agent, while it
// fails on one with 100.
constexpr uint32_t kDull = 3101;

// The percentage the next draw of the game generator gives.
int32_t NextPercent() {
    // The draw is made on a copy, so the game's generator does not advance and the ability under
    // test still gets this same number as its own next draw.
    TMTRand copy = GetGameRandom();
    // The low 16 bits are scaled to 0 to 99: 0x7FFF gives 49, 0x8000 gives 50 and 0xFFFF gives 99,
    // so 100 is never reached.
    return int32_t(((copy.iRand32() & 0xFFFF) * 100) >> 16);
}

// Gives each test one henchman and two kinds of agent. A test starts an order on a target and then
// calls Process by hand, one step of the state machine at a time, checking the agents between the
// calls. LeaveOrder on the henchman ends the order, and its pointer is not used after that.
class HenchmanTargetedAbilityTest : public TAbilityFixture {
protected:
    void SetUp() override {
        TAbilityFixture::SetUp();
        agenttest::AddAgentDescription(agenttest::kAgent,
                                       "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        agenttest::AddAgentDescription(kDull, "Health=100\nLoyalty=100\nSmarts=0\nAttention=100\nEndurance=100\n");
        agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
        // Every ability gets a reward of its own, 5 plus its index, so 14 is worth 19 and 18 is
        // worth 23. With equal rewards, an order that paid out for the wrong ability would go
        // unnoticed.
        for (int32_t ability : {11, 14, 15, 16, 17, 18}) GetHenchmanAbility(ability).mEvilPointReward = 5.0f + ability;
        mHenchman = AddMinion(kBasic, mPlayer, TVector3(10.0f, 10.0f, 0.0f));
    }
    void TearDown() override {
        // The selection is held by entity ID: left behind, it would select
        // whatever entity a later test makes under the same ID.
        selectiontest::EndSelectionManager();
        TAbilityFixture::TearDown();
    }
    // A group of agents beside the henchman; the first leads.
    TEntAgentGroup* MakeGroup(int count, uint32_t description = agenttest::kAgent) {
        // Members stand one unit apart from x = 11 on, the first one unit from the henchman. The
        // count must be at least 1, because the leader is taken with front(), which is undefined
        // on an empty list.
        TEntAgentGroup* group = agenttest::MakeGroup();
        for (int i = 0; i < count; ++i)
            group->AddMember(agenttest::MakeAgent(TVector3(11.0f + float(i), 10.0f, 0.0f), description));
        group->SetLeader(group->GetMembers().front());
        return group;
    }
    template <class Order>
    Order* Start(TEntity* target) {
        // The order is given to the henchman first and gets its target afterwards. The tests never
        // delete it.
        auto* order = new Order;
        Manager().AssignMinion(mHenchman, order);
        order->SetTargetedShotTarget(target);
        return order;
    }
    // Runs Process until the henchman leaves the order or the tries run out.
    int RunToEnd(TMinionOrder* order, int tries = 50) {
        // Returns the number of the call that ended the order, counted from 1, so a test can check
        // the exact length of a sequence; 0 means it never ended.
        for (int n = 1; n <= tries; ++n) {
            // The loop does not play the actions the order queues on the henchman, so they are
            // dropped before each step.
            mHenchman->ClearActions(0);
            if (order->Process(mHenchman)) return n;
        }
        return 0;
    }
    TEntMinion* mHenchman = nullptr;
};

TEST_F(HenchmanTargetedAbilityTest, WillpowerDrainCostsEachVictimSixtyLoyaltyAndPays) {
    TEntAgentGroup* group = MakeGroup(3);
    // The second member is picked because the first already leads: the leader check below can pass
    // only if the order itself changed the leader.
    TEntAgent* target = group->GetMembers()[1];
    auto* order = Start<TWillPowerDrainAbility>(target);
    EXPECT_TRUE(order->CanTargetCharacter(target));
    EXPECT_FALSE(order->CanTargetCharacter(mHenchman));
    EXPECT_FALSE(order->Process(mHenchman));
    EXPECT_EQ(group->PeekLeader(), target) << "the target leads its group";
    EXPECT_FALSE(order->Process(mHenchman));
    ASSERT_EQ(order->GetDrainState(), 2);
    EXPECT_EQ(order->GetVictims().size(), 3u);
    for (TEntAgent* member : group->GetMembers()) EXPECT_FALSE(member->IsBehaviourEnabled());

    // Saved in the middle of the drain, the counters and the victims come back.
    for (int i = 0; i < 2; ++i) order->Process(mHenchman);
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("DrainState=2\nNumberOfTimes=2\n"), std::string::npos);
    auto* loaded = LoadOrder<TWillPowerDrainAbility>(57, sink.Text());
    EXPECT_EQ(loaded->GetNumberOfTimes(), 2);
    EXPECT_EQ(loaded->GetVictims().size(), 3u);
    // This second order is ended by its own Cancel before the first one goes on; the LeaveOrder at
    // the end is for the first.
    loaded->Cancel();

    EXPECT_GT(RunToEnd(order), 0);
    EXPECT_FLOAT_EQ(order->GetRewardEP(), GetAbilityReward(18));
    // Scale 1 started at 100, so each member must have lost exactly one kLoyaltyDrain, however
    // many times the order counted.
    for (TEntAgent* member : group->GetMembers())
        EXPECT_FLOAT_EQ(member->GetScale(1), 100.0f - TWillPowerDrainAbility::kLoyaltyDrain);
    mHenchman->LeaveOrder();
    for (TEntAgent* member : group->GetMembers()) EXPECT_TRUE(member->IsBehaviourEnabled());
}

TEST_F(HenchmanTargetedAbilityTest, MindControlRollsAgainstSmartsAndLastsFortyFiveSeconds) {
    enttest::TGameTimeStepper clock;
    clock.Step(0.1);
    struct TCase {
        uint32_t description;
        // 2 while the agent is controlled, 3 once the roll has failed or the time is up. Both
        // cases leave through state 3.
        int32_t stateAfterRoll;
    } cases[] = {{kDull, 2}, {agenttest::kAgent, 3}};
    for (const TCase& c : cases) {
        TEntAgentGroup* group = MakeGroup(3, c.description);
        TEntAgent* target = group->GetMembers().front();
        // Three characters selected, the henchman first.
        SelectOnly(mHenchman);
        // Member 0, the target, stays out of the selection, so finding it selected later proves
        // that the order did it. Success replaces the whole selection with the target; failure
        // leaves all three selected.
        for (size_t i = 1; i < 3; ++i) GetSelectionManager()->Select(group->GetMembers()[i], false);
        auto* order = Start<TMindControlAbility>(target);
        order->Process(mHenchman);
        order->Process(mHenchman);
        EXPECT_EQ(order->GetControlState(), c.stateAfterRoll) << c.description;
        bool controlled = c.stateAfterRoll == 2;
        EXPECT_EQ((target->GetAgentFlags() & kAgentPlayerControlled) != 0, controlled);
        EXPECT_EQ(GetFirstSelectedEntity(), controlled ? static_cast<TEntity*>(target) : mHenchman);
        for (size_t i = 1; i < 3; ++i)
            EXPECT_NE(GetSelectionManager()->IsSelected(group->GetMembers()[i]), controlled) << "only the target";
        EXPECT_NE(GetSelectionManager()->IsSelected(mHenchman), controlled);
        if (controlled) {
            // The two steps lie on either side of the 45 s limit: 44 s is still inside it, and 1.5
            // s more makes 45.5 s.
            clock.Step(44.0);
            order->Process(mHenchman);
            EXPECT_EQ(order->GetControlState(), 2) << "still controlled after 44 s";
            clock.Step(1.5);
            order->Process(mHenchman);
            EXPECT_EQ(order->GetControlState(), 3);
            EXPECT_FLOAT_EQ(order->GetRewardEP(), GetAbilityReward(17));
        }
        EXPECT_EQ(RunToEnd(order), 2) << "the exit animation, then the end";
        mHenchman->LeaveOrder();
        EXPECT_TRUE(target->IsBehaviourEnabled());
        EXPECT_EQ(target->GetAgentFlags() & kAgentPlayerControlled, 0u);
    }
}

TEST_F(HenchmanTargetedAbilityTest, CancellingMindControlGivesTheAgentBackAtOnce) {
    TEntAgentGroup* group = MakeGroup(1, kDull);
    TEntAgent* target = group->GetMembers().front();
    auto* order = Start<TMindControlAbility>(target);
    order->Process(mHenchman);
    order->Process(mHenchman);
    // Checked before leaving, since otherwise the checks below would also pass for an agent that
    // was never taken.
    ASSERT_FALSE(target->IsBehaviourEnabled());
    mHenchman->LeaveOrder();
    EXPECT_TRUE(target->IsBehaviourEnabled());
    EXPECT_EQ(target->GetAgentFlags() & kAgentPlayerControlled, 0u);
}

TEST_F(HenchmanTargetedAbilityTest, SmoothOperatorHoldsItsTargetAndHalvesTheLeadersSmartsInTheRoll) {
    TEntAgentGroup* group = MakeGroup(2);
    TEntAgent* target = group->GetMembers()[1];
    group->SetCollectedHeat(100.0f);
    auto* order = Start<TSmoothOperatorAbility>(target);
    EXPECT_FALSE(target->IsBehaviourEnabled()) << "the target stands still from the pick";
    // Stops in state 3, just before the roll. The target's queued actions are cleared along with
    // the henchman's, as nothing here plays them.
    for (int n = 0; n < 20 && order->GetSmoothState() < 3; ++n) {
        mHenchman->ClearActions(0);
        target->ClearActions(0);
        order->Process(mHenchman);
    }
    ASSERT_EQ(order->GetSmoothState(), 3);
    // Must be read right before the Process that rolls, as any draw in between would shift the
    // result. The leader's Smarts of 100 counts as 50, so a draw of 50 works and 49 fails.
    bool works = 50 <= NextPercent();
    EXPECT_TRUE(order->Process(mHenchman));
    EXPECT_FLOAT_EQ(group->GetCollectedHeat(), works ? 60.0f : 100.0f);
    EXPECT_FLOAT_EQ(order->GetRewardEP(), works ? GetAbilityReward(16) : 0.0f);
    mHenchman->LeaveOrder();
    EXPECT_TRUE(target->IsBehaviourEnabled());
}

TEST_F(HenchmanTargetedAbilityTest, VoodooMindFogMakesTheTargetLeadAndRollsAgainstItsSmarts) {
    TEntAgentGroup* group = MakeGroup(2);
    TEntAgent* target = group->GetMembers()[1];
    // Only the target's Smarts drops to 0; the first member keeps 100, so a roll against that one
    // could fail.
    target->SetScale(2, 0.0f);
    group->SetCollectedHeat(70.0f);
    group->SetMissionTime(300.0f);
    auto* order = Start<TVoodooMindFogAbility>(target);
    EXPECT_FALSE(order->Process(mHenchman));
    EXPECT_EQ(group->PeekLeader(), target);
    EXPECT_FLOAT_EQ(group->GetCollectedHeat(), 0.0f) << "Smarts 0 is always fogged";
    EXPECT_FLOAT_EQ(group->GetMissionTime(), 180.0f);
    EXPECT_FALSE(target->IsBehaviourEnabled());
    EXPECT_TRUE(target->HasActions()) << "the walk, the wait and the queued enable";
    EXPECT_TRUE(order->Process(mHenchman)) << "the timer of 0 s has run out";
    EXPECT_FLOAT_EQ(order->GetRewardEP(), GetAbilityReward(14));
    mHenchman->LeaveOrder();
}

TEST_F(HenchmanTargetedAbilityTest, PsychicTerrorFailsWhenHalfTheLeadersSmartsBeatsTheRoll) {
    // Half of 200 beats every roll; half of 0 none.
    for (float leaderSmarts : {200.0f, 0.0f}) {
        TEntAgentGroup* group = MakeGroup(2);
        // Draws run from 0 to 99, so 100 beats them all and 0 beats none. The target keeps its
        // 100, half of which would leave the result to chance, so the outcome is certain only if
        // the leader's value is used.
        group->GetMembers()[0]->SetScale(2, leaderSmarts);
        TEntAgent* target = group->GetMembers()[1];
        auto* order = Start<TPsychicTerrorAbility>(target);
        EXPECT_FALSE(order->Process(mHenchman));
        bool fails = leaderSmarts > 0.0f;
        EXPECT_EQ(order->Process(mHenchman), fails);
        if (!fails) {
            EXPECT_EQ(order->GetTerrorState(), 2);
            for (TEntAgent* member : group->GetMembers()) {
                EXPECT_FALSE(member->IsBehaviourEnabled());
                EXPECT_TRUE(member->HasActions()) << "the wait, the scared animation and the queued enable";
            }
            // The third call starts the panic, makes the target leader and pays the reward.
            order->Process(mHenchman);
            EXPECT_EQ(group->PeekLeader(), target);
            EXPECT_TRUE(target->IsOverrideForced());
            EXPECT_TRUE(group->GetMembers()[0]->IsOverrideForced()) << "the whole group panics";
            EXPECT_FLOAT_EQ(order->GetRewardEP(), GetAbilityReward(15));
        }
        mHenchman->LeaveOrder();
        for (TEntAgent* member : group->GetMembers()) EXPECT_FALSE(member->IsOverrideForced());
    }
}

TEST_F(HenchmanTargetedAbilityTest, VoodooPuppetryWorksADollThatGoesAtTheEnd) {
    enttest::TGameTimeStepper clock;
    clock.Step(0.1);
    AddDescription(TVoodooPuppetryAbility::kDollDescription, "Item", "---\nHealth=10\n---\nItemType=Remote\n");
    TEntAgentGroup* group = MakeGroup(2);
    TEntAgent* target = group->GetMembers()[1];
    auto* order = Start<TVoodooPuppetryAbility>(target);
    for (int n = 0; n < 3; ++n) order->Process(mHenchman);
    TEntItem* doll = order->GetDoll();
    ASSERT_NE(doll, nullptr);
    // Holds a reference so the doll can still be examined after the order has destroyed it; the
    // Release at the end gives it back.
    doll->AddRef();
    EXPECT_EQ(doll->GetPlayer(), mPlayer);
    EXPECT_TRUE(doll->IsCarried());

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("VoodooState=3\nDoll=" + std::to_string(doll->GetEntityID()) + "\n"), std::string::npos);

    order->Process(mHenchman);
    EXPECT_EQ(order->GetVoodooState(), 4);
    EXPECT_TRUE(target->IsOverrideForced());
    EXPECT_FALSE(group->GetMembers()[0]->IsOverrideForced()) << "only the target";
    // Lets the control time run out, so that states 4, 5 and 6 take one call each and the third
    // ends the order.
    clock.Step(46.0);
    EXPECT_EQ(RunToEnd(order), 3) << "states 4, 5 and 6";
    EXPECT_FALSE(doll->IsActive());
    EXPECT_EQ(order->GetDoll(), nullptr);
    mHenchman->LeaveOrder();
    EXPECT_FALSE(target->IsOverrideForced());
    doll->Release();
}

TEST_F(HenchmanTargetedAbilityTest, CancellingVoodooPuppetryDestroysTheDoll) {
    AddDescription(TVoodooPuppetryAbility::kDollDescription, "Item", "---\nHealth=10\n---\nItemType=Remote\n");
    TEntAgent* target = MakeGroup(1)->GetMembers().front();
    auto* order = Start<TVoodooPuppetryAbility>(target);
    for (int n = 0; n < 3; ++n) order->Process(mHenchman);
    TEntItem* doll = order->GetDoll();
    ASSERT_NE(doll, nullptr);
    doll->AddRef();
    // Leaves with the doll made but the target not yet controlled.
    mHenchman->LeaveOrder();
    EXPECT_FALSE(doll->IsActive());
    doll->Release();
}

TEST_F(HenchmanTargetedAbilityTest, EachAbilityIsCreatedByItsOrderTypeAndAbilityIndex) {
    struct TCase {
        // The order type, a different number from the ability index used for rewards: type 57 is
        // paid as ability 18, type 52 as 14.
        int32_t type;
        const char* name;
    } cases[] = {{52, "VoodooMindFog"},  {53, "VoodooPuppetry"}, {54, "PsychicTerror"},
                 {55, "SmoothOperator"}, {56, "MindControl"},    {57, "WillPowerDrain"}};
    for (const TCase& c : cases) {
        TMinionOrder* order = CreateMinionOrder(c.type);
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->GetOrderType(), c.type);
        EXPECT_STREQ(order->GetName().GetData(), c.name);
        // No henchman was given this order, so it is ended directly instead of through LeaveOrder.
        order->Cancel();
    }
}

} // namespace
