// A depot that made its own spawn point takes it along when it burns down.
// Everyone still on the way out through that spawn point holds it by its
// ID: the evacuation and the mission order wait for a spawn point, the
// world map launches the helicopter the gathered minions were waiting for,
// and a leaving agent group and its escape book another spawn point. A
// mission asked for while the base moves away takes nobody.
#include "DravexGame/AI/Agent/AgentEscapeActions.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveObjectToDepotOrder.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/WorldMap/WorldHelicopter.h"

namespace spawnholdertest {

using namespace worldmaptest;

class SpawnPointHolderTest : public TWorldMapFixture {
protected:
    // The world map asks for a grunt, and the volunteer takes the mission
    // order that leaves by a spawn point (null when none was made).
    TMissionOrder* SendOnMission(TEntMinion* volunteer) {
        Manager()->RequestMinion(kGrunt, Region(0));
        Frame(Manager(), 0.1);
        TMissionOrder* mission = Manager()->GetMissionOrder();
        if (mission) GetMinionOrderManager()->AssignMinion(volunteer, mission);
        return mission;
    }
    static constexpr uint32_t kGrunt = 60610;
    static constexpr uint32_t kVehicle = 60611;
    static constexpr uint32_t kSpawn = 60612;
    static constexpr uint32_t kDepot = 60613;
    static constexpr uint32_t kPlainDepot = 60614;

