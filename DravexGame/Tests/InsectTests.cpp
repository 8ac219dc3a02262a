/*
 * Exercises the insect swarm from choosing a victim to stinging, leaving, saving and loading,
 * together with the trap that releases it and the animator that queues its pictures. The swarm
 * tests register a description, place the swarm in the game and then either step frames until
 * something changes or call one method directly. Loops over frames carry an upper limit, so a
 * swarm that never reaches the awaited state fails an expectation instead of hanging the run. The
 * animator test needs no world and runs without the fixture.
 */
#include "DravexGame/Tests/TrapTestSupport.h"

#include "DravexGame/Entities/EntInsect.h"
#include "DravexGame/Entities/TrapBehaviourKinds.h"
#include "Middleware/TarnGraphics/SequenceAnimator.h"
#include "Middleware/TarnGraphics/TwoStageSprite.h"

using namespace traptest;

namespace {

// There is no MaxAttacks key here, so tests that need stings append their own. The Health attack
// scale is what gives the swarm its preferred tag of 1.
const char* const kSwarm = "PatrolRange=6\nVisionRange=8\nNormalSpeed=2\nAttackSpeed=4\nAttackDamage=5\n"
                           "AttackScale=Health\nDelayBetweenAttacks=1\nPatrolTime=20\n";

class InsectTest : public TTrapFixture {
protected:
    // The keys count only when description 17400 is not yet registered. A further call in the same
    // test makes another swarm from the first call's keys, whatever it passes.
    TEntInsect* Swarm(const std::string& keys, const TVector3& position = TVector3(8.0f, 8.0f, 0.0f)) {
        if (!FindEntityDescription(17400)) AddDescription(17400, "Insect", "ObjName=Bees\n---\n" + keys);
        return MakeInGame<TEntInsect>(17400, position);
    }
    static auto AcceptAll() {
        return [](TEntity*, TEntCharacter*) { return true; };
    }
};

} // namespace

TEST_F(InsectTest, TheNearestWinsTiesGoToTheFirstAndTheTagIsWorthTheRadius) {
    // The grid's search meets the bucket of x = 6 before that of x = 10.
    TEntCharacter* first = Walker(TVector3(6.0f, 8.0f, 0.0f));
    Walker(TVector3(10.0f, 8.0f, 0.0f));
    TEntity* centre = Walker(TVector3(8.0f, 8.0f, 0.0f));
    // The centre is a character itself at distance zero, so without this filter it would win every
    // search.
    auto notCentre = [centre](TEntity*, TEntCharacter* c) { return c != centre; };
    EXPECT_EQ(FindNearestCharacter(centre, 5.0f, 3, notCentre), first);
    TEntCharacter* tagged = Walker(TVector3(12.9f, 8.0f, 0.0f));
    tagged->SetTag(3);
    // 4.9 squared less 25 beats 2 squared.
    EXPECT_EQ(FindNearestCharacter(centre, 5.0f, 3, notCentre), tagged);
    // With a preferred tag of 1 the character tagged 3 gets no bonus: its 24.01 loses to the 4 of
    // the two nearer ones, and the first of those wins again.
    EXPECT_EQ(FindNearestCharacter(centre, 5.0f, 1, notCentre), first);
    EXPECT_EQ(FindNearestCharacter(centre, 5.0f, 3, [](TEntity*, TEntCharacter*) { return false; }), nullptr);
}

TEST_F(InsectTest, ASwarmWithoutStingsLeavesAtOnceAndSinksWhereItWasReleased) {
    TEntInsect* swarm = Swarm("PatrolTime=20\n", TVector3(8.0f, 8.0f, 0.5f));
    EXPECT_EQ(swarm->GetAttacksLeft(), 0);
    // The extra reference is taken before the frames run, because the swarm is still read after it
    // has become inactive. The Release at the end balances it.
    swarm->AddRef(); // the test's, to look at it after it went
    for (int i = 0; i < 120 && swarm->IsActive(); ++i) Frame({swarm});
    EXPECT_FALSE(swarm->IsActive()) << "it sank to the ground and went";
    EXPECT_FLOAT_EQ(swarm->GetPosition().x, 8.0f);
    EXPECT_LE(swarm->GetPosition().z, 0.0f);
    swarm->Release();
}

