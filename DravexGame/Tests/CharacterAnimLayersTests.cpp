// The idle and locomotion layers: the cycle chosen by speed and move mode,
// its rate, the hand-over to the idle loop, wait variants and greetings.
#include "DravexGame/Tests/CharacterAnimTestSupport.h"

#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntityClasses.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"

namespace {

using namespace animtest;

// Checks what a character's idle and locomotion layers play as the clock advances. Most tests put
// a model text into the table, add a character that loads it, then call Drive, which moves the
// frozen clock, lets the model process its controls, sets the speed and updates the layers. What
// they chose is then read back from the Granny controls, the model's list of playing animations,
// or the layers' next variant and greeting times. Model texts must be in the table before the
// character is added.
class CharacterAnimLayersTest : public CharacterAnimFixture {
protected:
    TCharacterLocomotion& Locomotion(TEntCharacter* character) { return character->GetAnimation()->GetLocomotion(); }
    // One frame of the layers at the speed, without the character's own move.
    static void Drive(TEntCharacter* character, float speed, double seconds = 0.05) {
        // The order matters: the clock moves first, then the model drops controls that have ended
        // by the new time, and only then do the layers update. A layer therefore sees in the same
        // frame that its animation is over and can start the next one.
        Frame(seconds);
        ModelOf(character)->Process(GetAnimationTime());
        character->GetAnimation()->GetLocomotion().SetSpeed(speed);
        character->GetAnimation()->Update();
    }
    // Gives -1 when the named animation is not playing, so a wrong choice of cycle fails the
    // comparison of rates instead of dereferencing null.
    static float SpeedOf(TEntCharacter* character, const char* name) {
        TAnimationControl* control = ModelOf(character)->GetPlayingAnimation(ID(name));
        return control ? GrannyGetControlSpeed(control->mControl) : -1.0f;
    }
};

TEST_F(CharacterAnimLayersTest, TheCycleIsChosenByCostAgainstSpeedAndMoveMode) {
    TEntCharacter* character = Added();
    TCharacterLocomotion& locomotion = Locomotion(character);
    ASSERT_EQ(locomotion.GetTable().size(), 2u);
    // The cost is the squared distance from the reference speed; an entry of another move mode
    // adds 1 and multiplies by 100. For mode 0 at 1.6, walking costs 0.1 squared = 0.01 and
    // running (1.96 + 1) x 100 = 296. For mode 1 at 2.25 both cost (0.5625 + 1) x 100 = 156.25,
    // and the tie goes to running.
    const struct {
        int32_t mMoveMode;
        float mSpeed;
        const char* mExpected;
    } cases[] = {
        {0, 3.0f, "walking"},  // 2.25 against (0 + 1) x 100
        {2, 1.5f, "running"},  // the other way round
        {1, 2.25f, "running"}, // both in another mode and equally far: the later entry
        {0, 1.6f, "walking"},
    };
    for (const auto& c : cases) {
        locomotion.SetMoveMode(c.mMoveMode);
        const TCharacterLocomotion::TEntry* entry = locomotion.ChooseEntry(c.mSpeed);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->mAnimation->GetID(), ID(c.mExpected)) << c.mMoveMode << " at " << c.mSpeed;
    }
    // The cases above rest on running having mode 2: otherwise the second one would not favour it
    // over walking, whose reference speed is exactly 1.5.
    EXPECT_EQ(locomotion.GetTable()[1].mMoveMode, 2);
}