    void SetUp() override {
        TWorldMapFixture::SetUp();
        CreateGameTaskManager();
        CreateSpecialEffectsGlobals(nullptr);
        CreateMinionOrderManager();
        OpenGrid();
        AddMinion(kGrunt, "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        AddDescription(kVehicle, "Vehicle", "---\n---\nVehicleMovementSpeed=10\n---\n");
        AddDescription(kSpawn, "Spawn",
                       "---\n---\nVehicleDescriptionID=" + std::to_string(kVehicle) + "\nAcceptsEscapees=true\n");
        // Set on fire, the depot burns down in its first half-second frame
        // and takes its own spawn point along.
        AddDescription(kDepot, "Depot", "Health=0.5\nIsSpawnOfType=" + std::to_string(kSpawn) + "\n");
        AddDescription(kPlainDepot, "Object");
        agenttest::AddAgentDescription(agenttest::kAgent, "Health=100\n");
        agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
    }
    void TearDown() override {
        ResetIslandTransfer();
        agenttest::DestroyAllEntitiesAndEvents();
        DestroyMinionOrderManager();
        DestroySpecialEffectsGlobals();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        TWorldMapFixture::TearDown();
    }

    static TPlayer* Local() { return GetGameSession()->GetLocalPlayer(); }

    // A depot of the player with the spawn point it makes for itself.
    TEntDepot* BurnableDepot(const TVector3& position) {
        auto* depot = dynamic_cast<TEntDepot*>(Make(kDepot, position));
        depot->AddToGame(Local());
        return depot;
    }
    // A spawn point of the level, linked to a depot of its own.
    TEntSpawn* OtherSpawn(const TVector3& position) {
        auto* spawn = dynamic_cast<TEntSpawn*>(Make(kSpawn, position));
        spawn->AddToGame(GetGameSession()->GetNeutralPlayer());
        spawn->SetLinkedDepot(Make(kPlainDepot, TVector3(position.x + 2.0f, position.y, position.z)));
        return spawn;
    }
    TEntMinion* Grunt(const TVector3& position) {
        auto* minion = dynamic_cast<TEntMinion*>(Make(kGrunt, position));
        minion->AddToGame(Local());
        return minion;
    }
    // The game's frames: the session (the island transfer), every entity
    // (the depot's burning among them), then the minion orders' task.
    void Frames(int count, double seconds = 0.5) {
        for (int i = 0; i < count; ++i) {
            mClock.Step(seconds);
            GetGameSession()->Process();
            ProcessEntities();
            GetMinionOrderManager()->Process();
        }
    }
    static bool Waits(TEntMinion* minion) {
        TCEntityAction* action = minion->GetCurrentAction();
        return action && action->GetType() == kActionWait;
    }
};

// The mission order, a leaving agent group and its leader's escape hold the
// spawn point of a depot that burns down.
TEST_F(SpawnPointHolderTest, ABurntDepotsSpawnPointSendsTheMissionsMinionBackAndTheEscapeOnAnother) {
    TEntDepot* depot = BurnableDepot(TVector3(10.0f, 10.0f, 0.0f));
    auto* spawn = dynamic_cast<TEntSpawn*>(depot->GetSpawnPoint());
    ASSERT_NE(spawn, nullptr);
    const uint32_t spawnID = spawn->GetEntityID();

    // The world map's mission leaves by it.
    TEntMinion* volunteer = Grunt(TVector3(6.0f, 4.0f, 0.0f));
    TEntWorldDominationManager* manager = Manager();
    TMissionOrder* mission = SendOnMission(volunteer);
    ASSERT_NE(mission, nullptr);
    ASSERT_EQ(mission->GetSpawnPoint(), spawn);

    // A leaving agent group books it and its leader's escape heads for it.
    TEntAgentGroup* group = agenttest::MakeGroup();
    TEntAgent* leader = agenttest::MakeAgent(TVector3(20.0f, 20.0f, 0.0f));
    group->AddMember(leader);
    group->ForceLeave();
    ASSERT_EQ(group->GetBehaviourKind(leader), kBehaviourEscape);
    ASSERT_EQ(group->GetEscapeSpawn(), spawn);
    EXPECT_EQ(spawn->GetBookings(), 1);
    TAgentActionEscapeToSpawn escape;
    ASSERT_GT(escape.Evaluate(leader), 0.0f);
    escape.Start(leader);
    EXPECT_FALSE(escape.IsFinished(leader));
    EXPECT_EQ(escape.GetSpawn(), spawn);

    // Another way out, which none of them has chosen.
    TEntSpawn* other = OtherSpawn(TVector3(24.0f, 6.0f, 0.0f));

    depot->SetOnFire(true);
    Frames(1);
    EXPECT_TRUE(depot->IsDestroyed());
    TEntity* gone = FindEntity(spawnID);
    EXPECT_TRUE(!gone || gone->IsDestroyed()) << "the spawn point went with its depot";

    // The only other way out is booked by the group: the mission lets its
    // volunteer go back to the base rather than wait for ever, and the
    // request waits, unfilled, for the next mission.
    Frames(30);
    EXPECT_EQ(dynamic_cast<TMissionOrder*>(volunteer->GetOrder()), nullptr);
    EXPECT_TRUE(volunteer->IsInGame());
    ASSERT_EQ(manager->GetRequests().size(), 1u);
    EXPECT_EQ(manager->GetRequests().front().mFilledBy, nullptr);

    EXPECT_TRUE(escape.IsFinished(leader)) << "its spawn point gone, the escape ends";
    EXPECT_EQ(group->GetBehaviourKind(leader), kBehaviourEscape);
    EXPECT_EQ(group->GetEscapeSpawn(), other) << "the group books the other spawn point";
    EXPECT_EQ(other->GetBookings(), 1);
    ASSERT_GT(escape.Evaluate(leader), 0.0f);
    EXPECT_EQ(escape.GetSpawn(), other);
}

// The island transfer's evacuation leaves by the spawn point of a depot and
// its move orders carry the base's loot into that depot. Once the depot has
// burnt down, taking its spawn point along, the evacuation waits for a
// spawn point and a move order has nowhere to carry its loot: its carrier
// leaves it, and it waits.
TEST_F(SpawnPointHolderTest, ABurntTransferDepotLeavesTheEvacuationAndItsMoveOrdersWaiting) {
    constexpr uint32_t kLoot = 60615;
    AddDescription(kLoot, "Object", "IsTransferLoot\n");
    TEntDepot* depot = BurnableDepot(TVector3(10.0f, 10.0f, 0.0f));
    auto* loot = dynamic_cast<TEntObject*>(Make(kLoot, TVector3(20.0f, 20.0f, 0.0f)));
    loot->AddToGame(Local());
    TIslandTransfer& transfer = GetIslandTransfer();
    transfer.Begin();
    TEvacuateIslandOrder* evacuation = transfer.GetEvacuationOrder();
    ASSERT_NE(evacuation, nullptr);
    ASSERT_EQ(evacuation->GetSpawnPoint(), depot->GetSpawnPoint());
    EXPECT_EQ(transfer.GetTransferDepot(), depot);
    ASSERT_EQ(transfer.GetMoveOrders().size(), 1u);
    TMoveObjectToDepotOrder* move = transfer.GetMoveOrders().front();
    ASSERT_EQ(move->GetDepot(), depot);
    TEntMinion* evacuee = Grunt(TVector3(4.0f, 4.0f, 0.0f));
    GetMinionOrderManager()->AssignMinion(evacuee, evacuation);
    TEntMinion* carrier = Grunt(TVector3(16.0f, 20.0f, 0.0f));
    GetMinionOrderManager()->AssignMinion(carrier, move);
    ASSERT_EQ(carrier->GetOrder(), move);

    depot->SetOnFire(true);
    Frames(6);
    ASSERT_TRUE(depot->IsDestroyed());
    EXPECT_EQ(evacuation->GetSpawnPoint(), nullptr);
    EXPECT_EQ(transfer.GetTransferDepot(), nullptr);
    EXPECT_EQ(move->GetDepot(), nullptr);
    EXPECT_EQ(move->GetPriority(), kPriorityNone) << "it waits for no minion";
    EXPECT_NE(carrier->GetOrder(), move) << "the carrier has nowhere to go";
    EXPECT_FALSE(move->IsDelivered());
    EXPECT_EQ(transfer.GetMoveOrders().size(), 1u) << "still the transfer's";
    EXPECT_TRUE(loot->IsActive()) << "the loot was not packed for nothing";

    Frames(30);
    EXPECT_EQ(evacuee->GetOrder(), evacuation);
    EXPECT_TRUE(Waits(evacuee)) << "the evacuation waits for a spawn point";
    EXPECT_TRUE(evacuee->IsInGame());
}

// The gathered minions wait at the spawn point for its vehicle; once the
// spawn point has gone with its depot, the world map flies them out.
TEST_F(SpawnPointHolderTest, MinionsGatheredAtABurntDepotsSpawnPointFlyOut) {
    TEntDepot* depot = BurnableDepot(TVector3(10.0f, 10.0f, 0.0f));
    TEntMinion* volunteer = Grunt(TVector3(6.0f, 4.0f, 0.0f));
    TEntWorldDominationManager* manager = Manager();
    ASSERT_NE(SendOnMission(volunteer), nullptr);
    volunteer->MarkRemovedFromGame(); // walked off at the depot point
    Frame(manager, 6.0);
    ASSERT_EQ(manager->GetMissionOrder(), nullptr);
    ASSERT_NE(depot->GetSpawnPoint(), nullptr);
    ASSERT_EQ(enttest::SavedIDOf(manager, "WaitingForSpawn"), depot->GetSpawnPoint()->GetEntityID());
    EXPECT_EQ(manager->GetRequests().size(), 1u);

    depot->SetOnFire(true);
    Frames(3);
    ASSERT_TRUE(depot->IsDestroyed());
    EXPECT_EQ(enttest::SavedIDOf(manager, "WaitingForSpawn"), 0u);
    bool helicopter = false;
    EntityHashTable.ForEach([&](TEntity* entity) {
        helicopter = helicopter || (dynamic_cast<TEntWorldHelicopter*>(entity) && entity->IsActive());
    });
    EXPECT_TRUE(helicopter) << "the helicopter takes them";
    EXPECT_TRUE(manager->GetRequests().empty()) << "the filled request boarded";
}

// The base moving to another island finishes a mission's minions. A grunt
// asked for while the game stands still behind the transfer's message is
// not taken by the mission already gathering (it would be dropped at once
// and taken again, frame after frame): its request waits unfilled, and the
// grunt joins the evacuation once the game runs.
TEST_F(SpawnPointHolderTest, AMissionTakesNoMinionWhileTheBaseMoves) {
    BurnableDepot(TVector3(10.0f, 10.0f, 0.0f));
    TEntMinion* first = Grunt(TVector3(6.0f, 4.0f, 0.0f));
    TEntMinion* second = Grunt(TVector3(4.0f, 6.0f, 0.0f));
    TEntWorldDominationManager* manager = Manager();
    manager->RequestMinion(kGrunt, Region(0));
    Frames(4);
    TMissionOrder* mission = manager->GetMissionOrder();
    ASSERT_NE(mission, nullptr);
    ASSERT_EQ(mission->GetAssignedCount(), 1) << "the frames gather one grunt";
    TEntMinion* asked = mission->GetAssignedMinions().front() == first ? second : first;

    TIslandTransfer& transfer = GetIslandTransfer();
    transfer.SetTargetLevel("Desert Two.lay");
    transfer.Begin();
    manager->RequestMinion(kGrunt, Region(1));
    int onMission = 0;
    for (int i = 0; i < 40; ++i) {
        Frames(1, 0.0);
        if (asked->GetOrder() == mission) ++onMission;
    }
    EXPECT_EQ(onMission, 0);
    EXPECT_EQ(manager->GetMissionOrder(), mission);
    ASSERT_EQ(manager->GetRequests().size(), 2u);
    EXPECT_EQ(manager->GetRequests().back().mFilledBy, nullptr);

    Frames(10);
    EXPECT_EQ(asked->GetOrder(), transfer.GetEvacuationOrder());
}

} // namespace spawnholdertest
