/*
 * Drives pressure pads, beams and motion sensors through the trap fixture and checks how
 * characters notice, suspend or set them off. Most tests build a sensor from description text, put
 * a walker near it, and either hand it one step through CheckSensorUnderFoot or let Frame move it
 * along. The outcome is read from the pad's cooldown, the walker's last sensor and the sounds
 * played: a noticed pad is suspended for five seconds in silence, a tripped one plays its sound.
 * Noticing normally wins for a plain walker, so tests that need a trip hold a TAlwaysTrip, which
 * sets a global flag. The later fixture adds effect resources, so that flashes, beams and cones
 * can be read back as quads from the shared sprite batch.
 */
#include "DravexGame/Tests/TrapTestSupport.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/SuperAgent.h"
#include "DravexGame/AI/Agent/SpecialAbilityEffect.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Tests/EffectTestSupport.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <set>

using namespace traptest;

namespace {

// Sets DF_AlwaysTripSensors for the scope.
struct TAlwaysTrip {
    // The flag is written even for false, so a test can choose the behaviour by a variable and
    // still hold one object.
    explicit TAlwaysTrip(bool on = true) { DF_AlwaysTripSensors = on; }
    // Clears the flag instead of putting back the earlier value. The end of an inner scope
    // therefore also ends the effect of an outer one that had turned it on.
    ~TAlwaysTrip() { DF_AlwaysTripSensors = false; }
};

class SensorTest : public TTrapFixture {
protected:
    // The description is made once per test, on the first call. The keys of a later call have no
    // effect while description 17300 exists, so a test must give the keys it needs the first time.
    TEntSensor* Pad(const std::string& keys = "") {
        if (!FindEntityDescription(17300)) SensorDescription(17300, "SensorType=Circle\n" + keys);
        return MakeInGame<TEntSensor>(17300, TVector3(8.0f, 8.0f, 0.0f));
    }
    // Whether a step along y = 8 + offset from x = 4 to x = 12 sets off the pad.
    static bool Crosses(TEntSensor* pad, float offset, float fromX = 4.0f, float toX = 12.0f) {
        // The defaults run from four units before the pad's centre to four units past it, so
        // offset alone decides whether the line meets the circle.
        return pad->TestTriggerShape(
            MovementSegment(TVector3(fromX, 8.0f + offset, 0.0f), TVector3(toX, 8.0f + offset, 0.0f)));
    }
};

} // namespace

TEST_F(SensorTest, APadCountsMovementWithinOneUnitOfItsCentre) {
    TEntSensor* pad = Pad();
    ASSERT_NE(dynamic_cast<TCircleSensorShape*>(pad->GetShape()), nullptr);
    // The line passes 0.95 from the centre, just inside the radius of one; the next check at 1.05
    // just misses it.
    EXPECT_TRUE(Crosses(pad, 0.95f));
    EXPECT_FALSE(Crosses(pad, 1.05f));
    // From (8.2, 8.5) the centre is about 0.54 away, so neither end crosses the rim and the step
    // must still count.
    EXPECT_TRUE(Crosses(pad, 0.5f, 8.2f, 8.3f)) << "a step that starts inside the circle";
    EXPECT_FALSE(Crosses(pad, 0.0f, 12.0f, 16.0f)) << "moving away from it";
    // The rim on this side is at x = 7: a step to 6.9 ends 0.1 outside it, one to 7.1 ends 0.1
    // inside.
    EXPECT_FALSE(Crosses(pad, 0.0f, 4.0f, 6.9f)) << "stopping short of it";
    EXPECT_TRUE(Crosses(pad, 0.0f, 4.0f, 7.1f));
}

TEST_F(SensorTest, AWalkerCrossingThePadSetsItOffOnceAndTheLinkedNodeSeesIt) {
    TEntSensor* pad = Pad("TriggeredSound=click\n");
    TEntCharacter* walker = Walker(TVector3(4.0f, 8.0f, 0.0f));
    TAlwaysTrip trip; // a plain walker would notice the pad
    TTrapNetworkNode watcher(nullptr);
    // A link has two ends and both are set by hand here: the pad's node lists the watcher as
    // outgoing, and the watcher lists the pad's node as incoming.
    pad->GetTrapNetworkNode()->AddOutgoingLink(&watcher);
    watcher.AddIncomingLink(pad->GetTrapNetworkNode());
    walker->CheckSensorUnderFoot(TVector3(4.0f, 8.0f, 0.0f), TVector3(8.5f, 8.0f, 0.0f));
    EXPECT_TRUE(watcher.Update());
    EXPECT_EQ(Played("click"), 1);
    // This step starts half a unit from the centre, inside the circle, so by its shape alone it
    // would count again. What stops it is that the walker still remembers this pad.
    walker->CheckSensorUnderFoot(TVector3(8.5f, 8.0f, 0.0f), TVector3(9.0f, 8.0f, 0.0f));
    EXPECT_EQ(Played("click"), 1) << "the sensor last dealt with does not count again";
    EXPECT_TRUE(pad->IsActive()) << "a pad without a caught animation or an effect stays";
}