TEST_F(CharacterAnimLayersTest, TheRateFollowsTheSpeedWhichIsClampedAt10) {
    // Replaces the text that SetUp stored. The model source holds a reference to this map, so the
    // change counts as long as it comes before Added.
    mModels["walker.gr2"] = "Radius=1\nMesh=m\nAnimation=idle,2\nAnimation=walking,1,0,2 1\n"
                            "Animation=dancing,1,0,0 3\n";
    TEntCharacter* character = Added();
    Drive(character, 4.0f);
    EXPECT_FLOAT_EQ(SpeedOf(character, "walking"), 2.0f) << "\"2 1\": normal rate at 2, twice as fast at 4";
    TAnimationControl* cycle = Locomotion(character).GetControl();
    ASSERT_NE(cycle, nullptr);
    EXPECT_FLOAT_EQ(GrannyGetControlWeight(cycle->mControl), kLocomotionWeight);
    EXPECT_FALSE(character->GetAnimation()->GetIdle().IsEnabled());
    // 25 is cut to 10 before the rate is worked out, hence 10 / 2 = 5 below and not 12.5.
    Drive(character, 25.0f);
    EXPECT_FLOAT_EQ(Locomotion(character).GetSpeed(), 10.0f);
    EXPECT_FLOAT_EQ(SpeedOf(character, "walking"), 5.0f);

    // A cycle without a reference speed plays at its own rate.
    Locomotion(character).SetMoveMode(1);
    // The speed is the same 4 that picked walking above; the move mode alone brings in dancing.
    // Its reference speed is 0, so there is nothing to divide by and the rate stays 1.
    Drive(character, 4.0f);
    EXPECT_FLOAT_EQ(SpeedOf(character, "dancing"), 1.0f);
}

TEST_F(CharacterAnimLayersTest, StoppingFadesTheCycleOutAndTheIdleLoopReturns) {
    TEntCharacter* character = Added();
    TAnimationModel* model = ModelOf(character);
    Drive(character, 0.0f);
    TAnimationControl* idle = character->GetAnimation()->GetIdle().GetControl();
    ASSERT_NE(idle, nullptr) << "the idle loop runs from the first update";
    EXPECT_FLOAT_EQ(GrannyGetControlWeight(idle->mControl), kIdleWeight);

    // Starting to walk cross-fades: the cycle eases in over 0.6 s while the idle control eases
    // out, so both play for a while.
    Drive(character, 1.5f);
    TAnimationControl* walking = model->GetPlayingAnimation(ID("walking"));
    ASSERT_NE(walking, nullptr);
    EXPECT_FLOAT_EQ(GrannyGetControlEaseInEnd(walking->mControl) - GetAnimationTime(), 0.6f);
    EXPECT_TRUE(GrannyControlIsEasingOut(idle->mControl)) << "the idle fades out";

    // The layer lets go of its control in the frame the character stops, but the model keeps
    // playing it through the 0.5 s fade. That is why the walking pointer can still be read here
    // although GetControl is already null.
    Drive(character, 0.0f);
    EXPECT_FLOAT_EQ(GrannyGetControlEaseOutEnd(walking->mControl) - GetAnimationTime(), 0.5f);
    EXPECT_EQ(Locomotion(character).GetControl(), nullptr);
    TAnimationControl* back = character->GetAnimation()->GetIdle().GetControl();
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(GrannyGetControlWeight(back->mControl), kIdleWeight);
    // A step of 0.6 s passes the end of the 0.5 s fade, so the model's processing removes the
    // cycle.
    Drive(character, 0.0f, 0.6);
    EXPECT_FALSE(model->IsPlaying(ID("walking")));
}

TEST_F(CharacterAnimLayersTest, WaitVariantsPlayAfterARandomPause) {
    mModels["walker.gr2"] = std::string(kWalkerModel) + "Animation=wait1,3\nAnimation=wait2,3\n";
    TEntCharacter* character = Added();
    TCharacterIdleAnimation& idle = character->GetAnimation()->GetIdle();
    EXPECT_EQ(idle.GetWaitVariants().size(), 2u);
    // The pause is drawn when the layer is made, from 5 up to but not including 25 s, and is
    // measured here from the current frame.
    double pause = (idle.GetNextVariantTime() - GetGameTimer().GetFrameTime()).GetDoubleSeconds();
    EXPECT_GE(pause, 5.0);
    EXPECT_LT(pause, 25.0);
    // One long frame that ends just past the drawn time is enough to start a variant; the exact
    // pause need not be known beforehand.
    Drive(character, 0.0f, pause + 0.01);
    TAnimationModel* model = ModelOf(character);
    const TStoredAnimation* playing = model->GetStoredAnim(idle.GetControl());
    ASSERT_NE(playing, nullptr);
    EXPECT_TRUE(playing->GetName() == "wait1" || playing->GetName() == "wait2") << playing->GetName();
    EXPECT_FLOAT_EQ(GrannyGetControlWeight(idle.GetControl()->mControl), kIdleWeight);
    // Both variants last 3 s, so 3.1 s ends either one.
    Drive(character, 0.0f, 3.1);
    EXPECT_EQ(model->GetStoredAnim(idle.GetControl())->GetName(), "idle") << "the loop comes back after the wait";
}

