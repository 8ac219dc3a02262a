// Minions sent abroad and brought back: requests limited to the free
// minions, recalls, the mission order and departure, the helicopter that
// drops, refuses and redirects minions, henchmen due back, and the
// manager's and helicopter's records with the counts rebuilt after loading.
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/AI/Agent/ArrivalTransport.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/WorldMap/WorldHelicopter.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/World3D.h"

#include <algorithm>
#include <cmath>
#include "TestSupport/DebugCapture.h"

namespace {

using namespace worldmaptest;

// Sends minions out from the base and brings them back by driving the manager, the mission order,
// the spawn point and the helicopter one at a time. A request commits a free minion; a frame of
// the manager makes a mission order for open requests; the departed order hands its minions to a
// spawn point, and a helicopter then takes them to their regions. The tests follow two counts
// through this, committed and away, which must also come out right after a load. Frame processes
// one entity, so minions do not walk by themselves and the tests mark them as removed from the
// game instead. Copies loaded from a record live beside the original, and the tests destroy them.
class WorldMinionDispatchTest : public TWorldMapFixture {
protected:
    static constexpr uint32_t kGrunt = 60500;
    static constexpr uint32_t kHenchman = 60510;

    void SetUp() override {
        TWorldMapFixture::SetUp();
        CreateGameTaskManager();
        CreateSpecialEffectsGlobals(nullptr);
        CreateMinionOrderManager();
        AddMinion(kGrunt, "");
        AddDescription(kHenchman, "Henchman");
        // Neighbouring regions are 10 units apart, a tenth of a second at the helicopter's speed
        // of 100, so flights end well within FlyOut's limit.
        for (uint32_t i = 0; i < 20; ++i) Region(i)->SetPosition(TVector3(10.0f * float(i), 0.0f, 0.0f));
    }
    void TearDown() override {
        // The references taken by FlyOut are given back first, and the entities go while the order
        // manager, the effects and the task manager still exist.
        for (TEntity* entity : mHeld) entity->Release();
        DestroyAllEntities();
        DestroyMinionOrderManager();
        DestroySpecialEffectsGlobals();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        TWorldMapFixture::TearDown();
    }

    // A character of the description in the local player's base.
    TEntCharacter* InBase(uint32_t descriptionID) {
        // Adding the character to the local player's game is what makes him one of the minions a
        // request can draw on.
        auto* character = dynamic_cast<TEntCharacter*>(Make(descriptionID));
        character->AddToGame(GetGameSession()->GetLocalPlayer());
        return character;
    }

    // A spawn point whose transport takes characters in and out, linked to
    // a depot.
    TEntSpawn* MakeSpawn() {
        // The spawn names its vehicle by the number 60503, so the vehicle's description is added
        // before it.
        AddDescription(60503, "Vehicle", "---\n---\nVehicleMovementSpeed=10\n---\n");
        AddDescription(60502, "Spawn", "---\n---\nVehicleDescriptionID=60503\nAcceptsEscapees=true\n");
        AddDescription(60504, "Object");
        auto* spawn = dynamic_cast<TEntSpawn*>(Make(60502));
        spawn->AddToGame(GetGameSession()->GetNeutralPlayer());
        spawn->SetLinkedDepot(Make(60504, TVector3(6.0f, 8.0f, 0.0f)));
        return spawn;
    }

    // Looks through the whole entity table and passes over helicopters that are not active. With
    // several active ones the last met is returned, with none null.
    TEntWorldHelicopter* FindHelicopter() {
        TEntWorldHelicopter* found = nullptr;
        EntityHashTable.ForEach([&](TEntity* entity) {
            auto* helicopter = dynamic_cast<TEntWorldHelicopter*>(entity);
            if (helicopter && helicopter->IsActive()) found = helicopter;
        });
        return found;
    }

    // Flies the helicopter until it ends (at most a minute of frames).
    // Flies the helicopter until it ends (at most a minute of frames); the
    // test keeps a reference so that it can look at it afterwards.
    void FlyOut(TEntWorldHelicopter* helicopter) {
        // The helicopter destroys itself at the end of its flight. Without this reference the
        // loop's condition and the checks made afterwards could read an object that has been
        // freed.
        helicopter->AddRef();
        mHeld.push_back(helicopter);
        for (int i = 0; i < 600 && !helicopter->IsDestroyed(); ++i) Frame(helicopter, 0.1);
        EXPECT_TRUE(helicopter->IsDestroyed());
    }
    // Each entry stands for one reference that TearDown must release.
    std::vector<TEntity*> mHeld;