TEST_F(SensorTest, AWalkerThatNoticesThePadUnderFootSuspendsItInsteadOfTrippingIt) {
    TEntSensor* pad = Pad("TriggeredSound=click\n");
    TEntCharacter* walker = Walker(TVector3(4.0f, 8.0f, 0.0f));
    walker->CheckSensorUnderFoot(TVector3(4.0f, 8.0f, 0.0f), TVector3(8.5f, 8.0f, 0.0f));
    // Without TAlwaysTrip the walker notices the pad. The same step that would have set it off
    // starts the five second cooldown instead, and the pad becomes the walker's last sensor.
    EXPECT_FLOAT_EQ(pad->GetCooldown(), 5.0f);
    EXPECT_EQ(walker->GetLastSensor(), pad);
    EXPECT_TRUE(mSound.mPlayed.empty()) << "not tripped";
}

// A walker keeps the pad it noticed over a save and a load read by a later
// run: it walks on over it without setting it off, and forgets it when it
// would have without the load.
TEST_F(SensorTest, AWalkerKeepsThePadItNoticedOverALoad) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(16, 16), 0) << files.Debug();
    TEntSensor* pad = Pad("TriggeredSound=click\n");
    TEntCharacter* walker = Walker(TVector3(4.0f, 8.0f, 0.0f));
    walker->CheckSensorUnderFoot(TVector3(4.0f, 8.0f, 0.0f), TVector3(8.5f, 8.0f, 0.0f));
    ASSERT_EQ(walker->GetLastSensor(), pad);
    // The time left is kept relative to the current frame, not as a point in time, because the
    // clock moves on between the save and the load.
    const TTime left = walker->GetSensorForgetTime() - GetGameTimer().GetFrameTime();
    const uint32_t padID = pad->GetEntityID(), walkerID = walker->GetEntityID();
    ASSERT_EQ(worldtest::SaveLayout("Saves/Noticed"), 0) << files.Debug();
    // Stands for the later run: a forget time restored as an absolute value would now be off by
    // this much.
    mClock.Step(100.0);
    ASSERT_EQ(worldtest::LoadLayout("Saves/Noticed"), 0) << files.Debug();
    // The entities are looked up again by ID after the load; the pointers from before it must not
    // be used any more.
    pad = dynamic_cast<TEntSensor*>(FindEntity(padID));
    walker = dynamic_cast<TEntCharacter*>(FindEntity(walkerID));
    ASSERT_TRUE(pad && walker);
    EXPECT_EQ(walker->GetLastSensor(), pad);
    EXPECT_EQ((walker->GetSensorForgetTime() - GetGameTimer().GetFrameTime()).GetValue(), left.GetValue());
    // Both ends lie inside the circle, so the pad would be dealt with anew if the load had lost
    // the walker's memory of it.
    walker->CheckSensorUnderFoot(TVector3(8.5f, 8.0f, 0.0f), TVector3(9.0f, 8.0f, 0.0f));
    EXPECT_EQ(Played("click"), 0) << "noticed before the save: not set off";
}

// The look a second ahead follows the last step's velocity, which a frame
// of no time (the game paused) keeps: a walker saved on his way and loaded
// by a later run looks ahead as far as he would have, not from a standstill.
TEST_F(SensorTest, AWalkersLookAheadOverAFrameOfNoTimeIsTheSameAfterALoad) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(16, 16), 0) << files.Debug();
    TEntCharacter* walker = Walker(TVector3(2.0f, 8.0f, 0.0f));
    walker->MoveDirectlyTo(TVector3(9.0f, 8.0f, 0.0f));
    // Stops at x = 5.2, on the tile from 5 to 7, which is next to the pad's tile from 7 to 9. The
    // limit of 30 frames keeps a walker that gets stuck from hanging the test.
    for (int frame = 0; frame < 30 && walker->GetPosition().x < 5.2f; ++frame) Frame({walker}, 0.1);
    const TVector3 velocity = walker->GetVelocity();
    ASSERT_GT(velocity.x, 1.0f) << "still on his way, at " << walker->GetPosition().x << " going " << velocity.x;
    const uint32_t walkerID = walker->GetEntityID();
    ASSERT_EQ(worldtest::SaveLayout("Saves/OnHisWay"), 0) << files.Debug();
    ASSERT_EQ(worldtest::LoadLayout("Saves/OnHisWay"), 0) << files.Debug();
    walker = dynamic_cast<TEntCharacter*>(FindEntity(walkerID));
    ASSERT_TRUE(walker);
    // Compared exactly, without a tolerance: the velocity has to come through the save unchanged.
    EXPECT_EQ(walker->GetVelocity().x, velocity.x);
    EXPECT_EQ(walker->GetVelocity().y, velocity.y);
    // His move starts again while the game is paused; a pad lies within the
    // second ahead on the next tile.
    TEntSensor* pad = Pad("TriggeredSound=click\n");
    // The pad was made after the load, so the walker cannot have dealt with it on his way here.
    walker->MoveDirectlyTo(TVector3(30.0f, 8.0f, 0.0f));
    // A frame of no time moves nobody and so gives no new velocity. The look ahead can reach the
    // pad through the loaded velocity alone.
    Frame({walker}, 0.0);
    EXPECT_EQ(walker->GetLastSensor(), pad);
    EXPECT_FLOAT_EQ(pad->GetCooldown(), 5.0f) << "noticed and suspended";
}