TEST_F(InsectTest, ASwarmRisesFindsItsVictimAndStingsIt) {
    TEntInsect* swarm = Swarm(std::string(kSwarm) + "MaxAttacks=2\n");
    TEntCharacter* victim = Walker(TVector3(10.0f, 8.0f, 0.0f));
    EXPECT_EQ(swarm->GetPreferredTag(), 1) << "a Health sting prefers characters tagged to kill";
    float health = victim->GetScale(0);
    // The loop stops at the first sting, so exactly one of the two must be used up afterwards; ten
    // frames short of nothing is promised beyond the 300-frame limit.
    for (int i = 0; i < 30 * 10 && swarm->GetAttacksLeft() == 2; ++i) Frame({swarm, victim});
    EXPECT_EQ(swarm->GetAttacksLeft(), 1);
    EXPECT_LT(victim->GetScale(0), health);
}

TEST_F(InsectTest, ASwarmThatWouldLeaveTheGridStaysPut) {
    TEntInsect* swarm = Swarm(kSwarm, TVector3(0.2f, 8.0f, 2.0f));
    // The move covers speed times the clock's last step, here 5 units. Towards x = -10 that would
    // end at 0.2 - 5 = -4.8, off the grid, so the whole move is refused and the position is not
    // clamped to the edge. The target at x = 2 is only 1.8 away, so the swarm stops on it without
    // overshooting.
    mClock.Step(1.0);
    EXPECT_FALSE(swarm->MoveTowards(TVector3(-10.0f, 8.0f, 2.0f), 5.0f));
    EXPECT_FLOAT_EQ(swarm->GetPosition().x, 0.2f);
    EXPECT_TRUE(swarm->MoveTowards(TVector3(2.0f, 8.0f, 2.0f), 5.0f));
    EXPECT_FLOAT_EQ(swarm->GetPosition().x, 2.0f);
}