    // Reads a record into a second manager. PostLoad has to follow Load, as it completes what the
    // record's lines stand for, and the caller destroys the copy.
    TEntWorldDominationManager* Loaded(const std::string& text) {
        auto* copy = dynamic_cast<TEntWorldDominationManager*>(Make(kManager));
        enttest::TTextSource source(text);
        copy->Load(source.Filter());
        copy->PostLoad();
        return copy;
    }
};

TEST_F(WorldMinionDispatchTest, RequestsTakeOnlyFreeMinionsAndRecallsUndoThem) {
    for (int i = 0; i < 4; ++i) InBase(kGrunt);
    TEntWorldDominationManager* manager = Manager();
    // The limit is the number of free minions: with four in the base, each accepted request raises
    // the committed count by one until none is left.
    for (int i = 0; i < 5; ++i) manager->RequestMinion(kGrunt, Region(0));
    EXPECT_EQ(manager->GetRequests().size(), 4u) << "the fifth is refused";
    EXPECT_EQ(manager->GetCommittedCount(kGrunt), 4);
    EXPECT_EQ(Region(0)->GetRequestedCount(kGrunt), 4);

    // The request is still open, so the recall simply cancels it, and the manager's and the
    // region's counts both drop from 4 to 3.
    manager->RecallMinion(kGrunt, Region(0));
    EXPECT_EQ(manager->GetRequests().size(), 3u);
    EXPECT_EQ(manager->GetCommittedCount(kGrunt), 3);
    EXPECT_EQ(Region(0)->GetRequestedCount(kGrunt), 3);

    // A minion abroad flagged to come back: with no helicopter out, one is
    // launched; a new request for that region only keeps him there.
    Arrive(Region(1), kGrunt);
    // Arrive tells just the region, so the manager's away count is raised by hand to agree with
    // it.
    manager->AddAway(kGrunt);
    manager->RecallMinion(kGrunt, Region(1));
    // A minion on his way back counts as minus one, since he will be free again: 3 becomes 2. The
    // new request below clears his return flag and so restores the 3 without adding a request.
    EXPECT_EQ(manager->GetCommittedCount(kGrunt), 2);
    EXPECT_EQ(manager->GetReturnRequests(), std::vector<TEntWorldRegion*>{Region(1)});
    ASSERT_NE(FindHelicopter(), nullptr);
    manager->RequestMinion(kGrunt, Region(1));
    EXPECT_EQ(Region(1)->GetMinionStates().at(kGrunt).mReturning, 0);
    EXPECT_EQ(manager->GetCommittedCount(kGrunt), 3);
    EXPECT_EQ(manager->GetRequests().size(), 3u) << "no new request";

    // Region 7 has neither an open request nor a minion, so this recall must leave the counts
    // alone.
    manager->RecallMinion(kGrunt, Region(7));
    EXPECT_EQ(manager->GetCommittedCount(kGrunt), 3) << "nothing to cancel or flag";
}

TEST_F(WorldMinionDispatchTest, GatheredMinionsLeaveByTheSpawnPointAndAHelicopterDropsThem) {
    TEntSpawn* spawn = MakeSpawn();
    TEntCharacter* first = InBase(kGrunt);
    TEntCharacter* second = InBase(kGrunt);
    TEntWorldDominationManager* manager = Manager();
    manager->RequestMinion(kGrunt, Region(0));
    manager->RequestMinion(kGrunt, Region(1));
    // The requests alone make no mission order; the manager makes it in its frame, with one
    // required grunt for each request.
    Frame(manager, 0.1);
    TMissionOrder* order = manager->GetMissionOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->GetRequiredMinionDescIDs(), (std::vector<uint32_t>{kGrunt, kGrunt}));
    order->SetSpawnPoint(spawn);
    GetMinionOrderManager()->AssignMinion(dynamic_cast<TEntMinion*>(first), order);
    GetMinionOrderManager()->AssignMinion(dynamic_cast<TEntMinion*>(second), order);
    // Stands for the walk to the spawn point, which does not happen here because nothing processes
    // the minions.
    first->MarkRemovedFromGame();
    second->MarkRemovedFromGame();

