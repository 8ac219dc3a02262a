// Terror Tactics (the protecting pose and its area) and Motherly Love (the
// recharge boost given to another henchman).
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/SpecialAbilities/SupportAbilities.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/AbilityTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "DravexGame/Game/RenderList.h"
#include "Middleware/TarnGraphics/Screen.h"

#include <algorithm>

#include <string>

namespace {

using selectiontest::SelectOnly;

using namespace abilitytest;
constexpr uint32_t kHenchmanDescription = 150;

// Gives each test a henchman of the player at (10, 10), whose abilities pay fixed rewards. Tests
// that need minions or a second henchman add them.
class SupportAbilityTest : public TAbilityFixture {
protected:
    void SetUp() override {
        TAbilityFixture::SetUp();
        AddDescription(kHenchmanDescription, "Henchman",
                       "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\nImmortal=true\n"
                       "AdvancementSchemeType=Henchman\n");
        // The rewards are set here, after the base set-up, so that the 30 and 20 points expected
        // below do not hang on game data.
        GetHenchmanAbility(TTerrorTacticsAbility::kAbility).mEvilPointReward = 30.0f;
        GetHenchmanAbility(TMotherlyLoveAbility::kAbility).mEvilPointReward = 20.0f;
        mHenchman = AddHenchman(TVector3(10.0f, 10.0f, 0.0f));
    }
    void TearDown() override {
        selectiontest::EndSelectionManager();
        TAbilityFixture::TearDown();
    }
    TEntHenchman* AddHenchman(const TVector3& position) {
        return dynamic_cast<TEntHenchman*>(AddMinion(kHenchmanDescription, mPlayer, position));
    }
    TEntHenchman* mHenchman = nullptr;
};

TEST_F(SupportAbilityTest, TerrorTacticsProtectsMinionsWithinEightUnitsInTheGroundPlane) {
    // The height of 5 is what proves the ground-plane rule: the distance is 7.9 on the ground but
    // about 9.3 in space, which would be outside the 8 units.
    TEntMinion* near = AddMinion(kBasic, mPlayer, TVector3(17.9f, 10.0f, 5.0f));
    TEntMinion* far = AddMinion(kBasic, mPlayer, TVector3(18.1f, 10.0f, 0.0f));
    auto* order = new TTerrorTacticsAbility;
    Manager().AssignMinion(mHenchman, order);
    ASSERT_NE(order->GetAreaEffect(), nullptr);
    EXPECT_FLOAT_EQ(order->GetRewardEP(), 30.0f);
    // The grid buckets are brought up to date by hand before the area runs, here and after the
    // move below, so that it works with the present positions.
    for (TEntMinion* minion : {static_cast<TEntMinion*>(mHenchman), near, far}) minion->UpdateGridBuckets();
    order->GetAreaEffect()->Process();
    EXPECT_TRUE(near->GetTerrorTacticsProtection()) << "7.9 units away, whatever the height";
    EXPECT_FALSE(far->GetTerrorTacticsProtection());
    EXPECT_TRUE(mHenchman->GetTerrorTacticsProtection()) << "the henchman covers itself";
    EXPECT_FALSE(order->GetAreaEffect()->IsDiscShown()) << "no disc while not selected";

    SelectOnly(mHenchman);
    order->GetAreaEffect()->Process();
    EXPECT_TRUE(order->GetAreaEffect()->IsDiscShown());
    EXPECT_FLOAT_EQ(order->GetAreaEffect()->GetDisc().GetOrigin().z, 0.1f);

    near->SetPosition(TVector3(30.0f, 30.0f, 0.0f));
    near->UpdateGridBuckets();
    order->GetAreaEffect()->Process();
    EXPECT_FALSE(near->GetTerrorTacticsProtection()) << "out of range, out of cover the next frame";
    // The protection is not left to run out: ending the order takes it away without another
    // Process of the area.
    mHenchman->LeaveOrder();
    EXPECT_FALSE(mHenchman->GetTerrorTacticsProtection()) << "the ended area gives up its cover";
}

// The disc goes into the level's scene while the henchman is among the
// selected, is drawn with the scene, and leaves it the frame it is not, and
// at once when the ability ends.
TEST_F(SupportAbilityTest, TerrorTacticsDrawsItsDiscWhileTheHenchmanIsSelectedAndTakesItAwayAtTheEnd) {
    TEntMinion* other = AddMinion(kBasic, mPlayer, TVector3(12.0f, 10.0f, 0.0f));
    auto* order = new TTerrorTacticsAbility;
    Manager().AssignMinion(mHenchman, order);
    TTerrorTacticsAreaEffect* area = order->GetAreaEffect();
    const TTerrorTacticsDisc* disc = &area->GetDisc();
    const std::vector<T3DClump*>& scene = GetWorldGrid().GetSceneObjects().GetObjects();
    // Counts how often the disc is in the live list, so a result of 1 also shows that a later
    // frame has not added it again.
    auto inScene = [&] { return std::count(scene.begin(), scene.end(), static_cast<const T3DClump*>(disc)); };
    TScreen::Open3D(nullptr, 0, false);
    T3DWorld* levelScene = &GetWorldGrid().GetScene();
    AddRenderWorld(levelScene, 3.0f); // as the level's start of play puts it

    TSelectionManager& selection = selectiontest::UseSelectionManager();
    // The henchman is selected second on purpose: the disc must show wherever in the selection he
    // stands, not just when he is first or alone.
    selection.Select(other, false);
    selection.Select(mHenchman, false);
    area->Process(); // its frame
    EXPECT_EQ(inScene(), 1) << "the second of two selected";
    EXPECT_FLOAT_EQ(disc->GetWorldTranslation()[0], 10.0f) << "placed after it entered the world";
    EXPECT_FLOAT_EQ(disc->GetWorldTranslation()[2], 0.1f);
    int drawn = disc->GetDrawCount();
    // The draw count tells more than the list does: it goes up by one when the frame draws the
    // disc, and stays put in the frame after the henchman is deselected.
    ASSERT_TRUE(RenderFrame());
    EXPECT_EQ(disc->GetDrawCount(), drawn + 1) << "drawn with the level's scene";
    area->Process(); // its frame
    EXPECT_EQ(inScene(), 1) << "kept there, once";

    selection.Deselect(mHenchman);
    area->Process(); // its frame
    EXPECT_EQ(inScene(), 0) << "gone the frame it is deselected";
    RenderFrame();
    EXPECT_EQ(disc->GetDrawCount(), drawn + 1);

    selection.Select(mHenchman, false);
    area->Process(); // its frame
    ASSERT_EQ(inScene(), 1);
    // The length of the list is compared this time, because the disc is gone together with the
    // order and must not be used afterwards.
    size_t shown = scene.size();
    mHenchman->LeaveOrder(); // the order, its task and the disc go
    EXPECT_EQ(scene.size(), shown - 1) << "the ended ability takes it away at once";
    // The world is taken off the render list before the screen closes, undoing the set-up in
    // reverse order.
    RemoveRenderWorld(levelScene);
    TScreen::Close3D();
}

TEST_F(SupportAbilityTest, TerrorTacticsKeepsItsStanceAcrossASaveAndEndsOnDamageWithItsReward) {
    auto* order = new TTerrorTacticsAbility;
    Manager().AssignMinion(mHenchman, order);
    // The pose is taken by Process, not on assignment, so this call has to come before the save.
    EXPECT_FALSE(order->Process(mHenchman));
    EXPECT_TRUE(order->IsInTerrorStance());

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("InTerrorStance\n"), std::string::npos);
    auto* loaded = LoadOrder<TTerrorTacticsAbility>(62, sink.Text());
    EXPECT_TRUE(loaded->IsInTerrorStance());
    EXPECT_NE(loaded->GetAreaEffect(), nullptr);
    // The loaded copy is ended here, so that what follows concerns the first order alone.
    loaded->Cancel();