// A pad destroyed while remembered is gone for the walker too: a new pad
// in its place is dealt with as a pad of its own.
TEST_F(SensorTest, APadDestroyedWhileRememberedIsForgottenAndANewOneIsDealtWith) {
    TEntCharacter* walker = Walker(TVector3(4.0f, 8.0f, 0.0f));
    TEntSensor* pad = Pad("TriggeredSound=click\n");
    walker->CheckSensorUnderFoot(TVector3(4.0f, 8.0f, 0.0f), TVector3(8.5f, 8.0f, 0.0f));
    ASSERT_EQ(walker->GetLastSensor(), pad);
    pad->Destroy();
    // The walker must not be left with a pointer to the destroyed pad; the memory is cleared at
    // once, without a frame in between.
    EXPECT_EQ(walker->GetLastSensor(), nullptr);
    TEntSensor* next = Pad("TriggeredSound=click\n");
    TAlwaysTrip trip;
    // The step starts inside the new pad's circle, so the new pad is met without the walker having
    // to come in from outside.
    walker->CheckSensorUnderFoot(TVector3(8.5f, 8.0f, 0.0f), TVector3(9.0f, 8.0f, 0.0f));
    EXPECT_EQ(walker->GetLastSensor(), next);
    // The first pad was noticed and made no sound, so the one click belongs to the new pad.
    EXPECT_EQ(Played("click"), 1) << "the new pad is set off";
}

// The look a second ahead deals with a pad on a neighbouring tile: one that
// is noticed there is suspended before the walker reaches it; one that is
// not is still set off when walked over, once.
TEST_F(SensorTest, AWalkerHeadingForAPadLooksASecondAheadAndSetsItOffUnlessItNoticedIt) {
    for (bool noticing : {true, false}) {
        SCOPED_TRACE(noticing);
        // Sounds gather over the whole test, so they are emptied here to count the clicks of one
        // pass.
        mSound.mPlayed.clear();
        TEntSensor* pad = Pad("TriggeredSound=click\n");
        // Tiles are 2 units wide: the pad's tile is centred on it, the near
        // walker stands on the tile beside it, the far one two tiles farther.
        TEntCharacter* near = Walker(TVector3(6.0f, 8.0f, 0.0f));
        TEntCharacter* far = Walker(TVector3(2.0f, 8.0f, 0.0f));
        // The two passes differ in this flag alone: false lets the walkers notice the pad, true
        // makes them miss it.
        TAlwaysTrip trip(!noticing);
        for (TEntCharacter* walker : {near, far}) walker->MoveDirectlyTo(TVector3(30.0f, 8.0f, 0.0f));
        float noticedAt = -1.0f;
        // Ends on the frame in which the near walker first deals with the pad, or after 15 frames
        // with noticedAt still at -1, which fails the check below.
        for (int frame = 0; frame < 15 && noticedAt < 0.0f; ++frame) {
            // The far walker goes first, so in the frame that ends the loop it has had its look
            // before the near one can suspend the pad.
            Frame({far, near}, 0.1);
            if (near->GetLastSensor() == pad)
                noticedAt = TVector3::GetDistSq2d(near->GetPosition(), pad->GetPosition());
        }
        // The distance is squared, but so is the limit: more than 1 still means more than one unit
        // away, outside the circle.
        EXPECT_GT(noticedAt, 1.0f) << "dealt with before stepping on it";
        EXPECT_EQ(far->GetLastSensor(), nullptr);
        EXPECT_FLOAT_EQ(pad->GetCooldown(), noticing ? 5.0f : 0.0f);
        // Two more seconds carry the near walker over the pad. It remembers the pad from the look
        // ahead, yet in the tripping pass its feet must still set it off, and just once.
        for (int frame = 0; frame < 20; ++frame) Frame({near}, 0.1);
        EXPECT_EQ(Played("click"), noticing ? 0 : 1);
        // Clears the ground for the next pass, whose pad and walkers stand on the same spots.
        for (TEntity* entity : std::initializer_list<TEntity*>{pad, near, far}) entity->Destroy();
    }
}

// Only a pad on a tile the walker could step onto is looked for ahead: one
// in a part of the base above its access level is left to its feet.
TEST_F(SensorTest, TheLookAheadSeesOnlyPadsOnTilesTheWalkerMayEnter) {
    for (int raise : {0, 1}) {
        SCOPED_TRACE(raise);
        TEntSensor* pad = Pad();
        TEntCharacter* walker = Walker(TVector3(6.0f, 8.0f, 0.0f));
        TGridArea restricted(nullptr);
        // With a raise of 0 the area asks for exactly the walker's own level, which still lets it
        // in; a raise of 1 is the smallest level that shuts it out.
        restricted.mAccessLevel = walker->GetAccessLevel() + raise;
        TGridTile* padTile = WorldToTile(pad->GetPosition());
        padTile->SetArea(&restricted);
        walker->MoveDirectlyTo(TVector3(30.0f, 8.0f, 0.0f));
        for (int frame = 0; frame < 15 && !walker->GetLastSensor(); ++frame) Frame({walker}, 0.1);
        // Seen coming means dealt with while still outside the circle. In the restricted pass the
        // loop may also end because the feet met the pad, which is why the distance has to be part
        // of the check.
        EXPECT_EQ(walker->GetLastSensor() && TVector3::GetDistSq2d(walker->GetPosition(), pad->GetPosition()) > 1.0f,
                  raise == 0)
            << "seen coming";
        // The area is a local of this pass while the tile lives on, so the tile must let go of it
        // before the pass ends.
        padTile->SetArea(nullptr);
        for (TEntity* entity : std::initializer_list<TEntity*>{pad, walker}) entity->Destroy();
    }
}

