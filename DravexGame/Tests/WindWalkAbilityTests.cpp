// Wind Walk: the picked tile, the fade out and in, and a cancel between.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/SpecialAbilities/WindWalkAbility.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Tests/AbilityTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

namespace {

using namespace abilitytest;

class WindWalkAbilityTest : public TAbilityFixture {
protected:
    void SetUp() override {
        TAbilityFixture::SetUp();
        // Set to a known value before any order is made, so that the first test can recognise it
        // as the order's reward.
        GetHenchmanAbility(TWindWalkAbility::kAbility).mEvilPointReward = 14.0f;
        mHenchman = AddMinion(kBasic, mPlayer, TVector3(4.0f, 4.0f, 0.0f));
    }
    TEntMinion* mHenchman = nullptr;
};

TEST_F(WindWalkAbilityTest, TheHenchmanReappearsOnThePickedTile) {
    auto* order = new TWindWalkAbility;
    Manager().AssignMinion(mHenchman, order);
    // The point tested next, (6.2, 5.8), falls on this tile although it is not its centre.
    GetWorldGrid().GetTile(3, 3)->mFlags |= TileFlagSolid;
    EXPECT_FALSE(order->CanTargetPosition(TVector3(6.2f, 5.8f, 0.0f))) << "a solid tile";
    EXPECT_FALSE(order->CanTargetPosition(TVector3(-40.0f, 4.0f, 0.0f))) << "off the grid";
    EXPECT_TRUE(order->CanTargetPosition(TVector3(20.0f, 20.0f, 0.0f)));
    // Process returns true only when the order is done. Without a target it changes nothing and
    // can be called again.
    EXPECT_FALSE(order->Process(mHenchman));
    EXPECT_EQ(order->GetWindWalkState(), 0) << "waits for the pick";

    order->SetTargetPos(TVector3(20.3f, 19.8f, 0.0f));
    // The first call with a target starts the fade out, and the henchman has not moved yet.
    EXPECT_FALSE(order->Process(mHenchman));
    ASSERT_NE(order->GetFadeEffect(), nullptr);
    // The second call makes the jump and lets go of the first fade.
    EXPECT_FALSE(order->Process(mHenchman));
    EXPECT_EQ(order->GetFadeEffect(), nullptr);
    // The pick was (20.3, 19.8), but the henchman is put on the centre of the tile under it, not
    // on the exact point.
    EXPECT_EQ(mHenchman->GetPosition(), GetWorldGrid().GetTile(10, 10)->mCentre);
    EXPECT_FLOAT_EQ(order->GetRewardEP(), 14.0f);
    EXPECT_TRUE(order->Process(mHenchman));
    mHenchman->LeaveOrder();
}

TEST_F(WindWalkAbilityTest, CancellingBetweenThePhasesEndsTheFadeOut) {
    auto* order = new TWindWalkAbility;
    Manager().AssignMinion(mHenchman, order);
    order->SetTargetPos(TVector3(20.0f, 20.0f, 0.0f));
    order->Process(mHenchman);
    TEntityFadeEffect* fade = order->GetFadeEffect();
    ASSERT_NE(fade, nullptr);
    // Leaving the order may drop the order's own reference, so the test holds one to be able to
    // ask the fade whether it has finished.
    fade->AddRef();
    mHenchman->LeaveOrder();
    EXPECT_TRUE(fade->IsFinished());
    // Still the place where SetUp put him: the jump belongs to the second Process call, which was
    // never made.
    EXPECT_EQ(mHenchman->GetPosition(), TVector3(4.0f, 4.0f, 0.0f)) << "no jump";
    fade->Release();
}

} // namespace
