// The character's animation set and animator: lookups through the override
// bank, the random variants, and plays that reach the held items.
#include "DravexGame/Tests/CharacterAnimTestSupport.h"

#include "DravexGame/World/MoveRoute.h"
#include "Middleware/TarnGraphics/AnimationSet.h"

namespace {

using namespace animtest;

// Checks how a character finds and plays animations through its animator. A lookup by id tries the
// override bank and then the model, while numbered attack and queue variants come from the bank
// alone once one is set. The tests build banks on the stack, so each must be taken off the
// animator before its test ends. The later tests follow a play to the model's controls, where
// fades and stops take effect.
class CharacterAnimatorTest : public CharacterAnimFixture {};

TEST_F(CharacterAnimatorTest, ACharacterWithAModelGetsItsAnimationSet) {
    TEntCharacter* character = Added();
    ASSERT_NE(character->GetAnimation(), nullptr);
    TAnimationModel* model = ModelOf(character);
    EXPECT_FLOAT_EQ(GrannyGetLocalPoseFillThreshold(model->GetModelInstance()), 0.01f);
    EXPECT_NE(character->FindAnimation(ID("walking")), nullptr);
    EXPECT_EQ(character->FindAnimation(ID("attack1")), nullptr);

    // A model text without an Animation line, under its own description number so that the
    // fixture's walker stays as it is.
    mModels["plain.gr2"] = "Radius=1\nMesh=m\n";
    AddCharacterDescription("Filename=plain.gr2\n", 3002);
    TEntCharacter* plain = new TEntCharacter(TVector3(0, 0, 0), FindEntityDescription(3002), NewEntityID());
    plain->AddToGame(nullptr);
    EXPECT_EQ(plain->GetAnimation(), nullptr) << "a model that does not animate gets no animation set";
}

TEST_F(CharacterAnimatorTest, TheOverrideBankIsSearchedFirstAndAloneForVariants) {
    // Variants are counted upward from 1: attack1 and attack2 are found, attack3 is absent, and
    // attack4 is therefore never reached.
    mModels["walker.gr2"] = std::string(kWalkerModel) +
                            "Animation=attack1,1\nAnimation=attack2,1\nAnimation=attack4,1\n"
                            "Animation=queue1,1.08\nAnimation=queue2,1.2\n";
    TEntCharacter* character = Added();
    TCharacterAnimator& animator = character->GetAnimation()->GetAnimator();
    EXPECT_EQ(animator.GetAttackVariantCount(), 2) << "numbering stops at the first gap";
    EXPECT_EQ(animator.GetQueueVariantCount(), 2);

    TAnimationSet bank;
    TStoredAnimation* attack = bank.AddAnimation("attack1", 0.5f);
    TStoredAnimation* walking = bank.AddAnimation("walking", 1.0f, 0, "2 1");
    animator.SetOverrideBank(&bank);
    EXPECT_EQ(animator.GetAttackVariantCount(), 1);
    EXPECT_EQ(animator.GetQueueVariantCount(), 0) << "only the override bank is searched for variants";
    // The bank holds a single attack, so the random choice has only one possible result.
    EXPECT_EQ(animator.RandomAttackAnimation(), attack);
    EXPECT_EQ(animator.FindAnimation(ID("walking")), walking);
    EXPECT_NE(animator.FindAnimation(ID("running")), nullptr) << "other lookups fall back to the model";
    // Setting the bank also renews the locomotion table: its walking entry now has the bank's
    // reference speed 2 instead of the model's 1.5.
    EXPECT_FLOAT_EQ(character->GetAnimation()->GetLocomotion().GetTable()[0].mReferenceSpeed, 2.0f);

    // The character lives until TearDown, after the local bank is gone, so the animator must not
    // keep a pointer to it. The count of 2 shows that the model's variants are back.
    animator.SetOverrideBank(nullptr);
    EXPECT_EQ(animator.GetAttackVariantCount(), 2);
}

TEST_F(CharacterAnimatorTest, QueueVariantsAreChosenByLength) {
    mModels["walker.gr2"] = std::string(kWalkerModel) + "Animation=queue1,1.08\n";
    TEntCharacter* character = Added();
    TCharacterAnimator& animator = character->GetAnimation()->GetAnimator();
    EXPECT_EQ(animator.RandomQueueAnimation(1.0f), character->FindAnimation(ID("queue1")))
        << "1.08 s is within 0.1 s of 1.0 s";
    TAnimationSet bank;
    bank.AddAnimation("queue1", 1.2f);
    // With the bank set, the model's queue1 of 1.08 s no longer counts, though it would fit a wait
    // of 1.0 s.
    animator.SetOverrideBank(&bank);
    EXPECT_EQ(animator.RandomQueueAnimation(1.0f), nullptr) << "1.2 s is too long";
    // 1.2 s is 0.1 s longer than asked, right at the limit, and is still taken.
    EXPECT_EQ(animator.RandomQueueAnimation(1.1f), bank.FindAnimation(ID("queue1")));
    animator.SetOverrideBank(nullptr);
}

TEST_F(CharacterAnimatorTest, AWaitOnAPathPlaysAFittingIdleVariantUntilItEnds) {
    mModels["walker.gr2"] = std::string(kWalkerModel) + "Animation=queue1,1.08\n";
    GetWorldGrid().CreateGrid(4, 4);
    TEntCharacter* character = Added(TVector3(2.0f, 2.0f, 0.0f));
    TAnimationModel* model = ModelOf(character);
    // The result is the id of the variant started, or 0 if none was. The only variant, 1.08 s
    // long, is 0.58 s too long here.
    EXPECT_EQ(character->PlayRandomVariant(0.5f), 0u) << "nothing fits half a second";
    {
        // The step lives only in this block: leaving it destroys the step, and that stops the
        // variant before its 1.08 s are over.
        TWaitStep wait(*character, 1.0f, false, character->GetPosition());
        EXPECT_EQ(wait.Update(*character), RouteRunning);
        EXPECT_TRUE(model->IsPlaying(ID("queue1"))) << "a 1.08 s variant fits a 1.0 s wait";
    }
    EXPECT_FALSE(model->IsPlaying(ID("queue1"))) << "the end of the wait stops it";

    // The same 1.0 s request is made in a combat phase and again when idle, so the phase alone
    // decides between 0 and queue1.
    character->SetCombatPhase(kPhaseAttackRanged);
    EXPECT_EQ(character->PlayRandomVariant(1.0f), 0u) << "not in combat";
    character->SetCombatPhase(kPhaseIdle);
    EXPECT_EQ(character->PlayRandomVariant(1.0f), ID("queue1"));
}

TEST_F(CharacterAnimatorTest, PlayStopFadeSpeedAndWeightWorkOnThePlayingControl) {
    TEntCharacter* character = Added();
    TCharacterAnimator& animator = character->GetAnimation()->GetAnimator();
    TAnimationModel* model = ModelOf(character);
    TAnimationControl* control = animator.PlayAnimationVariant(ID("running"), AnimationLoop);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(animator.PlayAnimationVariant(ID("missing"), 0), nullptr);
    animator.SetSpeed(ID("running"), 2.5f);
    animator.SetWeight(ID("running"), 0.3f);
    EXPECT_FLOAT_EQ(GrannyGetControlSpeed(control->mControl), 2.5f);
    EXPECT_FLOAT_EQ(GrannyGetControlWeight(control->mControl), 0.3f);

    animator.FadeOut(ID("running"), 0.5f);
    // 0.25 s is half of the 0.5 s fade; the next 0.3 s bring the total to 0.55 s. The model frees
    // the control while processing, so each clock step needs a Process call before the check.
    Frame(0.25);
    model->Process(GetAnimationTime());
    EXPECT_TRUE(model->IsPlaying(ID("running"))) << "still fading";
    Frame(0.3);
    model->Process(GetAnimationTime());
    EXPECT_FALSE(model->IsPlaying(ID("running"))) << "a faded-out control is freed";

    control = animator.PlayAnimationVariant(ID("walking"), 0);
    // Unlike a fade, a stop takes effect at once: the clock is not moved and the model not
    // processed before the check.
    animator.StopAnimation(control);
    EXPECT_FALSE(model->IsPlaying(ID("walking")));
    animator.StopAnimation(control); // no longer playing: nothing happens
}

} // namespace