TEST_F(SensorTest, AWalkerThatSeesAPadComingShowsTheMarkerUntilItForgetsThePad) {
    CreateSpecialEffectsGlobals(nullptr);
    // The effect is registered after the globals exist, and its starts are counted, so the test
    // can tell one lasting marker from one started afresh each frame.
    effecttest::AddCountedPrototypes({"StateSensorNoticed"});
    TEntSensor* pad = Pad();
    TEntCharacter* walker = Walker(TVector3(6.0f, 8.0f, 0.0f));
    const uint32_t marker = TResource::StrToID("StateSensorNoticed");
    walker->MoveDirectlyTo(TVector3(30.0f, 8.0f, 0.0f));
    for (int frame = 0; frame < 15 && walker->GetLastSensor() != pad; ++frame) Frame({walker}, 0.1);
    ASSERT_EQ(walker->GetLastSensor(), pad);
    TCharacterStateIndicator* indicator = GetCharacterStateIndicator(walker);
    ASSERT_NE(indicator, nullptr) << "made for the marker";
    EXPECT_TRUE(indicator->HasIndicator(marker));
    EXPECT_EQ(effecttest::CountStarts("StateSensorNoticed"), 1) << "once, though the pad stays in view";
    // Up to six seconds, walking on, for the walker to forget the pad. The marker has to go
    // together with the memory.
    for (int frame = 0; frame < 60 && walker->GetLastSensor(); ++frame) Frame({walker}, 0.1);
    EXPECT_EQ(walker->GetLastSensor(), nullptr);
    EXPECT_FALSE(indicator->HasIndicator(marker));
    ShutdownEffectInterface();
    DestroySpecialEffectsGlobals();
}

// While a super agent spreads mayhem, a walker that notices a pad ahead pays
// it no heed about half the time and walks on into it.
TEST_F(SensorTest, DuringASuperAgentsMayhemANoticedPadIsIgnoredAboutHalfTheTime) {
    CreateGameTaskManager();
    CreateSpecialEffectsGlobals(nullptr);
    // The super agent's sections give it the health, the heat limit and an ability of 600 seconds,
    // far longer than the 16 walks below take together (16 × 2.5 s = 40 s).
    AddDescription(14517, "SuperAgent",
                   "---\nHealth=50\n---\n---\nEvidenceMod=1\n---\nHeatRequired=20\n---\nAbilityDuration=600\n");
    auto* mayhem = dynamic_cast<TEntSuperAgent*>(Make(14517));
    ASSERT_NE(mayhem, nullptr);
    mayhem->AddToGame(Player(2));
    mayhem->StartAbilityEffect(CreateSpecialAbilityEffect(43));
    ASSERT_TRUE(IsSuperAgentAbilityActive(TSpecialAbilityEffect::KindBaseMayhem));
    // At even odds, 16 walkers all doing the same has a chance of 2 in 65536, so the loose bounds
    // below hardly ever fail by luck.
    const int walkers = 16;
    int tripped = 0;
    for (int i = 0; i < walkers; ++i) {
        mSound.mPlayed.clear();
        TEntSensor* pad = Pad("TriggeredSound=click\n");
        TEntCharacter* walker = Walker(TVector3(6.0f, 8.0f, 0.0f));
        walker->MoveDirectlyTo(TVector3(30.0f, 8.0f, 0.0f));
        for (int frame = 0; frame < 25; ++frame) Frame({walker}, 0.1);
        // A pad that is heeded is suspended and stays silent, so a click marks a walker that went
        // on into it.
        if (Played("click") > 0) ++tripped;
        for (TEntity* entity : std::initializer_list<TEntity*>{pad, walker}) entity->Destroy();
    }
    EXPECT_GT(tripped, 0) << "some walk on into the pad";
    EXPECT_LT(tripped, walkers) << "the rest still heed it";
    // The ability ends while its agent still exists; then the entities go, then the effects they
    // may use, and the tasks last.
    mayhem->EndAbilityEffect();
    DestroyAllEntities();
    DestroySpecialEffectsGlobals();
    GetGameTaskManager()->DestroyAll();
}

// Only a step sets off what lies under foot. A character of the pad's own
// side that stands still on it, noticing it, does not keep it suspended past
// the five seconds: an enemy walking over it later sets it off. One that
// would trip it does not set it off again and again where it stands.
TEST_F(SensorTest, ACharacterStandingStillOnAPadNeitherKeepsItSuspendedNorSetsItOffAgain) {
    for (bool alwaysTrip : {false, true}) {
        TEntSensor* pad = Pad("TriggeredSound=click\n");
        TEntCharacter* stander = Walker(TVector3(8.0f, 8.0f, 0.0f));
        TAlwaysTrip trip(alwaysTrip);
        // The pad is run along with the character, since its cooldown has to count down for the
        // check of zero to mean anything.
        for (int frame = 0; frame < 30 * 12; ++frame) Frame({stander, pad});
        EXPECT_EQ(pad->GetCooldown(), 0.0f) << alwaysTrip;
        // Silent in both passes: without a step, even a character that would trip the pad leaves
        // it alone.
        EXPECT_EQ(Played("click"), 0) << alwaysTrip;
        if (!alwaysTrip) {
            TEntCharacter* enemy = Walker(TVector3(4.0f, 8.0f, 0.0f));
            // This sits inside the scope of trip, which holds false in this branch, so clearing
            // the flag at the end of the block leaves what the outer one had set.
            TAlwaysTrip enemyTrips;
            enemy->CheckSensorUnderFoot(TVector3(4.0f, 8.0f, 0.0f), TVector3(8.5f, 8.0f, 0.0f));
            EXPECT_EQ(Played("click"), 1) << "the enemy is seen";
            enemy->Destroy();
            mSound.mPlayed.clear();
        }
        stander->Destroy();
        pad->Destroy();
    }
}

