// Gather Retinue: the recruiting window, the followers' walk back to the
// henchman and the saved remaining time.
#include "DravexGame/AI/Minion/SpecialAbilities/GatherRetinueAbility.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/AbilityTestSupport.h"

#include <string>

namespace {

using namespace abilitytest;

// Drives the order by hand: minions join through the manager, Process is called for one minion at
// a time, and a stepped clock carries the game through the recruiting second and the 90 s of
// following. The 90 s count from the order's creation, so each test makes its stepper before the
// order. Saved text goes back through LoadOrder to compare end times. The last test runs whole
// frames instead, so that the manager and the entities act on each other.
class GatherRetinueAbilityTest : public TAbilityFixture {};

TEST_F(GatherRetinueAbilityTest, RecruitsOnlyInTheFirstSecondAndPaysForAFollower) {
    enttest::TGameTimeStepper clock;
    // A reward of 7 makes the payment visible: 0 with the henchman alone, 7 once a follower has
    // joined.
    GetHenchmanAbility(TGatherRetinueAbility::kAbility).mEvilPointReward = 7.0f;
    TEntMinion* owner = AddMinion(kBasic, mPlayer, TVector3(10.0f, 10.0f, 0.0f));
    TEntMinion* follower = AddMinion(kBasic, mPlayer, TVector3(20.0f, 10.0f, 0.0f));
    auto* order = new TGatherRetinueAbility;
    EXPECT_EQ(order->GetRequiredMinions(), 11) << "RetinueSize 10 and the henchman";
    Manager().AssignMinion(owner, order);
    EXPECT_FLOAT_EQ(order->GetRewardEP(), 0.0f) << "no follower yet";
    Manager().AssignMinion(follower, order);
    EXPECT_FLOAT_EQ(order->GetRewardEP(), 7.0f);
    EXPECT_FLOAT_EQ(order->GetSuitability(follower), -1.0f) << "not a listed follower of this minion";

    // With his action list emptied first, the action found after Process can only have come from
    // it.
    follower->ClearActions(0);
    EXPECT_FALSE(order->Process(follower));
    EXPECT_TRUE(follower->HasActions()) << "too far away: walks back towards the owner";

    // This passes the recruiting second, so no more minions are asked for although one follower of
    // ten came. 90 - 1.5 leaves 88.5 s, saved as 88500.
    clock.Step(1.5);
    EXPECT_EQ(order->GetRequiredMinions(), 0);
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("TimeToFinishOrder=88500\n"), std::string::npos) << sink.Text();
    auto* loaded = LoadOrder<TGatherRetinueAbility>(40, sink.Text());
    EXPECT_EQ(loaded->GetTimeToFinishOrder(), order->GetTimeToFinishOrder());
    loaded->Cancel();

    // No manager tick runs here, so the test itself takes each minion off the order once Process
    // returns true.
    EXPECT_TRUE(order->Process(owner)) << "the henchman leaves at once";
    owner->LeaveOrder();
    // 1.5 + 89 = 90.5 s, just past the end, so the follower is let go too.
    clock.Step(89.0);
    EXPECT_TRUE(order->Process(follower));
    follower->LeaveOrder();
}

// The end of the following, 89.966667 s on after a frame of 33333
// microseconds, keeps its microseconds over a load as a later run (its
// timer from 0) reads it; the whole milliseconds alone (an older record)
// end it 667 microseconds sooner.
TEST_F(GatherRetinueAbilityTest, TheEndOfTheFollowingKeepsItsMicrosecondsOverALoad) {
    enttest::TGameTimeStepper clock;
    auto* order = new TGatherRetinueAbility;
    clock.Step(0.033333);
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    const std::string saved = sink.Text();
    order->Cancel();
    ASSERT_NE(saved.find("TimeToFinishOrder=89966\n"), std::string::npos) << saved;
    const size_t exact = saved.find("FollowEnd=-89.966667\n");
    ASSERT_NE(exact, std::string::npos) << saved;
    // Cuts out the whole FollowEnd line with its newline, so the two records differ in nothing
    // else.
    const std::string older = saved.substr(0, exact) + saved.substr(saved.find('\n', exact) + 1);
    const struct {
        const std::string& mText;
        int64_t mLeft;
    } cases[] = {{saved, 89966667}, {older, 89966000}};
    for (const auto& c : cases) {
        // Each case starts from time 0 again, otherwise the second load would be measured from a
        // different frame time than the first.
        GetGameTimer().SetTime(TTime::Zero);
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
        auto* loaded = LoadOrder<TGatherRetinueAbility>(40, c.mText);
        EXPECT_EQ((loaded->GetTimeToFinishOrder() - GetGameTimer().GetFrameTime()).GetValue(), c.mLeft) << c.mText;
        loaded->Cancel();
    }
}

// The henchman dying while his retinue follows him leaves it nobody to
// follow: the followers go back to their work, and nobody is rewarded.
TEST_F(GatherRetinueAbilityTest, AHenchmanWhoDiesLeavesHisRetinueNobodyToFollow) {
    constexpr uint32_t kHenchman = 151;
    enttest::TGameTimeStepper clock;
    AddDescription(kHenchman, "Henchman",
                   "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n"
                   "AdvancementSchemeType=Henchman\nSpecialAbility=Grenade Jig\nPotentialFollower=" +
                       std::to_string(kBasic) + "\n");
    // The description has to be registered before this; a null cast would mean it did not make a
    // henchman.
    auto* henchman = dynamic_cast<TEntHenchman*>(AddMinion(kHenchman, mPlayer, TVector3(10.0f, 10.0f, 0.0f)));
    ASSERT_NE(henchman, nullptr);
    TEntMinion* follower = AddMinion(kBasic, mPlayer, TVector3(16.0f, 10.0f, 0.0f));
    ASSERT_TRUE(henchman->UseSpecialAbility(0));
    TMinionOrder* retinue = henchman->GetOrder();
    ASSERT_NE(retinue, nullptr);
    // The ID is kept by value because the order may be gone after the death; the checks at the end
    // compare IDs and leave the pointer alone.
    const int32_t retinueID = retinue->GetOrderID();
    Manager().AssignMinion(follower, retinue); // as the recruiting picks him
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            clock.Step(0.1);
            Manager().Process();
            ProcessEntities();
        }
    };
    // Eight frames of 0.1 s stay inside the recruiting second. The ten after the death bring the
    // total to 1.8 s, so the 90 s running out cannot be what ends the order.
    frames(8);
    ASSERT_EQ(follower->GetOrder(), retinue) << "following";

    const uint32_t henchmanID = henchman->GetEntityID();
    henchman->TakeDamage(1000.0f, kScaleHealth, nullptr, false);
    frames(10);
    TEntity* gone = FindEntity(henchmanID);
    EXPECT_TRUE(!gone || gone->IsDestroyed()) << "dead and gone, long before the 90 s";
    EXPECT_NE(follower->GetOrder() ? follower->GetOrder()->GetOrderID() : 0, retinueID) << "nobody to follow";
    EXPECT_EQ(Manager().FindOrder(retinueID), nullptr) << "the last follower ended it";
}

} // namespace