    EXPECT_TRUE(order->MoveOwnerTo(TVector3(4.0f, 4.0f, 0.0f)));
    EXPECT_FALSE(order->IsInTerrorStance()) << "a move leaves the pose";

    float before = mHenchman->GetEvilPoints();
    // A single point of damage is enough to end the order, and the reward of 30 is paid although
    // the four minutes have not run out.
    mHenchman->TakeDamage(1.0f, 0, nullptr, false);
    EXPECT_EQ(mHenchman->GetOrder(), nullptr);
    EXPECT_FLOAT_EQ(mHenchman->GetEvilPoints(), before + 30.0f);
}

TEST_F(SupportAbilityTest, TerrorTacticsEndsAfterFourMinutes) {
    enttest::TGameTimeStepper clock;
    auto* order = new TTerrorTacticsAbility;
    Manager().AssignMinion(mHenchman, order);
    order->Process(mHenchman);
    // The limit is 240 seconds: at 239 the order goes on, and the next step brings it to 240.5,
    // just past the end.
    clock.Step(239.0);
    EXPECT_FALSE(order->Process(mHenchman));
    clock.Step(1.5);
    EXPECT_TRUE(order->Process(mHenchman));
    mHenchman->LeaveOrder();
}

TEST_F(SupportAbilityTest, MotherlyLoveBoostsAnotherHenchmanAfterTheScene) {
    TEntHenchman* other = AddHenchman(TVector3(12.0f, 10.0f, 0.0f));
    TEntMinion* minion = AddMinion(kBasic, mPlayer, TVector3(12.0f, 12.0f, 0.0f));
    auto* order = new TMotherlyLoveAbility;
    Manager().AssignMinion(mHenchman, order);
    EXPECT_FALSE(order->CanTargetCharacter(mHenchman)) << "not itself";
    EXPECT_FALSE(order->CanTargetCharacter(minion)) << "only henchmen";
    EXPECT_TRUE(order->CanTargetCharacter(other));
    order->SetTargetedShotTarget(other);

    // The first Process starts the scene: the target's own behaviour is switched off, and no
    // reward is due yet.
    EXPECT_FALSE(order->Process(mHenchman));
    EXPECT_EQ(order->GetState(), 1);
    EXPECT_FALSE(other->IsBehaviourEnabled());
    EXPECT_FLOAT_EQ(order->GetRewardEP(), 0.0f);

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("State=1\n"), std::string::npos);

    // Stands for the target's part of the scene having played. The order then moves to state 2 and
    // the reward is set, but the boost waits for one more Process.
    other->ClearActions(0);
    EXPECT_FALSE(order->Process(mHenchman));
    EXPECT_EQ(order->GetState(), 2);
    EXPECT_FLOAT_EQ(order->GetRewardEP(), 20.0f);
    // A duration below zero means that no boost is running.
    EXPECT_LT(other->GetRechargeBoostDuration(), 0.0f) << "no boost before the henchman's scene has played";
    EXPECT_TRUE(order->Process(mHenchman));
    EXPECT_FLOAT_EQ(other->GetRechargeBoostDuration(), TMotherlyLoveAbility::kBoostSeconds);
    EXPECT_FLOAT_EQ(other->GetRechargeBoostFactor(), TMotherlyLoveAbility::kBoostFactor);

    // An extra reference keeps the order alive after the henchman leaves it, so that it can still
    // be asked. Release then destroys it, and with that the target's behaviour is switched on
    // again.
    order->AddRef();
    mHenchman->LeaveOrder();
    EXPECT_TRUE(order->IsAttackOver()) << "the timer runs after the cancel on a live order";
    order->Release();
    EXPECT_TRUE(other->IsBehaviourEnabled()) << "the destroyed order gives the target back";
}

} // namespace