TEST_F(SensorTest, ASensorForEnemiesIgnoresItsOwnPlayersCharacters) {
    TEntSensor* pad = Pad("DetectsEnemiesOnly\n");
    TEntCharacter* own = Walker(TVector3(4.0f, 8.0f, 0.0f));
    TEntCharacter* enemy = Walker(TVector3(4.0f, 8.0f, 0.0f));
    pad->SetPlayer(Player(1));
    own->SetPlayer(Player(1));
    // Player 1001 counts as an enemy of player 1, who owns both the pad and the other character.
    enemy->SetPlayer(Player(1001));
    EXPECT_FALSE(pad->ShouldDetect(own));
    EXPECT_TRUE(pad->ShouldDetect(enemy));
}

TEST_F(SensorTest, ACaughtCharacterPlaysTheLoopTwoToFourTimesAndThePadIsUsedUp) {
    // The number of loops is the basic count plus a random part below RandomLoopCount: 2 + 0 up to
    // 2 + 2.
    SensorDescription(17301, "SensorType=Circle\nCaughtAnimation=caught\nCaughtLoopAni=struggle\n"
                             "CaughtReleaseAni=free\nBasicLoopCount=2\nRandomLoopCount=3\n");
    std::set<size_t> loops;
    // With three equally likely counts, one of them is missing after 40 tries less than once in a
    // million runs.
    for (int i = 0; i < 40; ++i) {
        auto* pad = MakeInGame<TEntSensor>(17301, TVector3(8.0f, 8.0f, 0.0f));
        TEntCharacter* victim = Walker(TVector3(8.0f, 8.0f, 0.0f));
        pad->Trigger(victim);
        EXPECT_FALSE(pad->IsActive());
        EXPECT_FALSE(victim->IsBehaviourEnabled());
        // caught, the loops, free, then the behaviour's return
        size_t actions = size_t(victim->GetActionQueue().GetCount());
        // Three of the queued actions are not loops, so a queue of 5 holds 2 loops and one of 7
        // holds 4.
        loops.insert(actions - 3);
    }
    EXPECT_EQ(loops, (std::set<size_t>{2, 3, 4}));
}

TEST_F(SensorTest, ABeamCrossedAtItsEndCountsAndAStatusChangeSilencesTheSensor) {
    // Tile (4, 8) is centred on world (8, 16), as tiles are 2 units wide. It becomes the wall at
    // which the beam ends.
    GetWorldGrid().GetTile(4, 8)->mFlags |= TileFlagSolid;
    int32_t endX = 0, endY = 0;
    EXPECT_TRUE(TEntSensorDescription::TraceLineToWall(4, 2, 0, endX, endY));
    EXPECT_EQ(endY, 8);
    // Column 8 has no solid tile, so the trace runs off the grid and reports that it found no
    // wall.
    EXPECT_FALSE(TEntSensorDescription::TraceLineToWall(8, 2, 0, endX, endY)) << "off the grid first";
    SensorDescription(17302, "SensorType=Line\n");
    auto* beam = MakeInGame<TEntSensor>(17302, TVector3(8.0f, 4.0f, 0.0f));
    auto* shape = static_cast<TLineSensorShape*>(beam->GetShape());
    // The beam runs between tile edges, not centres: it starts at the near edge of the sensor's
    // tile, 4 - 1, and ends at the near edge of the wall's tile, 16 - 1.
    EXPECT_FLOAT_EQ(shape->GetBeamStart().y, 3.0f);
    EXPECT_FLOAT_EQ(shape->GetBeamEnd().y, 15.0f);
    // The step ends exactly on the beam at x = 8 and counts; the next one stops 0.1 short and does
    // not.
    EXPECT_TRUE(beam->TestTriggerShape(MovementSegment(TVector3(6.0f, 10.0f, 0.0f), TVector3(8.0f, 10.0f, 0.0f))));
    EXPECT_FALSE(beam->TestTriggerShape(MovementSegment(TVector3(6.0f, 10.0f, 0.0f), TVector3(7.9f, 10.0f, 0.0f))));
    EXPECT_TRUE(beam->CanTrigger());
    beam->SetStatus(1);
    EXPECT_FLOAT_EQ(beam->GetCooldown(), 5.0f);
    EXPECT_FALSE(beam->CanTrigger());
}