// The model frees a wait variant that ends and may give its address to the
// next control it makes: the layer knows its own control by its number, and
// an animation started in the same update is not taken for its own.
TEST_F(CharacterAnimLayersTest, TheIdleLayerKnowsItsControlByItsNumberNotItsAddress) {
    mModels["walker.gr2"] = std::string(kWalkerModel) + "Animation=wait1,3\nAnimation=salute,3\n";
    TEntCharacter* character = Added();
    TCharacterIdleAnimation& idle = character->GetAnimation()->GetIdle();
    double pause = (idle.GetNextVariantTime() - GetGameTimer().GetFrameTime()).GetDoubleSeconds();
    Drive(character, 0.0f, pause + 0.01);
    TAnimationModel* model = ModelOf(character);
    ASSERT_NE(idle.GetControl(), nullptr);
    ASSERT_EQ(model->GetStoredAnim(idle.GetControl())->GetName(), "wait1");
    // Kept as a plain number because the control itself is freed below and its pointer must not be
    // used after that.
    const uint32_t wait = idle.GetControl()->mSerial;

    // The steps of Drive are taken by hand here, so that salute can start after the model has
    // freed the wait and before the layer updates. This is the moment when a new control could get
    // the old address.
    Frame(3.1);
    model->Process(GetAnimationTime());
    TAnimationControl* salute = model->PlayAnimation(GetAnimationTime(), ID("salute"), 0);
    ASSERT_NE(salute, nullptr);
    EXPECT_EQ(model->FindControl(wait), nullptr) << "the wait has ended";
    EXPECT_NE(salute->mSerial, wait);
    character->GetAnimation()->Update();
    ASSERT_NE(idle.GetControl(), nullptr);
    EXPECT_NE(idle.GetControl(), salute);
    EXPECT_EQ(model->GetStoredAnim(idle.GetControl())->GetName(), "idle") << "the loop comes back";
}

TEST_F(CharacterAnimLayersTest, PassingMinionsAreGreetedNoMoreOftenThanEvery8Seconds) {
    TGameSession* session = GetGameSession();
    // The session outlives a single test and TearDown leaves its players in place, so they are
    // made only if there are none yet.
    if (session->GetPlayers().empty()) {
        session->CreatePlayers();
        TPlayer* local = new TPlayer(1, true);
        session->AddPlayer(local);
        session->SetLocalPlayer(local);
    }
    mModels["walker.gr2"] = std::string(kWalkerModel) + "Animation=walking_greet_left,1\n"
                                                        "Animation=walking_greet_right,1\n";
    TEntityDescription* minionDescription = nullptr;
    ReadText("ObjType=Minion\n",
             [&](TAsciiInFilter& in) { minionDescription = ReadEntityDescription(in, "3200.desc"); });
    ASSERT_NE(minionDescription, nullptr);
    GetEntityDescriptions()->Insert(minionDescription);
    // Puts a minion of description 3200 into the game for the given player. Drive does not move
    // the walker, so a minion placed one unit to its side stays there.
    auto addMinion = [&](const TVector3& at, int32_t playerID) {
        TEntity* minion = CreateEntity(3200, at, TQuaternion(1, 0, 0, 0), NewEntityID());
        minion->AddToGame(session->FindPlayer(playerID));
        return minion;
    };
    TEntCharacter* walker = Added();
    addMinion(TVector3(-1.0f, 0.0f, 0.0f), 0); // to the left, but of player 0
    Drive(walker, 1.5f);
    EXPECT_FALSE(ModelOf(walker)->IsPlaying(ID("walking_greet_left"))) << "a minion of player 0 is never greeted";

    addMinion(TVector3(1.0f, 0.0f, 0.0f), 1); // to the right
    double waited = 0.0;
    // A greeting may have to wait for its time, so the walk goes on in steps of 0.1 s until one
    // plays. The limit of about 10 s keeps a missing greeting from looping forever; the check for
    // null then fails the test.
    while (!ModelOf(walker)->IsPlaying(ID("walking_greet_right")) && waited < 10.0) {
        Drive(walker, 1.5f, 0.1);
        waited += 0.1;
    }
    TAnimationControl* greeting = ModelOf(walker)->GetPlayingAnimation(ID("walking_greet_right"));
    ASSERT_NE(greeting, nullptr);
    EXPECT_FLOAT_EQ(GrannyGetControlWeight(greeting->mControl), kGreetingWeight);
    EXPECT_EQ(greeting->mMask, GetTrackMask(walker, kAnimMaskUpperBody));
    // The loop stopped in the frame the greeting began, so this is the whole gap to the next one:
    // at least 8 s and less than 13.
    double sinceGreeting =
        (Locomotion(walker).GetNextGreetingTime() - GetGameTimer().GetFrameTime()).GetDoubleSeconds();
    EXPECT_GE(sinceGreeting, 8.0);
    EXPECT_LT(sinceGreeting, 13.0);
}