    // Six seconds are more than the five an order waits after its last assignment. The order is
    // gone, and both grunts change from committed to away.
    Frame(manager, 6.0);
    EXPECT_EQ(manager->GetMissionOrder(), nullptr);
    EXPECT_EQ(enttest::SavedIDOf(manager, "WaitingForSpawn"), spawn->GetEntityID());
    EXPECT_EQ(manager->GetAwayCount(kGrunt), 2);
    EXPECT_EQ(manager->GetCommittedCount(kGrunt), 0);
    // Saved between departure and launch, when the filled requests are still listed and the spawn
    // point is still waited for. The end of the test loads this text.
    std::string text = enttest::SavedRecord(manager);
    EXPECT_NE(text.find("RequestedID=60500\nRequestedForRegion=" + std::to_string(Region(0)->GetEntityID()) +
                        "\nFilledByMinion=" + std::to_string(first->GetEntityID()) + "\nFinishRequest\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("WaitingForSpawn=" + std::to_string(spawn->GetEntityID()) + "\n"), std::string::npos);

    // One more frame finds the transport gone and launches the helicopter, which takes over the
    // requests as two stops.
    Frame(manager, 0.1);
    TEntWorldHelicopter* helicopter = FindHelicopter();
    ASSERT_NE(helicopter, nullptr) << "the transport has gone";
    EXPECT_TRUE(manager->GetRequests().empty()) << "every filled request boarded";
    EXPECT_EQ(helicopter->GetStops().size(), 2u);

    // The request for region 1 is cancelled in flight and region 2 wants a
    // grunt: the refused passenger is flown on there.
    manager->RecallMinion(kGrunt, Region(1));
    manager->RequestMinion(kGrunt, Region(2));
    FlyOut(helicopter);
    EXPECT_EQ(Region(0)->GetPresentCount(kGrunt), 1);
    EXPECT_EQ(Region(1)->GetPresentCount(kGrunt), 0);
    EXPECT_EQ(Region(2)->GetPresentCount(kGrunt), 1);
    EXPECT_TRUE(manager->GetWaitingToBeReturned().empty());
    // The recall and the new request cancel each other out: two grunts are still away and none is
    // committed, although one of them ended in another region.
    EXPECT_EQ(manager->GetAwayCount(kGrunt), 2);
    EXPECT_EQ(manager->GetCommittedCount(kGrunt), 0);
    EXPECT_EQ(helicopter->GetPosition(), GetPlaneSpawnEast()) << "empty: leaves east";

    // The record written while the transport was out reads back the same.
    TEntWorldDominationManager* copy = Loaded(text);
    EXPECT_EQ(enttest::SavedRecord(copy), text);
    copy->Destroy();
}

// Two grunts flown to a region for an act that takes two of them when it
// succeeds: once it has, neither counts as away, so the base's own grunts
// may be requested again.
TEST_F(WorldMinionDispatchTest, MinionsAnActTakesOnCompletionAreNoLongerAway) {
    TEntSpawn* spawn = MakeSpawn();
    TEntCharacter* sent[2] = {InBase(kGrunt), InBase(kGrunt)};
    // The third grunt stays at home and is the one whose availability is checked before and after
    // the act.
    InBase(kGrunt);
    TEntWorldDominationManager* manager = Manager();
    for (int i = 0; i < 2; ++i) manager->RequestMinion(kGrunt, Region(0));
    Frame(manager, 0.1);
    TMissionOrder* order = manager->GetMissionOrder();
    ASSERT_NE(order, nullptr);
    order->SetSpawnPoint(spawn);
    for (TEntCharacter* grunt : sent) {
        GetMinionOrderManager()->AssignMinion(dynamic_cast<TEntMinion*>(grunt), order);
        grunt->MarkRemovedFromGame();
    }
    Frame(manager, 6.0);
    Frame(manager, 0.1);
    TEntWorldHelicopter* helicopter = FindHelicopter();
    ASSERT_NE(helicopter, nullptr);
    FlyOut(helicopter);
    ASSERT_EQ(Region(0)->GetPresentCount(kGrunt), 2);
    ASSERT_EQ(manager->GetAwayCount(kGrunt), 2);
    EXPECT_EQ(manager->GetAvailableCount(kGrunt), 1);

    // With no perish checks no minion can be lost during the act, so the two that disappear are
    // those taken on completion.
    AddDescription(60530, "ActOfInfamy",
                   "RegionID=50000\nDuration=10\nNumberOfPerishChecks=0\nTakeMinionOnCompletion=60500,2\n");
    auto* act = dynamic_cast<TEntActOfInfamy*>(Make(60530));
    ASSERT_NE(act, nullptr);
    act->AddToGame(GetGameSession()->GetLocalPlayer());
    act->BeginAct();
    // One step of 11 seconds passes the act's 10 seconds. The check below asks that it has ended,
    // not with which result.
    Frame(act, 11.0);
    EXPECT_NE(act->GetState(), TEntActOfInfamy::Running);
    EXPECT_EQ(Region(0)->GetPresentCount(kGrunt), 0) << "both taken";
    EXPECT_EQ(manager->GetAwayCount(kGrunt), 0);
    // One grunt is available both times: first three less two away, now one less none.
    EXPECT_EQ(manager->GetAvailableCount(kGrunt), 1) << "the one at home may be requested";
    act->Destroy();
}

// The mission order's wait before departure is saved as the time it has
// left: loaded by a game timer started afresh or one far ahead, the order
// waits the same 3 seconds more.
TEST_F(WorldMinionDispatchTest, AMissionsDepartureWaitIsKeptAsTheTimeItHasLeft) {
    TEntCharacter* grunt = InBase(kGrunt);
    TEntWorldDominationManager* manager = Manager();
    manager->RequestMinion(kGrunt, Region(0));
    manager->RequestMinion(kGrunt, Region(0));
    Frame(manager, 0.1);
    TMissionOrder* order = manager->GetMissionOrder();
    ASSERT_NE(order, nullptr);
    // Puts the clock far from the order's making, so that the wait can be seen to run from the
    // assignment and not from when the order was made.
    mClock.Step(100.0);
    GetMinionOrderManager()->AssignMinion(dynamic_cast<TEntMinion*>(grunt), order); // 5 s from now
    mClock.Step(2.0);
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    const std::string record = sink.Text();
    // Two of the five seconds are over. The three left are written as a negative number, not as a
    // point on the clock.
    ASSERT_NE(record.find("DepartureTime=-3.0"), std::string::npos) << record;

    // An absolute departure time would fail at either value: at 0 it would lie about a hundred
    // seconds ahead, and at 5000 long in the past.
    for (double loadedAt : {0.0, 5000.0}) {
        GetGameTimer().SetTime(TTime::MakeSecondsFromFloat(loadedAt));
        // The timer is reset and updated before the load, which measures the remaining wait from
        // the current time.
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
        auto* loaded = new TMissionOrder;
        enttest::TTextSource source(record);
        loaded->Load(source.Filter());
        EXPECT_FALSE(loaded->IsReadyToDepart()) << loadedAt;
        // 2.9 seconds fall short of the three that are left; another 0.2 makes 3.1 and passes
        // them.
        mClock.Step(2.9);
        EXPECT_FALSE(loaded->IsReadyToDepart()) << loadedAt;
        mClock.Step(0.2);
        EXPECT_TRUE(loaded->IsReadyToDepart()) << loadedAt << ": 3 s after the load";
        // An order made with new is ended by Cancel; the test does not delete it.
        loaded->Cancel();
    }
}

// The departure falls on the frame five seconds after the last assignment.
// A game saved hundreds of seconds in and loaded at the start of a new
// program's clock departs in the frame the saved one does.
TEST_F(WorldMinionDispatchTest, ASavedMissionAndItsLoadDepartInTheSameFrame) {
    // A fixed frame a hair under 0.2 s, as a whole number of the counter's
    // ticks makes it: five seconds end just after a frame.
    constexpr double kStep = 0.199999998;
    auto* order = new TMissionOrder;
    // Returns how many frames pass before the order is ready. The limit of 100, about 20 seconds,
    // keeps an order that never departs from looping for good.
    auto framesToDeparture = [this](TMissionOrder* mission) {
        int frames = 0;
        for (; frames < 100 && !mission->IsReadyToDepart(); ++frames) mClock.Step(kStep);
        return frames;
    };
    // The remainder is a difference of two clock readings, so several sizes and fractions are
    // tried. A float near 700 moves in steps of about 61 microseconds, far more than the 50
    // nanoseconds that decide the frame.
    for (double assignedAt : {700.3, 700.1, 650.9, 300.7, 90.9}) {
        // Rounded, not cut: a product such as 700.3 * 1e6 may lie a hair below the whole number,
        // and cutting it would lose a microsecond.
        GetGameTimer().SetTime(TTime::MakeMicroSecondsFromInt64(std::llround(assignedAt * 1e6)));
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
        auto* grunt = dynamic_cast<TEntMinion*>(InBase(kGrunt));
        // The one order takes another grunt in each round, and each assignment starts its five
        // seconds anew.
        ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(grunt, order));
        grunt->MarkRemovedFromGame();
        // 13 frames use up about 2.6 seconds. Of the 2.4 that remain, 12 more frames miss the end
        // by 50 nanoseconds, so the departure is due on the 13th.
        for (int frame = 0; frame < 13; ++frame) mClock.Step(kStep);
        enttest::TTextSink sink;
        // Saved before the original is run on, because framesToDeparture moves the clock both
        // orders depend on.
        order->Save(sink.Filter());
        const std::string record = sink.Text();
        const int saved = framesToDeparture(order);

        // The clock starts again at one second, much earlier than any of the assignments, as it
        // would in a newly started program.
        GetGameTimer().SetTime(TTime::MakeSecondsFromInt(1));
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
        auto* loaded = new TMissionOrder;
        enttest::TTextSource source(record);
        loaded->Load(source.Filter());
        EXPECT_EQ(framesToDeparture(loaded), saved) << assignedAt;
        loaded->Cancel();
    }
    // The saved order served all the rounds and is ended once, after the last.
    order->Cancel();
}

// The spawn point the gathered minions wait at goes (its depot burns down)
// before its transport takes them: the helicopter that flies them out takes
// them off the island, rather than leaving their models standing at the
// point for the whole mission.
TEST_F(WorldMinionDispatchTest, MinionsWaitingAtASpawnPointThatGoesLeaveWithTheHelicopter) {
    constexpr uint32_t kModelledGrunt = 60520;
    // The grunt needs a real model here, because the test is about whether it still stands in the
    // world. Other file names are refused.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "grunt.gr2") return false;
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    AddMinion(kModelledGrunt, "Filename=grunt.gr2\n");
    TEntSpawn* spawn = MakeSpawn();
    TEntCharacter* minion = InBase(kModelledGrunt);
    ASSERT_NE(minion->GetClump(), nullptr);
    minion->AddToWorld();
    TEntWorldDominationManager* manager = Manager();
    manager->RequestMinion(kModelledGrunt, Region(0));
    Frame(manager, 0.1);
    TMissionOrder* order = manager->GetMissionOrder();
    ASSERT_NE(order, nullptr);
    order->SetSpawnPoint(spawn);
    GetMinionOrderManager()->AssignMinion(dynamic_cast<TEntMinion*>(minion), order);
    minion->MarkRemovedFromGame();
    // The order departs, but the transport is never processed: the minion stays with it as a
    // waiting character and his model stays in the world.
    Frame(manager, 6.0);
    ASSERT_EQ(enttest::SavedIDOf(manager, "WaitingForSpawn"), spawn->GetEntityID());
    ASSERT_EQ(spawn->GetTransport()->GetWaitingCharacters(), std::vector<TEntCharacter*>{minion});
    ASSERT_TRUE(minion->GetClump()->IsInWorld()) << "standing at the point";

    // Takes away the point the manager is waiting for. Its next frame must launch the helicopter
    // even though no transport ever took the minion.
    spawn->Destroy();
    EXPECT_FALSE(minion->IsInGame()) << "the world map's minion stays out for its helicopter";
    Frame(manager, 0.1);
    TEntWorldHelicopter* helicopter = FindHelicopter();
    ASSERT_NE(helicopter, nullptr);
    EXPECT_EQ(helicopter->GetStops().size(), 1u);
    EXPECT_FALSE(minion->IsInGame());
    // Being out of the game does not by itself remove the model, which stood in the world before
    // with the minion already marked as removed. The launch has to take it out.
    EXPECT_FALSE(minion->GetClump()->IsInWorld()) << "gone from the base";
    TElementClump::SetModelSource(nullptr);
}

// The mission's spawn point goes with its depot while its minion waits
// there: the order gathers at the other open spawn point, the minion comes
// back into the game to walk there, and the mission leaves by it.
TEST_F(WorldMinionDispatchTest, AMissionWhoseSpawnPointGoesGathersAtAnotherOne) {
    OpenGrid();
    TEntSpawn* spawns[2] = {MakeSpawn(), MakeSpawn()};
    TEntCharacter* minion = InBase(kGrunt);
    TEntWorldDominationManager* manager = Manager();
    manager->RequestMinion(kGrunt, Region(0));
    Frame(manager, 0.1);
    TMissionOrder* order = manager->GetMissionOrder();
    ASSERT_NE(order, nullptr);
    // The point is chosen by hand so that it is known which of the two is lost and which must be
    // picked next.
    order->SetSpawnPoint(spawns[0]);
    GetMinionOrderManager()->AssignMinion(dynamic_cast<TEntMinion*>(minion), order);
    minion->MarkRemovedFromGame();

    spawns[0]->Destroy();
    Frame(manager, 0.1);
    // The same order object goes on and keeps its minion; it is not replaced by a new one.
    ASSERT_EQ(manager->GetMissionOrder(), order);
    EXPECT_EQ(order->GetSpawnPoint(), spawns[1]);
    EXPECT_TRUE(minion->IsInGame()) << "walks to the new point";
    EXPECT_TRUE(order->IsAssigned(dynamic_cast<TEntMinion*>(minion)));

    // Marks the arrival at the second point by hand, as before. The six seconds that follow again
    // cover the whole wait.
    minion->MarkRemovedFromGame();
    Frame(manager, 6.0);
    EXPECT_EQ(enttest::SavedIDOf(manager, "WaitingForSpawn"), spawns[1]->GetEntityID());
    EXPECT_EQ(manager->GetAwayCount(kGrunt), 1);
}

TEST_F(WorldMinionDispatchTest, AReturnerFliesHomeAndComesInThroughASpawnPoint) {
    TEntWorldDominationManager* manager = Manager();
    TEntCharacter* minion = Arrive(Region(3), kGrunt);
    manager->AddAway(kGrunt);
    // No helicopter is out, so the recall itself launches one to fetch the minion, without a
    // mission order or a spawn point.
    manager->RecallMinion(kGrunt, Region(3));
    TEntWorldHelicopter* helicopter = FindHelicopter();
    ASSERT_NE(helicopter, nullptr);
    FlyOut(helicopter);
    EXPECT_EQ(helicopter->GetPosition(), GetPlaneSpawnWest()) << "someone aboard: home to the west";
    EXPECT_EQ(manager->GetWaitingToBeReturned(), std::vector<TEntCharacter*>{minion});

    // A frame without a spawn point must leave him on the waiting list; the point made next lets
    // the following frame bring him in.
    Frame(manager, 0.1);
    EXPECT_EQ(manager->GetWaitingToBeReturned().size(), 1u) << "no spawn point: they wait";
    MakeSpawn();
    Frame(manager, 0.1);
    EXPECT_TRUE(manager->GetWaitingToBeReturned().empty());
    EXPECT_EQ(manager->GetAwayCount(kGrunt), 0);
    // The recall had taken one off the committed count. Coming home gives it back, just as it
    // lowers the away count.
    EXPECT_EQ(manager->GetCommittedCount(kGrunt), 0);
}

TEST_F(WorldMinionDispatchTest, AReturnerAnotherRegionRequestsIsDroppedThere) {
    TEntWorldDominationManager* manager = Manager();
    Arrive(Region(3), kGrunt);
    manager->AddAway(kGrunt);
    // A request needs a free minion, so one has to be in the base even though the returner will be
    // the one to fill it.
    InBase(kGrunt);
    manager->RecallMinion(kGrunt, Region(3));
    manager->RequestMinion(kGrunt, Region(4));
    // The recall counts minus one and the request plus one.
    EXPECT_EQ(manager->GetCommittedCount(kGrunt), 0) << "one coming back, one asked for";
    TEntWorldHelicopter* helicopter = FindHelicopter();
    ASSERT_NE(helicopter, nullptr);
    FlyOut(helicopter);
    // The manager gets no frame in this test, so no order sends the grunt at home. Whoever arrives
    // in region 4 must be the returner.
    EXPECT_EQ(Region(3)->GetPresentCount(kGrunt), 0);
    EXPECT_EQ(Region(4)->GetPresentCount(kGrunt), 1) << "the returner is dropped where one is wanted";
    EXPECT_TRUE(manager->GetRequests().empty());
    EXPECT_TRUE(manager->GetWaitingToBeReturned().empty());
    // The returner has changed regions but not come home, so he still counts as away.
    EXPECT_EQ(manager->GetAwayCount(kGrunt), 1);
    EXPECT_EQ(manager->GetCommittedCount(kGrunt), 0);
    EXPECT_EQ(helicopter->GetPosition(), GetPlaneSpawnEast()) << "nobody aboard: leaves east";
}

TEST_F(WorldMinionDispatchTest, AHenchmanDueBackPostsHisReturnAndWaitsForASpawnPoint) {
    TEntWorldDominationManager* manager = Manager();
    TEntCharacter* henchman = InBase(kHenchman);
    manager->AddReturningHenchman(henchman, 15.0f);
    EXPECT_TRUE(manager->IsReturningHenchman(henchman));
    EXPECT_FALSE(manager->IsReturningHenchman(InBase(kGrunt))) << "not a henchman";
    // Earlier events are cleared so that the one found below can only be the henchman's return.
    GetATNManager()->ClearEvents();
    Frame(manager, 14.0);
    EXPECT_TRUE(manager->GetWaitingToBeReturned().empty());
    // 14 + 1 seconds reach the delay of 15 exactly, which is enough. With no spawn point he then
    // stays on the waiting list.
    Frame(manager, 1.0);
    ASSERT_EQ(GetATNManager()->GetPendingEvents().size(), 1u);
    EXPECT_EQ(GetATNManager()->GetPendingEvents()[0].GetEvent(), EVENT_HENCHMAN_RETURNED);
    EXPECT_EQ(manager->GetWaitingToBeReturned(), std::vector<TEntCharacter*>{henchman});
    EXPECT_TRUE(manager->GetReturningHenchmen().empty());
}

TEST_F(WorldMinionDispatchTest, TheRecordRoundTripsAndTheCountsAreRebuilt) {
    TEntWorldDominationManager* manager = Manager();
    TEntCharacter* filled = InBase(kGrunt);
    InBase(kGrunt);
    TEntCharacter* waiting = InBase(kGrunt);
    TEntCharacter* henchman = InBase(kHenchman);
    manager->RequestMinion(kGrunt, Region(0));
    manager->RequestMinion(kGrunt, Region(1));
    // One request is filled and the other left open, so the record holds both kinds and the frame
    // still has a reason to make an order.
    manager->FillRequest(filled);
    Frame(manager, 0.1); // the order for the unfilled request
    ASSERT_NE(manager->GetMissionOrder(), nullptr);
    // Flown back and due back: each once away and no longer committed.
    manager->AddWaitingToBeReturned(waiting);
    manager->AddReturningHenchman(henchman, 30.0f);
    // The counts are set by hand to what a load rebuilds from the two lists above; otherwise the
    // comparison with the copy could not hold.
    for (uint32_t id : {kGrunt, kHenchman}) {
        manager->AddAway(id);
        manager->SubtractCommitted(id, 1);
    }
    manager->AddWorldModifier(2, 10);
    // A minion of a third kind flagged to come back from region 2 (his
    // counts are the region's share, rebuilt when the region loads).
    AddMinion(60520, "");
    TEntWorldRegion* flagged = Region(2);
    Arrive(flagged, 60520);
    manager->RecallMinion(60520, flagged);

    std::string text = enttest::SavedRecord(manager);
    for (const char* key :
         {"MissionOrder=", "WaitingToBeReturned=", "ReturningHenchman=", "ReturningDelay=30.000000", "ReturnRequest="})
        EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    int32_t away = manager->GetAwayCount(kGrunt), committed = manager->GetCommittedCount(kGrunt);
    int32_t henchmenAway = manager->GetAwayCount(kHenchman), henchmenCommitted = manager->GetCommittedCount(kHenchman);

    TEntWorldDominationManager* copy = Loaded(text);
    // Saving the copy must give the same text, so nothing in the record may be lost, added or put
    // in another order by the load.
    EXPECT_EQ(enttest::SavedRecord(copy), text);
    // The same pointer is expected: the copy looks the order up and does not make a second one for
    // the same request.
    EXPECT_EQ(copy->GetMissionOrder(), manager->GetMissionOrder()) << "found in the order manager";
    EXPECT_EQ(copy->GetReturnRequests(), std::vector<TEntWorldRegion*>{flagged});
    EXPECT_EQ(copy->GetAwayCount(kGrunt), away);
    EXPECT_EQ(copy->GetCommittedCount(kGrunt), committed);
    EXPECT_EQ(copy->GetAwayCount(kHenchman), henchmenAway);
    EXPECT_EQ(copy->GetCommittedCount(kHenchman), henchmenCommitted);

    // In an island transfer the order and spawn point stay behind; with a
    // filled request the restored world flies at once.
    GetIslandTransfer().SetTransferring(true);
    std::string transfer = enttest::SavedRecord(manager);
    EXPECT_EQ(transfer.find("MissionOrder"), std::string::npos);
    TEntWorldDominationManager* restored = Loaded(transfer);
    GetIslandTransfer().SetTransferring(false);
    EXPECT_EQ(restored->GetMissionOrder(), nullptr) << "ordered by the frame, after the launch";
    Frame(restored, 0.1);
    TEntWorldHelicopter* helicopter = FindHelicopter();
    ASSERT_NE(helicopter, nullptr) << "forced launch";
    EXPECT_EQ(helicopter->GetStops().size(), 1u) << "the filled request's minion flies";
    ASSERT_NE(restored->GetMissionOrder(), nullptr) << "made anew for the unfilled request";
    // The original's order still exists, so a different pointer shows that the restored manager
    // made its own.
    EXPECT_NE(restored->GetMissionOrder(), manager->GetMissionOrder());
    // Both are extra managers beside the fixture's, so the test ends them itself.
    copy->Destroy();
    restored->Destroy();
}

// A request made after the frame's order step is saved before it has its
// mission order: the loaded game orders it at its next frame, as the saved
// game does, and a save before that frame writes what was read.
TEST_F(WorldMinionDispatchTest, ARequestSavedBeforeItsOrderIsOrderedAtTheNextFrameAfterALoad) {
    InBase(kGrunt);
    TEntWorldDominationManager* manager = Manager();
    manager->RequestMinion(kGrunt, Region(0));
    // No frame has run since the request, which is exactly the state the record has to carry.
    ASSERT_EQ(manager->GetMissionOrder(), nullptr);
    const std::string text = enttest::SavedRecord(manager);

    TEntWorldDominationManager* copy = Loaded(text);
    EXPECT_EQ(copy->GetMissionOrder(), nullptr);
    EXPECT_EQ(enttest::SavedRecord(copy), text);
    Frame(copy, 0.1);
    ASSERT_NE(copy->GetMissionOrder(), nullptr);
    EXPECT_EQ(copy->GetMissionOrder()->GetRequiredMinionDescIDs(), std::vector<uint32_t>{kGrunt});
    // The load rebuilds the count and the order made afterwards must not add to it: one request,
    // one committed.
    EXPECT_EQ(copy->GetCommittedCount(kGrunt), 1);
    copy->Destroy();
}

TEST_F(WorldMinionDispatchTest, AHelicopterRecordRoundTripsAndDeliversAfterLoading) {
    TEntWorldDominationManager* manager = Manager();
    TEntCharacter* passenger = InBase(kGrunt);
    TEntCharacter* returner = InBase(kGrunt);
    // Tells the region directly that a grunt is wanted. Without an open request it would refuse
    // the passenger when he arrives.
    Region(5)->AddRequested(kGrunt);
    TEntWorldHelicopter* helicopter = manager->LaunchHelicopter();
    ASSERT_NE(helicopter, nullptr);
    helicopter->AddPassenger(passenger, Region(5));
    // A pickup is a stop with no minion to drop, so in the record its region line has no minion
    // line after it.
    helicopter->AddPickup(Region(6));
    std::string text = enttest::SavedRecord(helicopter);
    EXPECT_NE(text.find("Region=" + std::to_string(Region(5)->GetEntityID()) +
                        "\nMinion=" + std::to_string(passenger->GetEntityID()) +
                        "\nRegion=" + std::to_string(Region(6)->GetEntityID()) + "\n---\n"),
              std::string::npos)
        << text;
    // The returner is written into the text, just before the closing line, because no call above
    // puts one aboard.
    text.insert(text.rfind("---"), "Returner=" + std::to_string(returner->GetEntityID()) + "\n");
    // The original goes before its record is loaded, so that the passenger is not carried and
    // delivered twice.
    helicopter->Destroy();

    auto* copy = dynamic_cast<TEntWorldHelicopter*>(Make(TEntWorldDominationManager::kHelicopterDescriptionID));
    // A line after the record checks that Load stops at its own closing line. The 0 from
    // MatchKeyword is the index of the keyword matched.
    enttest::TTextSource source(text + "NextBlock\n");
    copy->Load(source.Filter());
    EXPECT_EQ(MatchKeyword(&source.Filter(), 1, "NextBlock"), 0) << "the next block's line is left";
    copy->PostLoad();
    copy->AddToGame(manager->GetPlayer());
    EXPECT_EQ(enttest::SavedRecord(copy), text);
    // Neither count was touched when the helicopter was filled, so both values come from loading
    // the record.
    EXPECT_EQ(manager->GetAwayCount(kGrunt), 2) << "a passenger and a returner";
    EXPECT_EQ(manager->GetCommittedCount(kGrunt), -1) << "the returner is no longer promised";
    FlyOut(copy);
    EXPECT_EQ(Region(5)->GetPresentCount(kGrunt), 1);
    EXPECT_EQ(manager->GetWaitingToBeReturned(), std::vector<TEntCharacter*>{returner});
}

TEST_F(WorldMinionDispatchTest, AStopWhoseRegionIsGoneLoadsItsMinionsCountedAsReturners) {
    // The change of the committed count when a helicopter record with the
    // lines is loaded.
    auto committedAfterLoading = [this](const std::string& lines) {
        // An unused helicopter supplies a valid record, and the lines under test are put in before
        // its closing line.
        TEntity* empty = Make(TEntWorldDominationManager::kHelicopterDescriptionID);
        std::string text = enttest::SavedRecord(empty);
        empty->Destroy();
        text.insert(text.rfind("---"), lines);
        TEntity* copy = Make(TEntWorldDominationManager::kHelicopterDescriptionID);
        enttest::TTextSource source(text);
        copy->Load(source.Filter());
        // The count is read between Load and PostLoad because PostLoad is what changes it.
        // Returning the difference keeps one call's result apart from what earlier calls left
        // behind.
        const int32_t before = Manager()->GetCommittedCount(kGrunt);
        copy->PostLoad();
        const int32_t change = Manager()->GetCommittedCount(kGrunt) - before;
        copy->Destroy();
        return change;
    };
    const std::string minion = std::to_string(InBase(kGrunt)->GetEntityID());
    const int32_t asReturner = committedAfterLoading("Returner=" + minion + "\n");
    EXPECT_EQ(asReturner, -1);
    // 999999 is no entity, so the stop cannot be rebuilt. Its minion is then counted as a
    // returner, with the same change of -1.
    EXPECT_EQ(committedAfterLoading("Region=999999\nMinion=" + minion + "\n"), asReturner);
}

// The clumps standing in the world.
size_t ClumpsIn(T3DWorld* world) {
    const std::vector<TElementClump*>& clumps = world->GetClumps();
    // The world's list can hold null entries, so its size is not the number of clumps.
    return size_t(std::count_if(clumps.begin(), clumps.end(), [](const TElementClump* c) { return c != nullptr; }));
}

TEST_F(WorldMinionDispatchTest, AHelicopterFliesOnTheTableAndIsDrawnWithItUntilItEnds) {
    TEntityDescription* plain = FindEntityDescription(kHelicopter);
    // The plain description has no model. It is taken out of both lists before the delete, and one
    // with a file name is added under the same number.
    GetEntityDescriptions()->Remove(plain);
    mDescriptions.erase(std::find(mDescriptions.begin(), mDescriptions.end(), plain));
    delete plain;
    AddDescription(kHelicopter, "WorldHelicopter", "Filename=helicopter.gr2\nSpeed=100\n");
    TEntCharacter* passenger = InBase(kGrunt);
    Region(5)->AddRequested(kGrunt);
    TEntWorldHelicopter* helicopter = Manager()->LaunchHelicopter();
    ASSERT_NE(helicopter, nullptr);
    helicopter->AddPassenger(passenger, Region(5));
    ASSERT_NE(helicopter->GetClump(), nullptr);
    EXPECT_FALSE(helicopter->IsOnTable()) << "no table yet";

    // The world map opened during the flight takes the model in.
    auto* table = new TWorldMapTableScene;
    table->SetActive(true);
    // The table may have clumps of its own, so the count before the helicopter joins is kept to
    // compare with.
    const size_t bare = ClumpsIn(table->Get3DWorld());
    // The helicopter joins the table in its own frame; creating the table does not fetch it.
    Frame(helicopter, 0.1);
    ASSERT_TRUE(helicopter->IsOnTable());
    EXPECT_EQ(ClumpsIn(table->Get3DWorld()), bare + 1);
    const int drawn = helicopter->GetClump()->GetDrawCount();
    // Rendering the table's world once must draw the model once, measured as a difference because
    // it may have been drawn before.
    table->Get3DWorld()->Render();
    EXPECT_EQ(helicopter->GetClump()->GetDrawCount(), drawn + 1) << "drawn with the table";

    FlyOut(helicopter);
    EXPECT_EQ(Region(5)->GetPresentCount(kGrunt), 1);
    // The helicopter is held: its address can be looked for.
    for (const TElementClump* clump : table->Get3DWorld()->GetClumps())
        EXPECT_TRUE(!clump || clump->GetUserPointer() != helicopter) << "gone with the helicopter";
    table->SetFinished();
}

TEST_F(WorldMinionDispatchTest, AHelicopterWithoutSpeedIsReportedAndFliesAtTheDefault) {
    // The capture has to exist before the description is added, because the report is made while
    // it is being read.
    TDebugCapture capture;
    auto* description = dynamic_cast<TEntWorldHelicopterDescription*>(AddDescription(60505, "WorldHelicopter"));
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(capture.Has("Speed must be above 0")) << capture.Text();
    // At speed 0 a helicopter would never reach a stop, so the default takes the place of the
    // value left out.
    EXPECT_EQ(description->mSpeed, TEntWorldHelicopterDescription::kDefaultSpeed);
}

TEST_F(WorldMinionDispatchTest, PlanesFlyBetweenTheTableModelsDummies) {
    // The object name picks the dummy: "Japan" belongs to "Pos_Dummy_Plane_Japan" in the table
    // model's text below.
    AddDescription(60530, "WorldRegion", "ObjName=Japan\n");
    auto* japan = dynamic_cast<TEntWorldRegion*>(Make(60530, TVector3(1.0f, 2.0f, 0.0f)));
    ASSERT_NE(japan, nullptr);
    const TVector3 origin(0.0f, 0.0f, 0.0f);
    // With no table model to read, a region answers with its own position and null with the
    // origin, so callers get a usable point in both cases.
    EXPECT_EQ(GetPlanePosition(japan), TVector3(1.0f, 2.0f, 0.0f)) << "no table: the region's own place";
    EXPECT_EQ(GetPlanePosition(nullptr), origin);

    // The source is set in the middle of the test, and the answers must change with it: the
    // lookups made without a model may not be remembered.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "WorldMap_Table_A.gr2") return false;
        text = "Mesh=table\nVertex=0,0,0,0,0,1\nDummy=Pos_Dummy_PlaneSpawn_West,-120,0,10,0,1,0\n"
               "Dummy=Pos_Dummy_Plane_Japan,85,25,10,0,1,0\n";
        return true;
    });
    EXPECT_EQ(GetPlanePosition(japan), TVector3(85.0f, 25.0f, 10.0f));
    EXPECT_EQ(GetPlaneSpawnWest(), TVector3(-120.0f, 0.0f, 10.0f));
    EXPECT_EQ(GetPlaneSpawnEast(), TVector3(1000.0f, 0.0f, 0.0f)) << "a missing dummy: far out east";
    // The model is there now but has no dummy for this region, so the fallback works for each
    // region separately.
    EXPECT_EQ(GetPlanePosition(Region(0)), Region(0)->GetPosition()) << "no dummy of its name";
    TElementClump::SetModelSource(nullptr);
    japan->Destroy();
}

} // namespace