// A step finds the sensor it crosses wherever the pads stand (at the edge
// of the island, on the borders of the sensor buckets, moved after they
// were placed, two on one spot), the first of them in the sensor table's
// order, and so too with a beam about.
TEST_F(SensorTest, TheSensorAStepCrossesIsTheFirstInTableOrderWhereverThePadsStand) {
    TEntCharacter* walker = Walker(TVector3(4.0f, 8.0f, 0.0f));
    Pad();
    for (TVector3 at : {TVector3(0.2f, 0.2f, 0.0f), TVector3(3.0f, 7.0f, 0.0f), TVector3(11.0f, 11.0f, 0.0f),
                        TVector3(31.0f, 29.5f, 0.0f), TVector3(20.0f, 20.0f, 0.0f), TVector3(20.5f, 20.0f, 0.0f)})
        MakeInGame<TEntSensor>(17300, at);
    // Made in one place and then moved, so a lookup that kept the pad under its first position
    // would miss it.
    MakeInGame<TEntSensor>(17300, TVector3(20.0f, 4.0f, 0.0f))->SetPosition(TVector3(12.5f, 24.0f, 0.0f));
    // The plain answer to compare with: it tests the sensors one by one with no regard to where
    // they stand. ForEach goes on to the end, so the test on first is what keeps a later match
    // from replacing an earlier one.
    auto firstInTableOrder = [&](const T2DLineSegment& segment) {
        TEntSensor* first = nullptr;
        TEntSensor::GetSensorTable().ForEach([&](TEntSensor* sensor) {
            if (!first && sensor->IsActive() && sensor->CanTrigger() && sensor->ShouldDetect(walker) &&
                !sensor->IsBlueprint() && sensor->TestTriggerShape(segment))
                first = sensor;
        });
        return first;
    };
    auto compareSteps = [&](const char* what) {
        // The fixed seed makes each call walk the same 4000 steps, so a failure can be repeated
        // and the beam is the only difference between the two runs.
        uint32_t seed = 7;
        auto next = [&seed](float range) {
            // The product wraps around at 32 bits, which is intended. The upper 24 bits divided by
            // 2^24 give a number from 0 to just under 1, and a float holds 24 bits exactly.
            seed = seed * 1664525u + 1013904223u;
            return range * float(seed >> 8) / float(1u << 24);
        };
        int crossed = 0;
        for (int i = 0; i < 4000; ++i) {
            // Starts lie between -0.5 and 32.5, so some fall beyond the outermost pads; each step
            // then goes up to 3 units either way along both axes.
            TVector3 from(next(33.0f) - 0.5f, next(33.0f) - 0.5f, 0.0f);
            TVector3 to(from.x + next(6.0f) - 3.0f, from.y + next(6.0f) - 3.0f, 0.0f);
            TEntSensor* expected = firstInTableOrder(MovementSegment(from, to));
            crossed += expected != nullptr;
            ASSERT_EQ(FindSensorCrossed(walker, from, to, nullptr), expected)
                << what << ": from " << from.x << ", " << from.y << " to " << to.x << ", " << to.y;
        }
        // Guards against a hollow pass, in which both sides agree merely because hardly a step
        // meets a sensor.
        EXPECT_GT(crossed, 100) << what;
    };
    compareSteps("pads only");
    // The beam needs a wall to end at. It then spans several tiles, unlike a pad, so it has to be
    // found from steps far away from the sensor itself.
    GetWorldGrid().GetTile(4, 8)->mFlags |= TileFlagSolid;
    SensorDescription(17302, "SensorType=Line\n");
    MakeInGame<TEntSensor>(17302, TVector3(8.0f, 4.0f, 0.0f));
    compareSteps("with a beam");
}

TEST_F(SensorTest, ASensorDescriptionWithoutAKnownShapeIsRefused) {
    // No shape at all, a shape in the wrong case, and a good shape that comes after another key:
    // the shape has to be the first key of its section.
    for (const char* keys : {"Camouflage=3\n", "SensorType=circle\n", "Camouflage=3\nSensorType=Circle\n"}) {
        TTextSource source(std::string("ObjType=Sensor\nObjName=S\n---\n---\n---\n") + keys);
        EXPECT_EQ(ReadEntityDescription(source.Filter(), "17303_Test.desc"), nullptr) << keys;
    }
}

TEST_F(SensorTest, CamouflageHidesASensorFromAnAgentsRolls) {
    AddDescription(17310, "Agent", "ObjName=Agent\n---\nAttention=100\n---\n---\n---\n");
    AddDescription(17311, "AgentGroup",
                   "ObjName=Group\n---\nAgentType=Agent\nStandardBehaviour=Relax\nEscapeBehaviour=TotalPanic\n");
    SensorDescription(17312, "SensorType=Circle\nCamouflage=100\n");
    auto* group = MakeInGame<TEntAgentGroup>(17311, TVector3(0.0f, 0.0f, 0.0f));
    auto* agent = MakeInGame<TEntAgent>(17310, TVector3(4.0f, 8.0f, 0.0f));
    group->AddMember(agent);
    auto* hidden = MakeInGame<TEntSensor>(17312, TVector3(8.0f, 8.0f, 0.0f));
    // Half of Attention 100 less 100, plus 5 for each failed roll: below 0
    // for the first ten rolls.
    for (int roll = 0; roll < 10; ++roll) EXPECT_FALSE(agent->CanNoticeSensor(hidden)) << roll;
}

TEST_F(SensorTest, AMinionNoticesBySensorsCheckScaleFullAlwaysAndEmptyHalfTheTime) {
    AddDescription(17320, "Minion", "ObjName=Minion\n---\nSmarts=100\nAttention=100\n---\n---\n---\n");
    SensorDescription(17321, "SensorType=Circle\nCheckScale=Smarts\n");
    auto* minion = MakeInGame<TEntMinion>(17320, TVector3(4.0f, 8.0f, 0.0f));
    auto* pad = MakeInGame<TEntSensor>(17321, TVector3(8.0f, 8.0f, 0.0f));
    ASSERT_NE(minion, nullptr);
    for (int roll = 0; roll < 50; ++roll) EXPECT_TRUE(minion->CanNoticeSensor(pad)) << roll;
    // Emptying the scale that is not checked shows that the result follows the sensor's CheckScale
    // and not a fixed one.
    minion->SetScale(kScaleAttention, 0.0f);
    EXPECT_TRUE(minion->CanNoticeSensor(pad)) << "the sensor checks Smarts, not Attention";
    minion->SetScale(kScaleSmarts, 0.0f);
    int noticed = 0;
    for (int roll = 0; roll < 400; ++roll) noticed += minion->CanNoticeSensor(pad);
    // At even odds 400 rolls give 200 on average with a spread of 10, so the bounds lie five
    // spreads away on either side.
    EXPECT_GT(noticed, 150);
    EXPECT_LT(noticed, 250);
}