// Which wait variant plays and when, and when a walker may greet next, are
// only shown: they leave the game's generator alone, so a character standing
// a frame longer after a load (its route planned afresh) draws no number the
// saved game does not.
TEST_F(CharacterAnimLayersTest, WhatTheLayersShowLeavesTheGamesGeneratorAlone) {
    mModels["walker.gr2"] = std::string(kWalkerModel) +
                            "Animation=wait1,3\nAnimation=wait2,3\nAnimation=walking_greet_left,1\n"
                            "Animation=walking_greet_right,1\n";
    TEntCharacter* character = Added();
    TCharacterIdleAnimation& idle = character->GetAnimation()->GetIdle();
    // Draws from copies of both generators, so the check itself does not advance the game's. Equal
    // next numbers mean that nothing was drawn in between.
    auto untouched = [](const TMTRand& before) {
        TMTRand after = GetGameRandom(), expected = before;
        return after.iRand32() == expected.iRand32();
    };
    const TMTRand standing = GetGameRandom();
    int variants = 0;
    // 300 frames of 0.2 s make 60 s. The first pause is under 25 s, so at least one variant falls
    // within the run.
    for (int frame = 0; frame < 300; ++frame) {
        Drive(character, 0.0f, 0.2);
        if (const TAnimationControl* control = idle.GetControl())
            variants += ModelOf(character)->GetStoredAnim(control)->GetName() != "idle";
    }
    EXPECT_GT(variants, 0) << "wait variants played";
    EXPECT_TRUE(untouched(standing)) << "standing";
    Drive(character, 1.5f); // the walk's cycle is picked as it starts
    const TTime firstGreeting = Locomotion(character).GetNextGreetingTime();
    // A fresh snapshot taken after the first walking frame, so that only the 60 s of walking that
    // follow are compared.
    const TMTRand walking = GetGameRandom();
    for (int frame = 0; frame < 300; ++frame) Drive(character, 1.5f, 0.2);
    EXPECT_NE(Locomotion(character).GetNextGreetingTime(), firstGreeting) << "greeting times were drawn";
    EXPECT_TRUE(untouched(walking)) << "walking";
}

// A loaded character's layers are new; the saved one's restarted (as the
// continuation check restarts them) draw the same next variant time.
TEST_F(CharacterAnimLayersTest, ANewLayerAndARestartedOneOfTheSameCharacterAgree) {
    mModels["walker.gr2"] = std::string(kWalkerModel) + "Animation=wait1,3\n";
    TEntCharacter* saved = Added();
    // Lets the saved character's layer run for 60 s, past its first variant, so that its next time
    // is no longer the one it began with.
    for (int frame = 0; frame < 300; ++frame) Drive(saved, 0.0f, 0.2);
    const uint32_t id = saved->GetEntityID();
    saved->GetAnimation()->GetIdle().RestartVariantTime();
    const TTime restarted = saved->GetAnimation()->GetIdle().GetNextVariantTime();
    // Destroys the saved character, which is why its id and the restarted time were copied out
    // first. The clock is not stepped from here on, so both times count from the same frame.
    DestroyAllEntities();
    auto* loaded = new TEntCharacter(TVector3(0.0f, 0.0f, 0.0f), FindEntityDescription(kCharacterDescription), id);
    loaded->AddToGame(nullptr);
    EXPECT_EQ(loaded->GetAnimation()->GetIdle().GetNextVariantTime(), restarted);
}

} // namespace