TEST_F(InsectTest, TheRecordReadsBackAndModesOutOfRangeAreRefused) {
    TEntInsect* swarm = Swarm(std::string(kSwarm) + "MaxAttacks=3\n");
    std::string saved = SaveText(swarm);
    EXPECT_NE(saved.find("InsectMode=0\nSwarmState=0\nHome=8.000000, 8.000000, 0.000000\n"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("AttacksLeft=3\n---\n"), std::string::npos);
    TEntInsect* copy = Swarm(kSwarm);
    // The text is cut at InsectMode so that Load starts at the swarm's own keys, without whatever
    // was saved ahead of them.
    TTextSource source(saved.substr(saved.find("InsectMode")));
    copy->Load(source.Filter());
    EXPECT_EQ(copy->GetAttacksLeft(), 3);
    TEntInsect* bad = Swarm(kSwarm);
    // Mode 9 is refused on its own: the swarm keeps mode 0, while the state and the attacks left
    // from the same record are still taken over.
    TTextSource broken("InsectMode=9\nSwarmState=2\nAttacksLeft=1\n---\n");
    bad->Load(broken.Filter());
    EXPECT_EQ(bad->GetInsectMode(), 0u);
    EXPECT_EQ(bad->GetSwarmState(), 2u);
    EXPECT_EQ(bad->GetAttacksLeft(), 1);
}

TEST_F(InsectTest, TheReleaseTrapHoldsItsAttackWhileTheSwarmLivesAndStartsItLevel) {
    // This call is here to register description 17400, which the trap's ReleaseInsectID names. The
    // swarm checked below is the one the trap's behaviour holds.
    Swarm(kSwarm);
    TrapDescription(17401, "TrapType=ReleaseInsect\nReleaseInsectID=17400\n");
    auto* trap = MakeInGame<TEntTrap>(17401, TVector3(4.0f, 4.0f, 0.0f));
    trap->SetStatus(4);
    trap->SetStatus(0);
    trap->GetBehaviour()->Attack();
    auto* release = static_cast<TReleaseInsectBehaviour*>(trap->GetBehaviour());
    auto* swarm = dynamic_cast<TEntInsect*>(release->GetInsects());
    ASSERT_NE(swarm, nullptr);
    EXPECT_EQ(swarm->GetOriginTrap(), trap);
    // A w of exactly 1 in a unit quaternion means no rotation, which is the level start.
    EXPECT_EQ(swarm->GetOrientation().w, 1.0f);
    EXPECT_FALSE(release->IsPhaseTimerRunning());
    // Destroying the swarm starts the phase timer within the call itself, with no frame run in
    // between.
    swarm->Destroy();
    EXPECT_TRUE(release->IsPhaseTimerRunning());
}

TEST(SequenceAnimator, ShowsQueuedPicturesAtThirtyASecondAndReportsWhenAllAreShown) {
    TSequenceAnimator animator(nullptr, nullptr);
    EXPECT_TRUE(animator.AllFramesShown());
    // This queues sixteen pictures, counting down from 15 to 0.
    animator.AddFrames(15, 0);
    EXPECT_EQ(animator.GetCurrentFrame(), 15) << "the first picture shows at once";
    // After 14.5 picture times, 14 pictures have passed and 15 - 14 = 1 is showing. The half keeps
    // each check away from the moment of change, where rounding could decide. At 15.5 the last
    // picture shows, and at 16.5 all sixteen have had their time.
    animator.Advance(14.5f / 30.0f);
    EXPECT_EQ(animator.GetCurrentFrame(), 1);
    animator.Advance(1.0f / 30.0f);
    EXPECT_EQ(animator.GetCurrentFrame(), 0);
    EXPECT_FALSE(animator.AllFramesShown()) << "the last picture still has its time to show";
    animator.Advance(1.0f / 30.0f);
    EXPECT_TRUE(animator.AllFramesShown());
}

// A swarm that loses its target mid-attack holds its sprites still for that
// frame; otherwise the trailing sprites copy the picture the first shows
// (the whole texture when the picture set lacks it).
TEST_F(InsectTest, TheTrailingSpritesCopyThePictureAndHoldWhenTheTargetIsLost) {
    TEntInsect* swarm = Swarm(std::string(kSwarm) + "MaxAttacks=3\n", TVector3(8.0f, 8.0f, 2.0f));
    // Loading mode 5 puts the swarm in the middle of an attack with no character in the world, so
    // its target is missing on the very first frame.
    TTextSource attacking("InsectMode=5\nAttacksLeft=3\n---\n");
    swarm->Load(attacking.Filter());
    ASSERT_EQ(swarm->GetInsectMode(), 5u);
    swarm->GetAnimator()->Reset();
    // The position is read after the load and before the first frame, so any difference later
    // comes from the frames alone.
    TVector3 before = swarm->GetSprite(1)->GetPosition();
    Frame({swarm});
    EXPECT_EQ(swarm->GetInsectMode(), 1u) << "no one to sting: it waits";
    EXPECT_EQ(swarm->GetSprite(1)->GetPosition(), before) << "no sprite moves on that frame";
    Frame({swarm});
    EXPECT_NE(swarm->GetSprite(1)->GetPosition(), before);
    for (int i : {1, 2}) {
        const TRectangle& shown = swarm->GetSprite(i)->GetStageUVRect(0);
        // A width and height of 1 mean the whole texture, the fallback for a picture that the set
        // lacks.
        EXPECT_EQ(shown.XMax - shown.XMin, 1.0f) << i;
        EXPECT_EQ(shown.YMax - shown.YMin, 1.0f) << i;
    }
}