TEST_F(SensorTest, ADisarmedPadIgnoresWalkersForFiveSecondsFromItsLastDisarm) {
    TEntSensor* pad = Pad();
    // Runs the pad by itself in steps of a tenth of a second, so its cooldown passes without a
    // walker near it.
    auto run = [&](int tenths) {
        for (int frame = 0; frame < tenths; ++frame) Frame({pad}, 0.1);
    };
    TCEntityActionDisarmSensor disarm(pad);
    disarm.Start();
    EXPECT_FALSE(pad->CanTrigger());
    run(40);
    EXPECT_FALSE(pad->CanTrigger());
    TCEntityActionDisarmSensor again(pad);
    again.Start();
    // Now 8.8 seconds after the first disarm but 4.8 after the second: the pad would be live again
    // if the second had not restarted the time.
    run(48);
    EXPECT_FALSE(pad->CanTrigger()) << "the second disarm started the five seconds again";
    const size_t played = mSound.mPlayed.size();
    TEntCharacter* walker = Walker(TVector3(4.0f, 8.0f, 0.0f));
    walker->CheckSensorUnderFoot(TVector3(4.0f, 8.0f, 0.0f), TVector3(8.5f, 8.0f, 0.0f));
    EXPECT_EQ(mSound.mPlayed.size(), played) << "the walker is ignored";
    // Brings it to 5.1 seconds after the second disarm, just past the end.
    run(3);
    EXPECT_TRUE(pad->CanTrigger());
}

TEST_F(SensorTest, AnAgentDetectsATrapByTheTrapsCheckScale) {
    // Health is full while Smarts and Attention are empty, so a trap is detected or missed
    // according to the scale it checks.
    AddDescription(17330, "Agent", "ObjName=Agent\n---\nHealth=100\nSmarts=0\nAttention=0\n---\n---\n---\n");
    TrapDescription(17331, "TrapType=GasCage\nGasEffect=HealthDrain\nCheckScale=Health\n");
    TrapDescription(17332, "TrapType=GasCage\nGasEffect=HealthDrain\n");
    auto* agent = MakeInGame<TEntAgent>(17330, TVector3(4.0f, 8.0f, 0.0f));
    auto* byHealth = MakeInGame<TEntTrap>(17331, TVector3(8.0f, 8.0f, 0.0f));
    auto* bySmarts = MakeInGame<TEntTrap>(17332, TVector3(12.0f, 8.0f, 0.0f));
    for (int roll = 0; roll < 20; ++roll) {
        EXPECT_TRUE(agent->CanDetectTrap(byHealth)) << roll;
        // This trap names no CheckScale. That the agent misses it on each roll shows that it does
        // not fall back on Health.
        EXPECT_FALSE(agent->CanDetectTrap(bySmarts)) << roll;
    }
}

namespace {

// The pad's flash and the beam's blinks, drawn into the level's effect batch.
class SensorVisualsTest : public SensorTest {
protected:
    void SetUp() override {
        SensorTest::SetUp();
        mLayer.reset();
        CreateEffectResources(nullptr);
    }
    void TearDown() override {
        // A test that stops at a failed assertion may leave its selection manager behind, so it is
        // ended here if still there, before the effect resources and the base fixture go.
        if (HasSelectionManager()) selectiontest::EndSelectionManager();
        DestroyEffectResources();
        SensorTest::TearDown();
    }
    // Null when nothing was drawn. The pointer leads into the batch itself, so it must be used
    // before the batch is drawn or added to again.
    static const TSpriteFactory3D::TQuad* LastQuad() {
        const auto& quads = EffectSpriteBatch->GetQuads();
        return quads.empty() ? nullptr : &quads.back();
    }
};

} // namespace

// The steps add up to 0.25, 1, 1.75 and 2 seconds after the trigger: halfway up in the first half
// second, held at full, halfway down in the last half second, and gone.
TEST_F(SensorVisualsTest, APadFlashesUpForHalfASecondHoldsAndFadesOutByTwo) {
    TEntSensor* pad = Pad();
    auto* shape = static_cast<TCircleSensorShape*>(pad->GetShape());
    pad->Trigger(Walker(TVector3(4.0f, 8.0f, 0.0f)));
    struct {
        double step;
        float brightness;
        bool drawn;
    } frames[] = {{0.25, 0.5f, true}, {0.75, 1.0f, true}, {0.75, 0.5f, true}, {0.25, 0.0f, false}};
    for (const auto& f : frames) {
        // Drawing empties the batch, so the quads looked at below come from the frame that
        // follows.
        EffectSpriteBatch->Render();
        Frame({pad}, f.step);
        EXPECT_NEAR(shape->GetBrightness(), f.brightness, 1e-4f);
        const TSpriteFactory3D::TQuad* quad = LastQuad();
        ASSERT_EQ(quad != nullptr, f.drawn) << f.brightness;
        if (!quad) continue;
        // The colour is cut down to a whole number, not rounded: 0.5 × 255 = 127.5 becomes 127.
        EXPECT_EQ(quad->mColour.GetRed(), int(shape->GetBrightness() * 255.0f));
        EXPECT_EQ(quad->mColour.GetAlpha(), quad->mColour.GetRed());
        EXPECT_FLOAT_EQ(quad->mSize.x, 1.5f);
        EXPECT_FLOAT_EQ(quad->mPosition.z, 0.04f);
    }
}

TEST_F(SensorVisualsTest, ABeamBlinksRedTwiceOnATrigger) {
    GetWorldGrid().GetTile(4, 8)->mFlags |= TileFlagSolid;
    SensorDescription(17302, "SensorType=Line\n");
    auto* beam = MakeInGame<TEntSensor>(17302, TVector3(8.0f, 4.0f, 0.0f));
    Frame({beam}, 0.02);
    beam->Trigger(Walker(TVector3(6.0f, 10.0f, 0.0f)));
    int blinks = 0;
    bool red = false;
    // Twenty frames of 0.02 cover 0.4 seconds, in steps short enough to catch the gap between two
    // blinks.
    for (int frame = 0; frame < 20; ++frame) {
        EffectSpriteBatch->Render();
        Frame({beam}, 0.02);
        const auto& quads = EffectSpriteBatch->GetQuads();
        ASSERT_EQ(quads.size(), 3u) << "three beams one above the other";
        const bool now = quads[0].mColour.GetWord() == 0xFFFF0000u;
        // Counts the changes to red, not the red frames, so a blink that lasts several frames
        // counts once.
        blinks += now && !red;
        red = now;
    }
    EXPECT_EQ(blinks, 2);
}

TEST_F(SensorVisualsTest, ALineSensorsReceiverFacesBackFromTheWallAndLeavesTheSceneWithIt) {
    GetWorldGrid().GetTile(4, 8)->mFlags |= TileFlagSolid;
    // The Filename gives the sensor a model, which the receiver at the far end of the beam is
    // copied from.
    AddDescription(17303, "Sensor", "ObjName=Sensor\nFilename=crate.gr2\n---\n---\n---\nSensorType=Line\n");
    auto* beam = MakeInGame<TEntSensor>(17303, TVector3(8.0f, 4.0f, 0.5f));
    auto* shape = static_cast<TLineSensorShape*>(beam->GetShape());
    TEntityElementClump* receiver = shape->GetReceiver();
    ASSERT_NE(receiver, nullptr) << "a copy of the sensor's model";
    EXPECT_NE(receiver, beam->GetClump());
    EXPECT_TRUE(GetWorldGrid().IsInScene(receiver));
    // The receiver is placed as part of the sensor's own transform update, so its matrix is read
    // after this call.
    beam->UpdateTransform();
    const TMatrix4& placed = receiver->GetWorldTrans();
    const TVector3 end = shape->GetBeamEnd();
    EXPECT_NEAR(placed.GetTranslate().x, end.x, 1e-4f);
    EXPECT_NEAR(placed.GetTranslate().y, end.y - 1.0f, 1e-4f) << "one unit back along the beam";
    EXPECT_FLOAT_EQ(placed.GetTranslate().z, 0.0f) << "0.6 truncated";
    // A half turn about the upright axis makes this entry the cosine of 180 degrees, which is -1.
    EXPECT_NEAR(placed[1][1], -1.0f, 1e-4f) << "turned half round: it faces the sensor";
    EXPECT_EQ(receiver->GetLighting(), beam->GetClump()->GetLighting());
    beam->Destroy();
    const std::vector<TElementClump*>& scene = GetWorldGrid().GetScene().GetClumps();
    // The receiver may be gone by now, so its pointer serves only as a value to search for and is
    // not followed.
    EXPECT_EQ(std::count(scene.begin(), scene.end(), static_cast<TElementClump*>(receiver)), 0);
}

TEST_F(SensorVisualsTest, AMotionSensorShowsItsSweepingConeWhileSelected) {
    AddDescription(17304, "Sensor",
                   "ObjName=Sensor\nFilename=crate.gr2\n---\nFOVAngle=0.5\nFOVRange=8\n---\n---\nSensorType=Motion\n");
    auto* motion = MakeInGame<TEntSensor>(17304, TVector3(8.0f, 4.0f, 0.0f));
    auto* shape = static_cast<TMotionSensorShape*>(motion->GetShape());
    ASSERT_NE(shape->GetCone(), nullptr);
    // A frame before anything is selected, to show that the cone starts hidden.
    Frame({motion});
    EXPECT_FALSE(shape->IsConeShown());
    selectiontest::SelectOnly(motion);
    // Empties the batch, so that the scan line found below must have been drawn by the next frame.
    EffectSpriteBatch->Render();
    Frame({motion});
    ASSERT_TRUE(shape->IsConeShown());
    EXPECT_EQ(shape->GetCone()->GetVertices().size(), 17u) << "4 × 0.5 × 8 rim points and the centre";
    EXPECT_FLOAT_EQ(shape->GetCone()->GetOrigin().z, 0.1f);
    ASSERT_FALSE(EffectSpriteBatch->GetQuads().empty()) << "the scan line";
    EXPECT_FLOAT_EQ(EffectSpriteBatch->GetQuads().back().mSize.y, 0.25f);
    // Takes the whole selection manager away instead of deselecting, so the sensor's next frame
    // has to cope without one and hide the cone.
    selectiontest::EndSelectionManager();
    Frame({motion});
    EXPECT_FALSE(shape->IsConeShown());
}
