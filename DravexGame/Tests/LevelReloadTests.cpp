// What a level saved and loaded again keeps of work under way: a scripted
// waypoint still waiting in its queue, a torture order waiting for the slots
// another one holds, the link of a set piece to its structure, the time
// an interaction has left, the delays of a minion order, the order in which
// an agent's behaviour scores its actions, and a blow an attack has already
// dealt. And a saved level edited by hand: a record that names what it may
// not hold is refused or loses the reference, and the game plays on; and
// what a save refused at its end leaves: nothing.
#include "DravexGame/AI/AreaEffect.h"
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/Orders/AttackOrder.h"
#include "DravexGame/AI/Minion/Orders/ConversationOrder.h"
#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveObjectToDepotOrder.h"
#include "DravexGame/AI/Minion/Orders/ExtinguishFiresOrder.h"
#include "DravexGame/AI/Minion/Orders/MoneyOrders.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"
#include "DravexGame/AI/Minion/Orders/PatrolOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveToLocationOrder.h"
#include "DravexGame/AI/Minion/Orders/ResearchConsiderationOrder.h"
#include "DravexGame/AI/Minion/Orders/ResearchOrder.h"
#include "DravexGame/AI/Minion/Orders/RetrieveFromRackOrder.h"
#include "DravexGame/AI/Minion/Orders/TortureOrder.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AnimCallbacks.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterScales.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/FireSafetyLocker.h"
#include "DravexGame/Entities/FreezerRack.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/Entities/SetPiece.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/Visuals/EmitterEffects/FirePhysics.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "DravexGame/Visuals/EmitterEffects/Weather.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kWalker = 3101;
constexpr uint32_t kRack = 3102;
constexpr uint32_t kGate = 3103;
constexpr uint32_t kStall = 3104;
constexpr uint32_t kBench = 3105;
constexpr uint32_t kFighter = 3106;
constexpr uint32_t kKnife = 3107;
constexpr uint32_t kVictim = 3108;
constexpr uint32_t kMinion = 3109;
constexpr uint32_t kWorker = 3120;
constexpr uint32_t kScientist = 3121;

// An open level of 8 x 8 walkable tiles in a scratch tree whose bin/ is the
// working directory, so that the layout directory is
// <root>/DynamicResources/Layouts; the level is loaded before each test.
class LevelReloadTest : public testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        mOldCwd = cwd;
        fs::create_directories(mDir / "bin");
        fs::create_directories(mDir / "Resource");
        fs::create_directories(Layouts() / "Saves");
        ASSERT_EQ(chdir((mDir / "bin").c_str()), 0);
        Win32FreezePerformanceCounter();
        GetGameTimer().ResetFrame();
        TEntSceneryDescription* floor = worldtest::AddSceneryDescription(20000);
        floor->mIsWalkable = true;
        floor->SetConstructedFrom(floor);
        ReleaseWorldGrid();
        CreateGameTaskManager();
        CreateMinionOrderManager();
        std::string rows;
        for (int row = 0; row < 8; ++row) rows += "20000A,20000A,20000A,20000A,20000A,20000A,20000A,20000A\n";
        std::ofstream(Layouts() / "Open.lay", std::ios::binary)
            << "// an open level\nLayoutSkin=Jungle\nDateAndTime=2004, 365, 86399\nGridDimensions=8,8\n" + rows +
                   "\nStartEntityList\nEndEntityList\n";
        mHook = Win32AddDebugOutputHook([this](const char* text) { mDebug += text; });
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
    }
    void TearDown() override {
        agenttest::DestroyAllEntitiesAndEvents();
        GetAgentBehaviours().Reset();
        DestroyMinionOrderManager();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        GetWorldGrid().Reset();
        ReleaseWorldGrid();
        ClearPlanningQueue(); // the routes of the minions gone wait their turn no more
        worldtest::ClearDescriptions();
        ResetKeywordLine();
        Win32ThawPerformanceCounter();
        Win32RemoveDebugOutputHook(mHook);
        TElementClump::SetModelSource(nullptr);
        EXPECT_EQ(chdir(mOldCwd.c_str()), 0);
    }
    fs::path Layouts() const { return fs::path(mDir.Path()) / "DynamicResources" / "Layouts"; }
    // The level saved, torn down and read back through the level file, with
    // a fresh order manager as the game's level load makes.
    static void SaveAndLoad(const std::function<void()>& tearDown = {}) {
        ASSERT_EQ(worldtest::SaveLayout("Saves/Reload"), 0);
        if (tearDown) tearDown();
        ASSERT_EQ(TearDownAndLoad("Saves/Reload"), 0);
    }
    // The game torn down and the saved level read back: the load's result.
    static int TearDownAndLoad(const char* name) {
        agenttest::DestroyAllEntitiesAndEvents();
        DestroyMinionOrderManager();
        GetGameTaskManager()->DestroyAll();
        CreateMinionOrderManager();
        return worldtest::LoadLayout(name);
    }
    // The level saved, its text changed by the edit as a hand would change
    // the file, and read back as SaveAndLoad does: the load's code.
    int SaveEditAndLoad(const std::function<void(std::string&)>& edit) {
        if (int saved = worldtest::SaveLayout("Saves/Edited")) return saved;
        const fs::path file = Layouts() / "Saves" / "Edited.lay";
        std::string text = worldtest::ReadWholeFile(file);
        edit(text);
        std::ofstream(file, std::ios::binary) << text;
        agenttest::DestroyAllEntitiesAndEvents();
        DestroyMinionOrderManager();
        GetGameTaskManager()->DestroyAll();
        CreateMinionOrderManager();
        mDebug.clear();
        return worldtest::LoadLayout("Saves/Edited");
    }
    // The first from in the text becomes to.
    static void Replace(std::string& text, const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " is not in\n" << text;
        text.replace(at, from.size(), to);
    }
    // Frames of the game: the timer, every entity and the game's task pass
    // (the minion orders among them).
    static void Frames(int count) {
        for (int frame = 0; frame < count; ++frame) {
            Step(1.0 / 30.0);
            ProcessEntities();
            GetGameTaskManager()->Process();
        }
    }
    // A torture rack in service at (8, 8): its prisoner's hotspot, the
    // further hotspots and the slots given; the agents' description beside it.
    static TEntObject* MakeRack(const std::string& hotspots, const std::string& slots) {
        agenttest::AddAgentDescription(agenttest::kAgent,
                                       "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Rack\nHotspot\nHotspotName=pos_dummy_prisoner\n"
                                      "HotspotPosition=0,0,0\n" +
                                          hotspots + "---\nHealth=100\n---\n---\n" + slots,
                                      std::to_string(kRack) + "_Rack.desc");
        auto* rack = dynamic_cast<TEntObject*>(
            CreateEntity(kRack, TVector3(8.0f, 8.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        if (!rack) return nullptr;
        rack->AddToGame(nullptr);
        rack->SetStatus(0);
        return rack;
    }
    // A torture of the victim on the rack, named by the victim as the order
    // that deals with it, as a prisoner's torture is made: an order about an
    // incapacitated character that the character does not name goes at the
    // load.
    static TTortureOrder* NewTorture(TEntCharacter* victim, TEntObject* rack) {
        auto* order = new TTortureOrder(victim, rack);
        victim->SetIncapacitatedOrderID(uint32_t(order->GetOrderID()));
        return order;
    }
    static void Step(double seconds) {
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetGameTimer().Update();
    }
    // A frame of the game and of its effects.
    static void GameAndEffectsFrame() {
        Frames(1);
        GetEffectInterfaceManager()->Process();
        ParticleSystemManager->Process();
    }

    TScratchDir mDir;
    std::string mOldCwd;
    std::string mDebug;
    int mHook = 0;
};

// A waypoint queued behind a wait starts, after the load, where its owner
// stands: the height blends from the owner's height, not from the saved
// start it never had.
TEST_F(LevelReloadTest, AQueuedScriptedWaypointStartsFromItsOwnersHeightAfterALoad) {
    worldtest::AddDescription(kWalker, "Character", "Walker");
    TEntity* made = CreateEntity(kWalker, TVector3(3.0f, 5.0f, 0.5f), kIdentityOrientation, NewEntityID());
    auto* walker = dynamic_cast<TEntCharacter*>(made);
    ASSERT_NE(walker, nullptr);
    walker->AddToGame(nullptr);
    const uint32_t id = walker->GetEntityID();
    walker->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 0);
    walker->QueueAction(new TCEntityActionMoveToScriptedWaypoint(TVector3(11.0f, 5.0f, 4.5f)), 0);
    SaveAndLoad();

    walker = dynamic_cast<TEntCharacter*>(FindEntity(id));
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(walker->FindActionOfType(kActionMoveToScriptedWaypoint), nullptr);
    for (int frame = 0; frame < 60 && walker->FindActionOfType(kActionWait); ++frame) {
        Step(1.0 / 30.0);
        walker->Process();
    }
    ASSERT_EQ(walker->FindActionOfType(kActionWait), nullptr);
    // The first frames of the walk: the height stays near where it started.
    for (int frame = 0; frame < 3; ++frame) {
        Step(1.0 / 30.0);
        walker->Process();
    }
    ASSERT_NE(walker->FindActionOfType(kActionMoveToScriptedWaypoint), nullptr);
    EXPECT_GE(walker->GetPosition().z, 0.5f);
    EXPECT_LT(walker->GetPosition().z, 1.0f) << "not at about the target's height";
}

// Two tortures on one rack: the first holds the slots, the second waits.
// The first goes before the save, so the slots are free when the level is
// read back: the waiting order still waits and holds none of them.
TEST_F(LevelReloadTest, AWaitingTortureOrderHoldsNoSlotsAfterALoad) {
    TEntObject* rack = MakeRack("Hotspot\nHotspotName=pos_dummy_left\nHotspotPosition=-1,0,0\n",
                                "NumInteractionSlots=2\nInteractionReason=Torturing\nHotspotName=pos_dummy_left\n"
                                "InteractionReason=Torturing\nHotspotName=pos_dummy_prisoner\n");
    ASSERT_NE(rack, nullptr);
    const uint32_t rackID = rack->GetEntityID();
    auto* holding = NewTorture(agenttest::MakeAgent(TVector3(8.0f, 8.0f, 0.0f)), rack);
    auto* waiting = NewTorture(agenttest::MakeAgent(TVector3(6.0f, 8.0f, 0.0f)), rack);
    ASSERT_FALSE(holding->IsWaitingForBooking());
    ASSERT_TRUE(waiting->IsWaitingForBooking());
    holding->Cancel();
    ASSERT_FALSE(TTortureOrder::IsSlotBooked(rack, 0));
    const int32_t waitingID = waiting->GetOrderID();
    // The old level's orders go with it, and their bookings.
    SaveAndLoad([&] { waiting->Cancel(); });

    waiting = dynamic_cast<TTortureOrder*>(GetMinionOrderManager()->FindOrder(waitingID));
    rack = dynamic_cast<TEntObject*>(FindEntity(rackID));
    ASSERT_TRUE(waiting && rack);
    EXPECT_TRUE(waiting->IsWaitingForBooking());
    EXPECT_FALSE(TTortureOrder::IsSlotBooked(rack, 0)) << "a waiting order holds no slot";
    EXPECT_FALSE(TTortureOrder::IsSlotBooked(rack, 1));
    // Another torture finds the slots free and holds them; the waiting
    // order goes without giving back what it never held.
    auto* next = NewTorture(agenttest::MakeAgent(TVector3(4.0f, 8.0f, 0.0f)), rack);
    EXPECT_FALSE(next->IsWaitingForBooking());
    waiting->Cancel();
    EXPECT_TRUE(TTortureOrder::IsSlotBooked(rack, 1));
    next->Cancel();
    EXPECT_FALSE(TTortureOrder::IsSlotBooked(rack, 1));
}

// An order saved a fraction of a millisecond past its start delay keeps the
// fraction: the manager steps the delay by the frame's time, and a delay cut
// to whole milliseconds opens the loaded order a frame apart from the saved.
TEST_F(LevelReloadTest, ALoadedOrderKeepsItsDelaysToTheMicrosecond) {
    TEntObject* rack =
        MakeRack("", "NumInteractionSlots=1\nInteractionReason=Torturing\nHotspotName=pos_dummy_prisoner\n");
    ASSERT_NE(rack, nullptr);
    auto* order = NewTorture(agenttest::MakeAgent(TVector3(6.0f, 8.0f, 0.0f)), rack);
    const int32_t orderID = order->GetOrderID();
    for (double step : {0.3335, 0.3335, 0.3335}) {
        Step(step);
        GetMinionOrderManager()->Process();
    }
    order = dynamic_cast<TTortureOrder*>(GetMinionOrderManager()->FindOrder(orderID));
    ASSERT_NE(order, nullptr);
    const TTime start = order->GetStartDelay();
    ASSERT_NE(start.GetValue() % 1000, 0) << "the delay has a fraction of a millisecond";
    SaveAndLoad([&] { order->Cancel(); });

    order = dynamic_cast<TTortureOrder*>(GetMinionOrderManager()->FindOrder(orderID));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->GetStartDelay().GetValue(), start.GetValue());
    EXPECT_EQ(order->GetFailDelay().GetValue(), 0);
    order->Cancel();
}

// A gate built at once puts up its stall at its dummy. After a load the
// stall still knows its gate: destroyed, it leaves the gate, which then has
// a place to build it again.
TEST_F(LevelReloadTest, ADestroyedSetPieceLeavesItsStructureAfterALoad) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        if (std::string(name) == "gate.gr2") text += "Dummy=stall,1,0,0,0,0,1\n";
        return true;
    });
    worldtest::AddDescriptionText("ObjType=SetPiece\nObjName=Stall\n---\n---\n---\nPlacedAtPosDummyName=stall\n",
                                  std::to_string(kStall) + "_Stall.desc");
    worldtest::AddDescriptionText("ObjType=LargeScenery\nObjName=Gate\nFilename=gate.gr2\nIsBuiltInstantly=true\n"
                                  "AutoBuiltObject=" +
                                      std::to_string(kStall) + ",0,0,0\n",
                                  std::to_string(kGate) + "_Gate.desc");
    TWorldLayout& grid = GetWorldGrid();
    auto* gate = dynamic_cast<TEntLargeScenery*>(
        CreateEntity(kGate, grid.GetTile(2, 2)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(gate, nullptr);
    gate->AddToGame(nullptr);
    for (int x = 2; x <= 3; ++x) {
        grid.GetTile(x, 2)->LinkBuildingBlock(gate);
        gate->TEntScenery::GetCoveredTiles().push_back(grid.GetTile(x, 2));
    }
    gate->SetStatus(0);
    gate->ApplyFootprint();
    ASSERT_NE(gate->FindAttachedSetPiece(kStall), nullptr);
    const uint32_t gateID = gate->GetEntityID(), stallID = gate->FindAttachedSetPiece(kStall)->GetEntityID();
    SaveAndLoad();

    gate = dynamic_cast<TEntLargeScenery*>(FindEntity(gateID));
    auto* stall = dynamic_cast<TEntSetPiece*>(FindEntity(stallID));
    ASSERT_TRUE(gate && stall);
    EXPECT_EQ(gate->FindAttachedSetPiece(kStall), stall);
    EXPECT_EQ(stall->GetAttachedScenery(), gate);
    stall->Destroy();
    EXPECT_EQ(gate->FindAttachedSetPiece(kStall), nullptr) << "the destroyed stall left its gate";
    auto* description = dynamic_cast<TEntSetPieceDescription*>(FindEntityDescription(kStall));
    ASSERT_NE(description, nullptr);
    TVector3 position;
    TQuaternion orientation;
    TEntLargeScenery* structure = nullptr;
    EXPECT_TRUE(description->FindPlacement(position, orientation, structure)) << "a place to build it again";
    EXPECT_EQ(structure, gate);
    TElementClump::SetModelSource(nullptr);
}

// A character saved half a millisecond into its use of a bench stops using
// it, after the load, in the frame the saved game would have: the time left
// keeps its fraction of a millisecond.
TEST_F(LevelReloadTest, ALoadedInteractionEndsInTheFrameTheSavedOneWould) {
    worldtest::AddDescription(kWalker, "Character", "Walker");
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Bench\nHotspot\nHotspotName=seat\nHotspotPosition=0,1,0\n"
                                  "---\nHealth=100\n---\n---\nNumInteractionSlots=1\nInteractionReason=Working\n"
                                  "HotspotName=seat\n",
                                  std::to_string(kBench) + "_Bench.desc");
    auto* bench = dynamic_cast<TEntObject*>(
        CreateEntity(kBench, TVector3(8.0f, 8.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    auto* sitter = dynamic_cast<TEntCharacter*>(
        CreateEntity(kWalker, TVector3(8.0f, 10.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_TRUE(bench && sitter);
    bench->AddToGame(nullptr);
    bench->SetStatus(0);
    sitter->AddToGame(nullptr);
    const uint32_t sitterID = sitter->GetEntityID();
    ASSERT_TRUE(sitter->BeginInteraction(bench, 0));
    ASSERT_TRUE(bench->GetInteractionSlot(0)->IsRunningStandInNetwork());
    Step(0.0005);
    SaveAndLoad();

    sitter = dynamic_cast<TEntCharacter*>(FindEntity(sitterID));
    ASSERT_NE(sitter, nullptr);
    ASSERT_TRUE(sitter->IsInteracting());
    // 1.9995 s were left: a frame a millisecond short of them keeps it there.
    Step(1.999);
    sitter->Process();
    EXPECT_TRUE(sitter->IsInteracting()) << "the run ended early";
    Step(0.0005);
    sitter->Process();
    EXPECT_FALSE(sitter->IsInteracting()) << "the run ended late";
}

// A character saved between two tiles and turned part of the way keeps its
// place and heading to the last bit: a turn that the saved game ends in this
// frame (its error exactly the frame's turn) would take one frame more in a
// loaded game a hair off, and every step after comes a frame late. A re-save
// writes the same text.
TEST_F(LevelReloadTest, ALoadedCharacterStandsAndFacesExactlyAsTheSavedOne) {
    worldtest::AddDescription(kWalker, "Character", "Walker");
    auto* walker = dynamic_cast<TEntCharacter*>(
        CreateEntity(kWalker, TVector3(7.0f + 1.0f / 3.0f, 6.52876329f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(walker, nullptr);
    walker->AddToGame(nullptr);
    walker->SetHeading(2.13245773f);
    const uint32_t walkerID = walker->GetEntityID();
    const TVector3 position = walker->GetPosition();
    const TQuaternion orientation = walker->GetOrientation();
    SaveAndLoad();

    walker = dynamic_cast<TEntCharacter*>(FindEntity(walkerID));
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->GetPosition().x, position.x);
    EXPECT_EQ(walker->GetPosition().y, position.y);
    EXPECT_EQ(walker->GetOrientation().w, orientation.w);
    EXPECT_EQ(walker->GetOrientation().z, orientation.z);
    const std::string saved = worldtest::ReadWholeFile(Layouts() / "Saves" / "Reload.lay");
    ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
    EXPECT_EQ(worldtest::ReadWholeFile(Layouts() / "Saves" / "Again.lay"), saved);
}

// The level's effect systems as a process makes them: the particle system's
// cull draws seeded by the tick count, the fires a burning character runs and
// a grenade whose blast sets on fire who stands in its first square.
void StartLevelFireEffects(uint32_t ticks) {
    CreateParticleSystemManager(nullptr, nullptr, nullptr);
    ParticleCullRandom.SetSeed(ticks);
    InitEffectInterface();
    const std::string fire = "sSFXClass=TSFXFire,sEmitterClass=TFire,minmaxInitialEnergy=(2|3),fEnergyLoss=2,"
                             "fSmokeInitialEnergy=3,fSmokeEnergyLoss=1,minmaxCreateRate=(0.05|0.1)";
    for (const std::string& text :
         {"TFireParameters:sEffectName=FIRE,fEffectDuration=4," + fire,
          "TFireParameters:sEffectName=PERSON,fEffectDuration=3," + fire,
          std::string("TExplosionParameters:sEffectName=GRENADE,sSFXClass=TSFXExplosion,sEmitterClass=TExplosion,"
                      "iSquaresToFill=1,fDamage=5")})
        AddEffectParameters(static_cast<TSharedParticleParameters*>(TParameters::CreateFromString(text.c_str())));
}

void EndLevelFireEffects() {
    ShutdownEffectInterface();
    DestroyParticleSystemManager();
}

// A character a grenade's blast sets on fire burns for its fires' burning
// time (the flames' 4 s, then 1.5 s of the last flame and 3 s of its smoke),
// to the frame, whatever flames the drawing budget let the fires make: the
// cull's draws follow the tick count. Saved while it burns and loaded where
// the tick count is another, it is put out in the frame the saved game puts
// it out.
TEST_F(LevelReloadTest, ABurnEndsInItsFrameWhateverTheCullAndOverALoad) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "walker.gr2") return false;
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nAnimation=idle,2\n";
        return true;
    });
    chartest::AddCharacterDescription(
        "Filename=walker.gr2\nHealth=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n", kVictim);
    CreateSpecialEffectsGlobals(nullptr);
    // A frame of the game and of its effects.
    auto frame = [] {
        Frames(1);
        GetEffectInterfaceManager()->Process();
        ParticleSystemManager->Process();
    };
    auto framesUntilOut = [&frame](TEntCharacter* victim) {
        int frames = 0;
        for (; victim->IsBurning() && frames < 1000; ++frames) frame();
        return frames;
    };
    // The victim caught in the blast, in the frame it catches fire.
    auto setAlight = [&frame]() -> TEntCharacter* {
        auto* victim = dynamic_cast<TEntCharacter*>(
            CreateEntity(kVictim, TVector3(7.0f, 7.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        if (!victim) return nullptr;
        victim->AddToGame(nullptr);
        TGameSFXInterface* grenade = CreateSFXByType(SFX_GRENADE);
        if (!grenade) return nullptr;
        grenade->m_vPosition = victim->GetPosition();
        grenade->Start();
        for (int frames = 0; frames < 10 && !victim->IsBurning(); ++frames) frame();
        return victim;
    };

    std::vector<int> burnt;
    for (uint32_t ticks : {1u, 4096u, 0x5eed5u}) {
        SCOPED_TRACE(ticks);
        StartLevelFireEffects(ticks);
        TEntCharacter* victim = setAlight();
        ASSERT_NE(victim, nullptr);
        ASSERT_TRUE(victim->IsBurning());
        ASSERT_NE(victim->GetFireEffect(0), nullptr);
        ASSERT_NE(dynamic_cast<TFire*>(victim->GetFireEffect(0)->m_pEmitter), nullptr);
        const TTime caught = GetGameTimer().GetFrameTime();
        burnt.push_back(framesUntilOut(victim));
        const double seconds = (GetGameTimer().GetFrameTime() - caught).GetDoubleSeconds();
        EXPECT_GE(seconds, 8.5) << "out before its fire burnt out";
        EXPECT_LT(seconds, 8.5 + 1.0 / 30.0) << "out later than the frame its fire burnt out in";
        victim->Destroy();
        EndLevelFireEffects();
    }
    EXPECT_EQ(burnt[1], burnt[0]);
    EXPECT_EQ(burnt[2], burnt[0]);

    StartLevelFireEffects(1);
    TEntCharacter* victim = setAlight();
    ASSERT_NE(victim, nullptr);
    const uint32_t victimID = victim->GetEntityID();
    for (int frames = 0; frames < 100; ++frames) frame();
    ASSERT_TRUE(victim->IsBurning());
    ASSERT_EQ(worldtest::SaveLayout("Saves/Burning"), 0);
    const int saved = framesUntilOut(victim);
    EndLevelFireEffects();
    StartLevelFireEffects(4096);
    ASSERT_EQ(TearDownAndLoad("Saves/Burning"), 0) << mDebug;
    victim = dynamic_cast<TEntCharacter*>(FindEntity(victimID));
    ASSERT_NE(victim, nullptr);
    ASSERT_TRUE(victim->IsBurning());
    EXPECT_EQ(framesUntilOut(victim), saved);
    EndLevelFireEffects();
    DestroySpecialEffectsGlobals();
}

// The level's blast: a grenade that spreads over twelve squares.
void StartBlastEffects() {
    CreateParticleSystemManager(nullptr, nullptr, nullptr);
    InitEffectInterface();
    AddEffectParameters(static_cast<TSharedParticleParameters*>(
        TParameters::CreateFromString("TExplosionParameters:sEffectName=GRENADE,sSFXClass=TSFXExplosion,"
                                      "sEmitterClass=TExplosion,iSquaresToFill=12,iCentreParticles=0")));
}

// A grenade going off at (8, 8) that lowers the Smarts of whom it reaches,
// as a weapon of that attack type sets it off.
void ThrowGrenade() {
    auto* grenade = dynamic_cast<TSFXExplosion*>(CreateSFXByType(SFX_GRENADE));
    ASSERT_NE(grenade, nullptr);
    grenade->m_vPosition = TVector3(8.0f, 8.0f, 0.0f);
    grenade->SetDamage(kScaleSmarts, 24.0f);
    grenade->Start();
}

// The lines of the blast's record in a saved level's text.
std::string BlastRecordOf(const std::string& text) {
    const size_t first = text.find("PendingBlast=");
    if (first == std::string::npos) return {};
    const size_t last = text.rfind("BlastSquares=");
    return text.substr(first, text.find('\n', last) + 1 - first);
}

// A blast burns a square a frame. Saved two frames after it went off, the
// loaded game's blast burns the squares it had left in the frames the saved
// game burns them, each for its share of the damage; and it is saved again
// as it was read.
TEST_F(LevelReloadTest, ABlastSavedWhileItSpreadsBurnsItsSquaresLeftInTheSavedGamesFrames) {
    chartest::AddCharacterDescription("Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n", kVictim);
    CreateSpecialEffectsGlobals(nullptr);
    StartBlastEffects();
    // One victim on each square the blast may reach.
    std::vector<uint32_t> victims;
    for (int row = 2; row <= 6; ++row)
        for (int column = 2; column <= 6; ++column) {
            auto* victim = dynamic_cast<TEntCharacter*>(
                CreateEntity(kVictim, TVector3(2.0f * column, 2.0f * row, 0.0f), kIdentityOrientation, NewEntityID()));
            ASSERT_NE(victim, nullptr);
            victim->AddToGame(nullptr);
            victim->UpdateGridBuckets();
            victims.push_back(victim->GetEntityID());
        }
    // Every victim's Smarts after each of the frames.
    auto smartsOverFrames = [&victims](int frames) {
        std::vector<std::vector<float>> seen;
        for (int frame = 0; frame < frames; ++frame) {
            GameAndEffectsFrame();
            std::vector<float>& smarts = seen.emplace_back();
            for (uint32_t id : victims) {
                auto* victim = dynamic_cast<TEntCharacter*>(FindEntity(id));
                smarts.push_back(victim ? victim->GetScale(kScaleSmarts) : -1.0f);
            }
        }
        return seen;
    };

    ThrowGrenade();
    const std::vector<std::vector<float>> before = smartsOverFrames(2);
    ASSERT_EQ(std::count(before.back().begin(), before.back().end(), 100.0f), 25 - 2) << "two squares burnt";
    ASSERT_EQ(worldtest::SaveLayout("Saves/Blast"), 0);
    const std::string record = BlastRecordOf(worldtest::ReadWholeFile(Layouts() / "Saves" / "Blast.lay"));
    EXPECT_NE(record.find("BlastBurnt=2,12\n"), std::string::npos) << record;
    const std::vector<std::vector<float>> playedOn = smartsOverFrames(14);
    ASSERT_EQ(std::count(playedOn.back().begin(), playedOn.back().end(), 100.0f), 25 - 12) << "ten more burnt";

    EndLevelFireEffects();
    StartBlastEffects();
    ASSERT_EQ(TearDownAndLoad("Saves/Blast"), 0) << mDebug;
    ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
    EXPECT_EQ(BlastRecordOf(worldtest::ReadWholeFile(Layouts() / "Saves" / "Again.lay")), record);
    const std::vector<std::vector<float>> loaded = smartsOverFrames(14);
    for (size_t frame = 0; frame < playedOn.size(); ++frame) EXPECT_EQ(loaded[frame], playedOn[frame]) << frame;
    EndLevelFireEffects();
    DestroySpecialEffectsGlobals();
}

// A blast's record read where no particle system runs (a tool that loads
// and saves) is saved again as it was read; one with a value out of range
// refuses the level at its line.
TEST_F(LevelReloadTest, ABlastRecordIsHeldWithoutParticlesAndRefusedAtALineOutOfRange) {
    StartBlastEffects();
    ThrowGrenade();
    GameAndEffectsFrame();
    ASSERT_EQ(worldtest::SaveLayout("Saves/Blast"), 0);
    const std::string saved = worldtest::ReadWholeFile(Layouts() / "Saves" / "Blast.lay");
    ASSERT_NE(BlastRecordOf(saved), "");
    EndLevelFireEffects();
    ASSERT_EQ(TearDownAndLoad("Saves/Blast"), 0) << mDebug;
    ASSERT_EQ(worldtest::SaveLayout("Saves/Held"), 0);
    EXPECT_EQ(BlastRecordOf(worldtest::ReadWholeFile(Layouts() / "Saves" / "Held.lay")), BlastRecordOf(saved));

    StartBlastEffects();
    struct Case {
        const char* key;
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"BlastCentre=", "BlastCentre=8,8", "\"BlastCentre\" needs three numbers"},
        {"BlastStart=", "BlastStart=-5", "\"BlastStart\" needs the age"},
        {"BlastDamage=", "BlastDamage=24,5", "\"BlastDamage\" needs a damage above 0 and a scale from 0 to 4"},
        {"BlastDamage=", "BlastDamage=-24,2", "\"BlastDamage\" needs a damage above 0"},
        {"BlastBurnt=", "BlastBurnt=12,12", "\"BlastBurnt\" needs the squares burnt"},
        {"BlastSquares=", "BlastSquares=4,4,8,3", "\"BlastSquares\" names a square outside the grid"},
        {"BlastSquares=", "BlastSquares=4,4,4,4", "\"BlastSquares\" names a square twice"},
        {"BlastSquares=", "BlastSquares=4,4,4", "\"BlastSquares\" needs pairs of a column and a row"},
        {"BlastDamage=", "BlastBurnt=1,12", "\"BlastDamage\" expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string text = saved;
        const size_t at = text.find(std::string("\n") + c.key) + 1;
        ASSERT_NE(at, 0u);
        text.replace(at, text.find('\n', at) - at, c.line);
        std::ofstream(Layouts() / "Saves" / "Bad.lay", std::ios::binary) << text;
        const int line = int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n')) + 1;
        mDebug.clear();
        EXPECT_NE(TearDownAndLoad("Saves/Bad"), 0);
        const std::string failure = GetLayoutLoadFailure();
        EXPECT_NE(failure.find("Bad.lay at line " + std::to_string(line) + ": " + c.error), std::string::npos)
            << failure;
    }
    EndLevelFireEffects();
}

// The timers, headings and amounts a record keeps read back to the float's
// last bit, and a re-save writes them as they were read: a timer a few
// tenths of a microsecond from firing stays that (six decimals would make it
// 0 and it would fire a frame early), a third of a second stays a third.
// The records write through both of the record writers' paths (the record
// text and formatted lines).
TEST_F(LevelReloadTest, ALoadedGameKeepsItsTimersAndAmountsToTheLastBit) {
    constexpr uint32_t kDoor = 3122;
    worldtest::AddDescriptionText("ObjType=Door\nObjName=Door\n---\nHealth=100\n---\n---\n---\n",
                                  std::to_string(kDoor) + "_Door.desc");
    agenttest::AddAgentDescription(agenttest::kAgent, "Health=100\nSmarts=100\n");
    agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
    auto* door =
        dynamic_cast<TEntDoor*>(CreateEntity(kDoor, TVector3(4.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(door, nullptr);
    door->AddToGame(nullptr);
    TEntAgent* agent = agenttest::MakeAgent(TVector3(8.0f, 8.0f, 0.0f));
    agenttest::MakeGroup()->AddMember(agent);
    const uint32_t doorID = door->GetEntityID();
    struct Case {
        const char* key; // one record of the level holds it
        float value;
    };
    const Case cases[] = {
        {"UpdateTimer", 3e-7f},        // the agent group's
        {"LOSTimer", 1.0f / 3.0f},     // the agent group's
        {"BehaveTimer", 2.5e-7f},      // the agent's
        {"DisabledTimer", 1.0f / 7.0f} // the door's
    };
    auto line = [](const Case& c) { return "\n" + std::string(c.key) + "=" + ExactFloatText(c.value).text + "\n"; };
    ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                  for (const Case& c : cases) {
                      const std::string key = "\n" + std::string(c.key) + "=";
                      size_t at = text.find(key);
                      ASSERT_NE(at, std::string::npos) << c.key;
                      text.replace(at, text.find('\n', at + 1) - at + 1, line(c));
                  }
              }),
              0)
        << mDebug;

    door = dynamic_cast<TEntDoor*>(FindEntity(doorID));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetDisabledTimer(), 1.0f / 7.0f);
    ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
    const std::string again = worldtest::ReadWholeFile(Layouts() / "Saves" / "Again.lay");
    for (const Case& c : cases) EXPECT_NE(again.find(line(c)), std::string::npos) << line(c) << again;
    EXPECT_EQ(again, worldtest::ReadWholeFile(Layouts() / "Saves" / "Edited.lay"));
}

// A loaded agent scores its behaviour's actions in the order the saved one
// did, whichever of them it was running: the evaluations draw from the game's
// random generator, so another order is another choice.
TEST_F(LevelReloadTest, ALoadedAgentScoresItsActionsInTheSavedOrder) {
    agenttest::AddAgentDescription(agenttest::kAgent, "Health=100\nSmarts=100\n");
    agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
    chartest::ReadText("BehaviourEntry\nBehaviourName=Relax\nStandardAction=AA_WANDERACTION 0.0 0.1\n"
                       "StandardAction=AA_SCANAREAACTION 0.5 1.0\nStandardAction=AA_LOOKATAREAACTION 0.0 0.2\n",
                       [](TAsciiInFilter& in) { GetAgentBehaviours().ReadFrom(in); });
    TEntAgent* agent = agenttest::MakeAgent(TVector3(8.0f, 8.0f, 0.0f));
    TEntAgentGroup* group = agenttest::MakeGroup();
    group->AddMember(agent);
    const uint32_t agentID = agent->GetEntityID();
    group->Process();
    Step(1.0);
    agent->Process();
    auto typesOf = [](TEntAgent* of) {
        std::vector<int32_t> types;
        for (TAgentAction* action : of->GetCurrentBehaviour()->GetActions()) types.push_back(action->GetType());
        return types;
    };
    ASSERT_NE(agent->GetCurrentBehaviour(), nullptr);
    ASSERT_NE(agent->GetCurrentBehaviour()->GetCurrentAction(), nullptr);
    ASSERT_EQ(agent->GetCurrentBehaviour()->GetCurrentAction()->GetType(), 26) << "the scan beats the others";
    const std::vector<int32_t> saved = typesOf(agent);
    SaveAndLoad();

    agent = dynamic_cast<TEntAgent*>(FindEntity(agentID));
    ASSERT_NE(agent, nullptr);
    ASSERT_NE(agent->GetCurrentBehaviour(), nullptr);
    ASSERT_NE(agent->GetCurrentBehaviour()->GetCurrentAction(), nullptr);
    EXPECT_EQ(agent->GetCurrentBehaviour()->GetCurrentAction()->GetType(), 26);
    EXPECT_EQ(typesOf(agent), saved);
}

// A group's explored tiles are saved as words of 32 bits: a word outside
// them is refused at reading, the level with it, naming the file and line.
TEST_F(LevelReloadTest, AGroupsExploredTilesOutsideAWordAreRefused) {
    agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
    for (const char* word : {"4294967296", "-1", "nan"}) {
        SCOPED_TRACE(word);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        agenttest::MakeGroup()->SetTileExplored(0);
        EXPECT_NE(SaveEditAndLoad([&](std::string& text) {
                      Replace(text, "AGVisiblity=1 ", std::string("AGVisiblity=") + word + " ");
                  }),
                  0);
        const std::string failure = GetLayoutLoadFailure();
        EXPECT_NE(failure.find("Edited.lay at line "), std::string::npos) << failure;
        EXPECT_NE(mDebug.find("AGVisiblity needs words of 0 to 4294967295"), std::string::npos) << mDebug;
    }
}

// Two walkers set off in one frame long into a game: one plans its first
// chunk, the other waits for its turn in the planning queue. The waiting
// walker's time left to the end of its chunk (what agent group actions
// weigh) is the same in the saved game and in the game loaded from it,
// whose grid counts its time slots from 0 again.
TEST_F(LevelReloadTest, AChunkWaitingToPlanHasTheSameTimeLeftInASavedAndALoadedGame) {
    worldtest::AddDescription(kWalker, "Character", "Walker");
    // The frames of the game in its order: the grid's time slots, every
    // entity, then the planning queue's turn.
    auto frame = [](double seconds) {
        Step(seconds);
        GetWorldGrid().Process();
        ProcessEntities();
        AdvancePlanningQueue();
        GetGameTaskManager()->Process();
    };
    // One walker plans a frame, as on a slow machine; the program's own
    // start value, which the test leaves behind as the room tests do.
    SetPlansPerFrame(1);
    struct TRestore {
        ~TRestore() { SetPlansPerFrame(1); }
    } restore;
    // A corridor over the level gives the walkers areas to route through.
    worldtest::AddDescriptionText("ObjType=Room\nObjName=Corridor\n---\n---\nRoomType=Corridor\nUnitCost=100\n---\n",
                                  "01000_Corridor.desc");
    std::vector<TGridTile*> tiles;
    for (int i = 0; i < 64; ++i) tiles.push_back(GetWorldGrid().GetTileByIndex(i));
    ASSERT_NE(CreateRoomFromTiles(tiles, 1000, nullptr, nullptr), nullptr);
    for (int k = 0; k < 40; ++k) frame(0.5);
    ASSERT_GE(GetWorldGrid().GetAbsoluteTimeSlot(), 30u);
    std::vector<TEntCharacter*> walkers;
    for (float y : {2.0f, 6.0f}) {
        auto* walker = dynamic_cast<TEntCharacter*>(
            CreateEntity(kWalker, TVector3(0.0f, y, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(walker, nullptr);
        walker->AddToGame(nullptr);
        walkers.push_back(walker);
    }
    for (TEntCharacter* walker : walkers) walker->MoveTo(TVector3(14.0f, 12.0f, 0.0f), 0.0f);
    auto chunkOf = [](TEntCharacter* walker) -> TRouteStep* {
        TRouteStep* goTo = walker->GetMoveRoute().GetFirstChild();
        return goTo ? goTo->GetFirstChild() : nullptr;
    };
    TEntCharacter* waiting = nullptr;
    for (int k = 0; k < 3 && !waiting; ++k) {
        frame(1.0 / 30.0);
        bool anyPlanned = false;
        for (TEntCharacter* walker : walkers)
            if (chunkOf(walker) && chunkOf(walker)->GetFirstChild()) anyPlanned = true;
        for (TEntCharacter* walker : walkers)
            if (anyPlanned && chunkOf(walker) && !chunkOf(walker)->GetFirstChild()) waiting = walker;
    }
    ASSERT_NE(waiting, nullptr) << "no walker waits to plan its chunk";
    const uint32_t waitingID = waiting->GetEntityID();
    const float saved = waiting->GetRouteTimeLeft();
    SaveAndLoad();

    waiting = dynamic_cast<TEntCharacter*>(FindEntity(waitingID));
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->GetRouteTimeLeft(), saved);
}

// A fighter whose attack deals its blow at its contact point, half-way
// through it, and his victim.
void AddFighterAndVictim() {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "fighter.gr2") return false;
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nAnimation=idle,2\nAnimation=attack1,1.0\n"
               "AnimEvent=attack1,0.5,Contact Point,muzzle, shell\n";
        return true;
    });
    RegisterAnimCallbacks();
    const std::string scales = "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n";
    chartest::AddCharacterDescription("Filename=fighter.gr2\nAnimationType=M_M\n" + scales, kFighter);
    chartest::AddCharacterDescription(scales, kVictim);
}

// A fighter saved in the middle of his attack, after its contact point
// dealt the blow: the loaded game plays the attack on from where it was and
// does not deal the blow again, also in the frame of no time a loaded game
// starts with. Long into a game (where a float of the game's seconds is a
// quarter millisecond coarse) the attack deals its one blow at its contact
// point, not another as it starts.
TEST_F(LevelReloadTest, AnAttackLoadedAfterItsContactPointDoesNotHitAgain) {
    AddFighterAndVictim();
    worldtest::AddDescriptionText(
        "ObjType=Weapon\nObjName=Knife\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=1\nDamage=10\n",
        std::to_string(kKnife) + "_Knife.desc");
    // The attack is restored at 3000.7004 s, whose float is 39 microseconds
    // later.
    GetGameTimer().SetTime(TTime(int64_t(3000000400)));
    GetGameTimer().ResetFrame();
    auto* fighter = dynamic_cast<TEntCharacter*>(
        CreateEntity(kFighter, TVector3(6.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    auto* victim = dynamic_cast<TEntCharacter*>(
        CreateEntity(kVictim, TVector3(8.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    auto* knife =
        dynamic_cast<TEntItem*>(CreateEntity(kKnife, TVector3(6.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_TRUE(fighter && victim && knife);
    fighter->AddToGame(nullptr);
    victim->AddToGame(nullptr);
    knife->AddToGame(nullptr);
    fighter->AddInventoryItem(knife, 0, kCarriedHand);
    fighter->SetCurrentWeapon(knife);
    fighter->SetTarget(victim);
    const uint32_t fighterID = fighter->GetEntityID(), victimID = victim->GetEntityID();
    const uint32_t attack = TResource::StrToID("attack1");
    fighter->QueueAction(new TCEntityActionAnim(attack, 0), 0);
    for (double step : {0.0, 0.3, 0.4}) {
        Step(step);
        fighter->Process();
    }
    const float hit = victim->GetScale(kScaleHealth);
    ASSERT_EQ(hit, 90.0f) << "one blow, at the contact point at 0.5 s";
    SaveAndLoad();

    fighter = dynamic_cast<TEntCharacter*>(FindEntity(fighterID));
    victim = dynamic_cast<TEntCharacter*>(FindEntity(victimID));
    ASSERT_TRUE(fighter && victim);
    for (double step : {0.0, 0.1}) {
        Step(step);
        fighter->Process();
    }
    TAnimationControl* playing = fighter->GetClump()->GetAnimationModel()->GetPlayingAnimation(attack);
    ASSERT_NE(playing, nullptr) << "the attack was not restored";
    EXPECT_NEAR(GrannyGetControlRawLocalClock(playing->mControl), 0.8f, 1e-3f);
    EXPECT_EQ(victim->GetScale(kScaleHealth), hit) << "the blow was dealt again";
    fighter->SetTarget(nullptr);
}

// A fighter saved between two blows deals the next one when the saved game
// does: the weapon's reload goes with its record (a loaded weapon was ready
// at once and struck up to a reload early). A record without it reads a
// ready weapon; a broken value is named by its file and line and not taken.
TEST_F(LevelReloadTest, AFighterSavedBetweenTwoBlowsDealsTheNextWhenTheSavedOneDoes) {
    AddFighterAndVictim();
    worldtest::AddDescriptionText("ObjType=Weapon\nObjName=Knife\n---\nHealth=10\n---\nItemType=Weapon\n---\n"
                                  "Range=1\nDamage=10\nRateOfFire=0.4\n",
                                  std::to_string(kKnife) + "_Knife.desc");
    auto* fighter = dynamic_cast<TEntCharacter*>(
        CreateEntity(kFighter, TVector3(6.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    auto* victim = dynamic_cast<TEntCharacter*>(
        CreateEntity(kVictim, TVector3(6.0f, 7.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    auto* knife =
        dynamic_cast<TEntItem*>(CreateEntity(kKnife, TVector3(6.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_TRUE(fighter && victim && knife);
    for (TEntity* entity : std::initializer_list<TEntity*>{fighter, victim, knife}) entity->AddToGame(nullptr);
    fighter->AddInventoryItem(knife, 0, kCarriedHand);
    fighter->SetCurrentWeapon(knife);
    fighter->SetTarget(victim);
    const uint32_t fighterID = fighter->GetEntityID(), victimID = victim->GetEntityID();
    const uint32_t knifeID = knife->GetEntityID();
    // Frames until the victim takes a blow, the fight going on by itself.
    auto untilBlow = [victimID] {
        auto* struck = dynamic_cast<TEntCharacter*>(FindEntity(victimID));
        const float before = struck->GetScale(kScaleHealth);
        int frames = 0;
        while (frames < 600 && struck->GetScale(kScaleHealth) == before) {
            Frames(1);
            ++frames;
        }
        return frames;
    };
    ASSERT_LT(untilBlow(), 600) << "the fighter never struck";
    Frames(15); // half a second into the two and a half the knife takes to reload
    const float left = dynamic_cast<TEntWeapon*>(knife)->GetFireTimer();
    ASSERT_GT(left, 1.0f);
    ASSERT_EQ(worldtest::SaveLayout("Saves/Between"), 0);
    const int saved = untilBlow();
    ASSERT_LT(saved, 600) << "no second blow";
    ASSERT_EQ(TearDownAndLoad("Saves/Between"), 0) << mDebug;
    auto loadedKnife = [knifeID] { return dynamic_cast<TEntWeapon*>(FindEntity(knifeID)); };
    ASSERT_NE(loadedKnife(), nullptr);
    EXPECT_EQ(loadedKnife()->GetFireTimer(), left);
    EXPECT_EQ(untilBlow(), saved);

    const struct {
        const char* edit;  // what the weapon's block becomes, "" left out
        const char* error; // the debug line reported, "" none
    } cases[] = {{"", ""}, // a save of before the reload was kept
                 {"FireTimer=1e9\n---\n", "FireTimer=1e+09 is not within 0 and the reload interval of 2.5 s"},
                 {"FireTimer=-1\n---\n", "FireTimer=-1 is not within"},
                 {"FireTimer=soon\n---\n", "\"soon\" is not a number"}};
    const std::string text = worldtest::ReadWholeFile(Layouts() / "Saves" / "Between.lay");
    const size_t at = text.find("FireTimer=");
    ASSERT_NE(at, std::string::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        std::string edited = text;
        edited.replace(at, edited.find("---\n", at) + 4 - at, c.edit);
        std::ofstream(Layouts() / "Saves" / "Edited.lay", std::ios::binary) << edited;
        mDebug.clear();
        ASSERT_EQ(TearDownAndLoad("Saves/Edited"), 0) << mDebug;
        ASSERT_NE(loadedKnife(), nullptr);
        EXPECT_EQ(loadedKnife()->GetFireTimer(), 0.0f) << "ready to fire";
        if (*c.error) {
            EXPECT_NE(mDebug.find(c.error), std::string::npos) << mDebug;
            EXPECT_NE(mDebug.find("Edited.lay at line"), std::string::npos) << mDebug;
        } else {
            EXPECT_EQ(mDebug.find("Error in"), std::string::npos) << mDebug;
        }
    }
    dynamic_cast<TEntCharacter*>(FindEntity(fighterID))->SetTarget(nullptr);
}

// An animal and a henchman walked out of a room under demolition go with
// the room's access level, and keep it over a load until their walk ends:
// a loaded animal took its new one's 0, could not leave the room, and its
// route failed at the first frame. New ones still take their own level.
TEST_F(LevelReloadTest, ALoadedAnimalOrHenchmanKeepsTheAccessLevelItWalksOutWith) {
    constexpr uint32_t kAnimal = 3122, kHenchman = 3123;
    worldtest::AddDescription(kAnimal, "Animal", "Monkey");
    worldtest::AddDescription(kHenchman, "Henchman", "Henchman");
    const struct {
        uint32_t description;
        int32_t own; // the level a new one takes
    } cases[] = {{kAnimal, 0}, {kHenchman, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        auto* walker = dynamic_cast<TEntCharacter*>(
            CreateEntity(c.description, TVector3(3.0f, 5.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(walker, nullptr);
        walker->AddToGame(nullptr);
        EXPECT_EQ(walker->GetAccessLevel(), c.own);
        const uint32_t id = walker->GetEntityID();
        // The steps a room's deletion queues for those it sends out.
        walker->QueueAction(new TCEntityActionSetAccessLevel(2), 0);
        walker->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(5)), 0);
        walker->QueueAction(new TCEntityActionSetAccessLevel(c.own), 2);
        Frames(2);
        ASSERT_EQ(walker->GetAccessLevel(), 2);
        SaveAndLoad();
        walker = dynamic_cast<TEntCharacter*>(FindEntity(id));
        ASSERT_NE(walker, nullptr);
        EXPECT_EQ(walker->GetAccessLevel(), 2);
        walker->Destroy();
    }
}

// --- Records edited by hand ---

// A torture's record gives its onlookers' effect its time to the next pass;
// without the line the effect acts at once, as before it was kept, and a
// value past one pass or no number is named by its file and line.
TEST_F(LevelReloadTest, ATorturesOnlookersEffectTimerEditedByHand) {
    TEntObject* rack =
        MakeRack("", "NumInteractionSlots=1\nInteractionReason=Torturing\nHotspotName=pos_dummy_prisoner\n");
    ASSERT_NE(rack, nullptr);
    auto* order = NewTorture(agenttest::MakeAgent(TVector3(8.0f, 8.0f, 0.0f)), rack);
    const int32_t orderID = order->GetOrderID();
    order->SetPhase(TTortureOrder::kTorturing);
    order->StartTorture();
    const struct {
        const char* line;  // what the timer's line becomes
        const char* error; // the debug line reported, "" none
        float loaded;      // the effect's time to its next pass
    } cases[] = {{"AreaEffectTimer=0.25\n", "", 0.25f},
                 {"", "", 0.0f},
                 {"AreaEffectTimer=2\n", "AreaEffectTimer=2 is not within 0 and 1 s", 0.0f},
                 {"AreaEffectTimer=-0.5\n", "AreaEffectTimer=-0.5 is not within", 0.0f},
                 {"AreaEffectTimer=soon\n", "\"soon\" is not a number", 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      const size_t at = text.find("AreaEffectTimer=");
                      ASSERT_NE(at, std::string::npos) << text;
                      text.replace(at, text.find('\n', at) + 1 - at, c.line);
                  }),
                  0)
            << mDebug;
        order = dynamic_cast<TTortureOrder*>(GetMinionOrderManager()->FindOrder(orderID));
        ASSERT_NE(order, nullptr);
        ASSERT_NE(order->GetAreaEffect(), nullptr);
        EXPECT_EQ(order->GetAreaEffect()->GetTimeUntilNextProcess(), c.loaded);
        if (*c.error) {
            EXPECT_NE(mDebug.find(c.error), std::string::npos) << mDebug;
            EXPECT_NE(mDebug.find("Edited.lay at line"), std::string::npos) << mDebug;
        } else {
            EXPECT_EQ(mDebug.find("Error in"), std::string::npos) << mDebug;
        }
    }
    order->Cancel();
}

// A queued stance change whose state is beyond Passive, Alert and Attacking
// refuses the load, named by file and line: it would queue itself again and
// again within one frame. -1 (the state of none, also when the line is gone
// or unreadable) changes nothing and ends.
TEST_F(LevelReloadTest, AStanceChangeToNoStanceRefusesTheLoad) {
    worldtest::AddDescription(kWalker, "Character", "Walker");
    const struct {
        const char* line;
        bool loads;
    } cases[] = {{"CombatState=3\n", false},
                 {"CombatState=-2\n", false},
                 {"CombatState=1\n", true},
                 {"CombatState=-1\n", true},
                 {"", true},
                 {"CombatState=alert\n", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        auto* walker = dynamic_cast<TEntCharacter*>(
            CreateEntity(kWalker, TVector3(3.0f, 5.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(walker, nullptr);
        walker->AddToGame(nullptr);
        const uint32_t id = walker->GetEntityID();
        walker->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 0);
        walker->QueueAction(new TCEntityActionSetCombatState(kCombatAttacking), 0);
        const int loaded = SaveEditAndLoad(
            [&](std::string& text) { Replace(text, "CombatState=2\nAnimID=", c.line + std::string("AnimID=")); });
        if (!c.loads) {
            ASSERT_NE(loaded, 0) << "the later cases would hang";
            EXPECT_NE(mDebug.find("Edited.lay"), std::string::npos) << mDebug;
            EXPECT_NE(mDebug.find("SetCombatState needs a CombatState"), std::string::npos) << mDebug;
            continue;
        }
        ASSERT_EQ(loaded, 0) << mDebug;
        Frames(60);
        walker = dynamic_cast<TEntCharacter*>(FindEntity(id));
        ASSERT_NE(walker, nullptr);
        EXPECT_EQ(walker->FindActionOfType(kActionSetCombatState), nullptr) << "the change ran and ended";
    }
}

// Set pieces whose descriptions list themselves, or each other, as built
// with them: finishing the structure loaded from the file puts up each once,
// where the making would have gone on until the stack ran out.
TEST_F(LevelReloadTest, SetPiecesListingThemselvesOrEachOtherArePutUpOnce) {
    constexpr uint32_t kLeft = 3110, kRight = 3111;
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        if (std::string(name) == "gate.gr2")
            text += "Dummy=stall,1,0,0,0,0,1\nDummy=left,-1,0,0,0,0,1\nDummy=right,0,1,0,0,0,1\n";
        return true;
    });
    auto piece = [](uint32_t id, const char* dummy, uint32_t builds) {
        worldtest::AddDescriptionText(
            "ObjType=SetPiece\nObjName=Piece\n---\n---\n---\nPlacedAtPosDummyName=" + std::string(dummy) +
                "\nAutoBuiltObject=" + std::to_string(builds) + ",0,0,0\n",
            std::to_string(id) + "_Piece.desc");
    };
    piece(kStall, "stall", kStall);
    piece(kLeft, "left", kRight);
    piece(kRight, "right", kLeft);
    worldtest::AddDescriptionText("ObjType=LargeScenery\nObjName=Gate\nFilename=gate.gr2\nIsBuiltInstantly=true\n"
                                  "AutoBuiltObject=" +
                                      std::to_string(kStall) + ",0,0,0\nAutoBuiltObject=" + std::to_string(kLeft) +
                                      ",0,0,0\n",
                                  std::to_string(kGate) + "_Gate.desc");
    auto* gate = dynamic_cast<TEntLargeScenery*>(
        CreateEntity(kGate, GetWorldGrid().GetTile(2, 2)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(gate, nullptr);
    gate->AddToGame(nullptr);
    gate->SetStatus(8);
    const uint32_t gateID = gate->GetEntityID();
    SaveAndLoad();

    gate = dynamic_cast<TEntLargeScenery*>(FindEntity(gateID));
    ASSERT_NE(gate, nullptr);
    gate->SetStatus(0);
    // The pieces of a description in the game.
    auto count = [](uint32_t description) {
        int found = 0;
        for (uint32_t id = 1; id < GetNextEntityID(); ++id)
            if (TEntity* entity = FindEntity(id);
                entity && entity->GetDescription() && entity->GetDescription()->GetDescriptionID() == description)
                ++found;
        return found;
    };
    for (uint32_t id : {kStall, kLeft, kRight}) {
        EXPECT_EQ(count(id), 1) << id;
        EXPECT_NE(gate->FindAttachedSetPiece(id), nullptr) << id;
    }
    SaveAndLoad();
    for (uint32_t id : {kStall, kLeft, kRight}) EXPECT_EQ(count(id), 1) << id;
    TElementClump::SetModelSource(nullptr);
}

// A character that names a bench whose slot does not hold it (the slot's
// line gone, or naming another) lets go of the bench at the load: the bench
// would not tell it when it went, and its next frame read the bench freed.
TEST_F(LevelReloadTest, ACharacterNamingABenchWhoseSlotHoldsAnotherLetsGoOfIt) {
    worldtest::AddDescription(kWalker, "Character", "Walker");
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Bench\nHotspot\nHotspotName=seat\nHotspotPosition=0,1,0\n"
                                  "---\nHealth=100\n---\n---\nNumInteractionSlots=1\nInteractionReason=Working\n"
                                  "HotspotName=seat\n",
                                  std::to_string(kBench) + "_Bench.desc");
    const struct {
        const char* name;
        bool otherHolds; // the slot names the other character, else nobody
    } cases[] = {{"nobody", false}, {"another", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        auto* bench = dynamic_cast<TEntObject*>(
            CreateEntity(kBench, TVector3(8.0f, 8.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        auto* sitter = dynamic_cast<TEntCharacter*>(
            CreateEntity(kWalker, TVector3(8.0f, 10.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        auto* other = dynamic_cast<TEntCharacter*>(
            CreateEntity(kWalker, TVector3(4.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_TRUE(bench && sitter && other);
        bench->AddToGame(nullptr);
        bench->SetStatus(0);
        sitter->AddToGame(nullptr);
        other->AddToGame(nullptr);
        ASSERT_TRUE(sitter->BeginInteraction(bench, 0));
        const uint32_t benchID = bench->GetEntityID(), sitterID = sitter->GetEntityID();
        const std::string slotLine = "Character=" + std::to_string(sitterID) + "\n";
        const std::string otherLine = c.otherHolds ? "Character=" + std::to_string(other->GetEntityID()) + "\n" : "";
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) { Replace(text, slotLine, otherLine); }), 0) << mDebug;

        sitter = dynamic_cast<TEntCharacter*>(FindEntity(sitterID));
        bench = dynamic_cast<TEntObject*>(FindEntity(benchID));
        ASSERT_TRUE(sitter && bench);
        ASSERT_EQ(sitter->GetInteractionObject(), nullptr);
        bench->Destroy();
        Frames(30);
        EXPECT_FALSE(sitter->IsInteracting());
        ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
    }
}

// The weather rolls for rain every minute from the game's generator: a
// loaded level rolls when the saved one would, and a level saved before the
// roll's time was kept rolls a whole minute after its start.
TEST_F(LevelReloadTest, ALoadedLevelRollsForRainWhenTheSavedOneWould) {
    // The weather as the game makes it before it reads a level.
    auto makeWeather = [] {
        CreateSpecialEffectsGlobals(nullptr);
        InitEffectInterface();
        CreateWeatherController();
    };
    auto dropWeather = [] {
        ShutdownEffectInterface();
        DestroySpecialEffectsGlobals();
    };
    makeWeather();
    ASSERT_NE(GetWeatherController(), nullptr);
    for (int frame = 0; frame < 45; ++frame) {
        Step(1.0 / 30.0);
        GetWeatherController()->Process();
    }
    const float left = GetWeatherController()->m_fRollTimer;
    ASSERT_LT(left, TSFXWeatherController::kRollInterval);
    // A new process's weather reads the save.
    SaveAndLoad([&] {
        dropWeather();
        makeWeather();
    });
    EXPECT_EQ(GetWeatherController()->m_fRollTimer, left);

    GetWeatherController()->m_fRollTimer = 7.0f;
    ASSERT_EQ(worldtest::LoadLayout("Open"), 0);
    EXPECT_EQ(GetWeatherController()->m_fRollTimer, TSFXWeatherController::kRollInterval) << "a level without one";
    dropWeather();
}

// The save cut by its last byte is refused after its records were read.
void WriteCutCopy(const fs::path& layouts) {
    const std::string whole = worldtest::ReadWholeFile(layouts / "Saves" / "Reload.lay");
    std::ofstream(layouts / "Saves" / "Cut.lay", std::ios::binary) << whole.substr(0, whole.size() - 1);
}

// A minion at the work of an object that is to be cleared away: the save cut
// short is refused, and the level it half made is taken down cleanly (the
// object frees its order as it goes, which the minion held). The whole save
// then loads with the minion at that work.
TEST_F(LevelReloadTest, ARefusedSaveWithAMinionAtAnObjectsWorkIsTakenDownCleanly) {
    TEntObject* rack = MakeRack("", "");
    ASSERT_NE(rack, nullptr);
    worldtest::AddDescriptionText("ObjType=Minion\nObjName=Minion\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                  "Attention=100\nEndurance=100\nAdvancementSchemeType=Basic\n",
                                  std::to_string(kMinion) + "_Minion.desc");
    auto* minion = dynamic_cast<TEntMinion*>(
        CreateEntity(kMinion, TVector3(6.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(minion, nullptr);
    minion->AddToGame(nullptr);
    const uint32_t minionID = minion->GetEntityID();
    rack->SetStatus(3);
    ASSERT_NE(rack->GetManipulationOrder(), nullptr);
    TMinionOrder* order = GetMinionOrderManager()->FindOrderByType(5);
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(minion, order));
    // An order no entity holds: it goes with the refused level all the same.
    TMinionOrder* unheld = CreateMinionOrder(kOrderMoveToLocation);
    ASSERT_NE(unheld, nullptr);
    SaveAndLoad([&] { unheld->Cancel(); });
    WriteCutCopy(Layouts());

    EXPECT_EQ(worldtest::LoadLayout("Saves/Cut"), 0x10000);
    const std::string failure = GetLayoutLoadFailure();
    EXPECT_NE(failure.find("Cut.lay at line "), std::string::npos) << failure;
    EXPECT_NE(failure.find("the last line has no line end"), std::string::npos) << failure;
    EXPECT_EQ(FindEntity(minionID), nullptr);
    EXPECT_EQ(GetMinionOrderManager()->GetOrderCount(), uint32_t(kStandingOrderCount)) << "only the standing orders";

    ASSERT_EQ(worldtest::LoadLayout("Saves/Reload"), 0) << GetLayoutLoadFailure();
    minion = dynamic_cast<TEntMinion*>(FindEntity(minionID));
    ASSERT_NE(minion, nullptr);
    ASSERT_NE(minion->GetOrder(), nullptr);
    EXPECT_EQ(minion->GetOrder()->GetOrderType(), 5);
    // Loaded whole, the move with no minion to move goes at the load: it
    // ends with its last minion, and would never end.
    EXPECT_EQ(GetMinionOrderManager()->FindOrderByType(kOrderMoveToLocation), nullptr);
}

// A scientist who found nothing to consider is left alone for a while; a
// save made then keeps what is left of the wait, and the loaded game waits
// it out as the saved one would before it sends him searching (and paying
// Smarts for the decision) again.
TEST_F(LevelReloadTest, AScientistWhoFoundNothingToConsiderWaitsOutTheRestOfHisDelayAfterALoad) {
    worldtest::AddDescriptionText("ObjType=Minion\nObjName=Scientist\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                  "Attention=100\nEndurance=100\nAdvancementSchemeType=Science\n",
                                  std::to_string(kScientist) + "_Scientist.desc");
    enttest::EnsureFullLocalPlayer(); // the owner of the research
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    ASSERT_TRUE(player && player->GetResearch());
    auto* minion = dynamic_cast<TEntMinion*>(
        CreateEntity(kScientist, TVector3(6.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(minion, nullptr);
    minion->AddToGame(player);
    const uint32_t id = minion->GetEntityID();
    auto* order = dynamic_cast<TResearchConsiderationOrder*>(
        GetMinionOrderManager()->FindOrderByType(kOrderResearchConsideration));
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(minion, order));
    Frames(1);
    const auto* data = order->FindData(id);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->mState, TResearchConsiderationOrder::StateFailed) << "nothing here to consider";
    Frames(30);
    const float left = order->FindData(id)->mFailTime;
    ASSERT_LT(left, Consider_FailDelay.Value() - 0.5f);
    SaveAndLoad();

    order = dynamic_cast<TResearchConsiderationOrder*>(
        GetMinionOrderManager()->FindOrderByType(kOrderResearchConsideration));
    ASSERT_NE(order, nullptr);
    data = order->FindData(id);
    ASSERT_NE(data, nullptr) << "the wait was dropped: the scientist would search again at once";
    EXPECT_EQ(data->mState, TResearchConsiderationOrder::StateFailed);
    EXPECT_FLOAT_EQ(data->mFailTime, left);
    minion = dynamic_cast<TEntMinion*>(FindEntity(id));
    ASSERT_NE(minion, nullptr);
    EXPECT_EQ(order->GetSuitability(minion), -1.0f) << "still left alone";
    Frames(int(left * 30.0f) + 2);
    EXPECT_EQ(order->FindData(id), nullptr) << "the wait runs out as the saved game's would";
}

// A scientist remembers the rooms he has searched for something to
// consider. The open ground's default rooms are not saved and a load makes
// them again under new IDs: the record names such a room by its first tile,
// the load finds the room made again there, and a save of the loaded game
// writes it as the first save did.
TEST_F(LevelReloadTest, AScientistRemembersTheDefaultRoomsHeSearchedOverALoad) {
    worldtest::AddDescriptionText("ObjType=Minion\nObjName=Scientist\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                  "Attention=100\nEndurance=100\nAdvancementSchemeType=Science\n",
                                  std::to_string(kScientist) + "_Scientist.desc");
    // The open ground's default room.
    worldtest::AddDescriptionText("ObjType=Room\nObjName=Outdoors\n---\n---\nRoomType=Outdoors\nUnitCost=100\n---\n",
                                  "01005_Outdoors.desc");
    ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
    ASSERT_NE(GetWorldGrid().GetTile(2, 2)->mRoom, nullptr);
    enttest::EnsureFullLocalPlayer(); // the owner of the research
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    ASSERT_TRUE(player && player->GetResearch());
    auto* minion = dynamic_cast<TEntMinion*>(
        CreateEntity(kScientist, TVector3(6.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(minion, nullptr);
    minion->AddToGame(player);
    const uint32_t id = minion->GetEntityID();
    auto* order = dynamic_cast<TResearchConsiderationOrder*>(
        GetMinionOrderManager()->FindOrderByType(kOrderResearchConsideration));
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(minion, order));
    Frames(1);
    ASSERT_NE(order->FindData(id), nullptr);
    // Off to the next room: the one he searched is remembered.
    const std::vector<uint32_t> searched = order->FindData(id)->mVisitedRooms;
    ASSERT_FALSE(searched.empty());
    std::vector<int> tiles; // the load makes the grid again
    for (uint32_t room : searched) {
        auto* entity = dynamic_cast<TEntRoom*>(FindEntity(room));
        ASSERT_TRUE(entity && !entity->GetTiles().empty());
        tiles.push_back(GetWorldGrid().GetTileIndex(entity->GetTiles().front()));
    }
    SaveAndLoad();
    const std::string saved = worldtest::ReadWholeFile(Layouts() / "Saves" / "Reload.lay");

    order = dynamic_cast<TResearchConsiderationOrder*>(
        GetMinionOrderManager()->FindOrderByType(kOrderResearchConsideration));
    ASSERT_NE(order, nullptr);
    ASSERT_NE(order->FindData(id), nullptr);
    std::vector<uint32_t> expected;
    for (int index : tiles) {
        TGridTile* tile = GetWorldGrid().GetTileByIndex(index);
        ASSERT_TRUE(tile && tile->mRoom);
        EXPECT_EQ(std::find(searched.begin(), searched.end(), tile->mRoom->GetEntityID()), searched.end())
            << "the default room was made again";
        expected.push_back(tile->mRoom->GetEntityID());
    }
    EXPECT_EQ(order->FindData(id)->mVisitedRooms, expected);
    ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
    const std::string again = worldtest::ReadWholeFile(Layouts() / "Saves" / "Again.lay");
    const auto visited = [](const std::string& text) {
        std::string lines;
        for (const char* key : {"\nVisitedRoom=", "\nSearchedRoomTile="})
            for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
                lines += text.substr(at + 1, text.find('\n', at + 1) - at);
        return lines;
    };
    EXPECT_NE(visited(saved).find("SearchedRoomTile="), std::string::npos) << visited(saved);
    EXPECT_EQ(visited(again), visited(saved));
}

// A refused save that named an entity destroyed leaves nothing for the next
// load: the whole save, whose entity of that ID lives, loads it living.
TEST_F(LevelReloadTest, ADestroyedEntityOfARefusedSaveIsNotDestroyedByTheNextLoad) {
    worldtest::AddDescription(kWalker, "Character", "Walker");
    TEntity* walker = CreateEntity(kWalker, TVector3(3.0f, 5.0f, 0.0f), kIdentityOrientation, NewEntityID());
    ASSERT_NE(walker, nullptr);
    walker->AddToGame(nullptr);
    const uint32_t id = walker->GetEntityID();
    ASSERT_EQ(worldtest::SaveLayout("Saves/Reload"), 0);
    const fs::path saved = Layouts() / "Saves" / "Reload.lay";
    const std::string whole = worldtest::ReadWholeFile(saved);
    const std::string record = "\nEntityID=" + std::to_string(id) + "\n";
    const size_t at = whole.find(record);
    ASSERT_NE(at, std::string::npos);
    std::string destroyed = whole;
    destroyed.insert(at + record.size(), "Destroyed\n");
    std::ofstream(saved, std::ios::binary) << destroyed;
    WriteCutCopy(Layouts());
    std::ofstream(saved, std::ios::binary) << whole;

    agenttest::DestroyAllEntitiesAndEvents();
    EXPECT_EQ(worldtest::LoadLayout("Saves/Cut"), 0x10000);
    ASSERT_EQ(worldtest::LoadLayout("Saves/Reload"), 0) << GetLayoutLoadFailure();
    walker = FindEntity(id);
    ASSERT_NE(walker, nullptr);
    EXPECT_FALSE(walker->IsDestroyed());
}

// A minion naming an order that will not hold it is read without an order:
// a deleted order goes when the load ends, and one that does not list the
// minion would not tell it when it went; the minion's next leave read either
// freed.
TEST_F(LevelReloadTest, AMinionNamingAnOrderThatDoesNotHoldItIsReadWithoutIt) {
    worldtest::AddDescriptionText("ObjType=Minion\nObjName=Worker\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                  "Attention=100\nEndurance=100\nAdvancementSchemeType=Basic\n",
                                  std::to_string(kWorker) + "_Worker.desc");
    const struct {
        const char* name;
        bool deleted; // else the order lists another in the minion's place
    } cases[] = {{"deleted", true}, {"listing another", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        TEntObject* rack =
            MakeRack("", "NumInteractionSlots=1\nInteractionReason=Torturing\nHotspotName=pos_dummy_prisoner\n");
        ASSERT_NE(rack, nullptr);
        TEntAgent* victim = agenttest::MakeAgent(TVector3(6.0f, 8.0f, 0.0f));
        auto* order = NewTorture(victim, rack);
        auto* minion = dynamic_cast<TEntMinion*>(
            CreateEntity(kWorker, TVector3(4.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(minion, nullptr);
        minion->AddToGame(nullptr);
        ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(minion, order));
        const uint32_t minionID = minion->GetEntityID();
        const std::string orderLine = "\nOrderID=" + std::to_string(order->GetOrderID()) + "\n";
        const std::string listed = "AssignedMinion=" + std::to_string(minionID) + "\n";
        const std::string other = "AssignedMinion=" + std::to_string(victim->GetEntityID()) + "\n";
        const int32_t orderID = order->GetOrderID();
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      order->Cancel(); // the old level's order goes with it
                      if (c.deleted)
                          Replace(text, orderLine, orderLine + "Deleted\n");
                      else
                          Replace(text, listed, other);
                  }),
                  0)
            << mDebug;

        minion = dynamic_cast<TEntMinion*>(FindEntity(minionID));
        ASSERT_NE(minion, nullptr);
        EXPECT_EQ(minion->GetOrder(), nullptr);
        EXPECT_NE(mDebug.find("Edited.lay"), std::string::npos) << mDebug;
        EXPECT_NE(mDebug.find("MinionOrderID"), std::string::npos) << mDebug;
        TMinionOrder* loaded = GetMinionOrderManager()->FindOrder(orderID);
        EXPECT_EQ(loaded == nullptr, c.deleted) << "a deleted order goes with the load";
        Frames(30);
        minion->LeaveOrder();
        ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
        if (TMinionOrder* live = GetMinionOrderManager()->FindOrder(orderID)) live->Cancel();
    }
}

// A torture read in a phase that fetches its victim from a cell, with no
// holding cell to fetch it from (its StartingCell names the rack, or is not
// there), ends at its first step as one whose cell went; the worker leaves
// it and the game saves. A phase the order has no step for refuses the load.
TEST_F(LevelReloadTest, ATortureFetchingFromNoCellEndsAtItsFirstStep) {
    worldtest::AddDescriptionText("ObjType=Minion\nObjName=Worker\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                  "Attention=100\nEndurance=100\nAdvancementSchemeType=Basic\n",
                                  std::to_string(kWorker) + "_Worker.desc");
    worldtest::AddDescriptionText("ObjType=Room\nObjName=Corridor\n---\n---\nRoomType=Corridor\nUnitCost=100\n---\n",
                                  "01000_Corridor.desc");
    const struct {
        const char* phase; // the record's Phase and, with a %u, a StartingCell naming the rack
        bool loads;
    } cases[] = {{"Phase=1\nStartingCell=%u\n", true}, {"Phase=2\n", true}, {"Phase=9\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        TEntObject* rack = MakeRack("Hotspot\nHotspotName=pos_dummy_left\nHotspotPosition=-1,0,0\n",
                                    "NumInteractionSlots=2\nInteractionReason=Torturing\nHotspotName=pos_dummy_left\n"
                                    "InteractionReason=Torturing\nHotspotName=pos_dummy_prisoner\n");
        ASSERT_NE(rack, nullptr);
        TEntAgent* victim = agenttest::MakeAgent(TVector3(6.0f, 8.0f, 0.0f));
        victim->SetTortureObject(rack);
        auto* order = NewTorture(victim, rack);
        auto* minion = dynamic_cast<TEntMinion*>(
            CreateEntity(kWorker, TVector3(4.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(minion, nullptr);
        minion->AddToGame(nullptr);
        ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(minion, order));
        const uint32_t minionID = minion->GetEntityID(), victimID = victim->GetEntityID();
        const int32_t orderID = order->GetOrderID();
        char phase[64];
        snprintf(phase, sizeof phase, c.phase, unsigned(rack->GetEntityID()));
        const int loaded = SaveEditAndLoad([&](std::string& text) {
            order->Cancel(); // the old level's order goes with it
            Replace(text, "\nPhase=0\n", std::string("\n") + phase);
        });
        if (!c.loads) {
            EXPECT_NE(loaded, 0);
            EXPECT_NE(mDebug.find("Edited.lay"), std::string::npos) << mDebug;
            EXPECT_NE(mDebug.find("Phase"), std::string::npos) << mDebug;
            continue;
        }
        ASSERT_EQ(loaded, 0) << mDebug;
        // A corridor over the loaded level: its areas join the rack's slots
        // to the victim, so the torture goes on to its cell phase.
        std::vector<TGridTile*> tiles;
        for (int i = 0; i < 64; ++i) tiles.push_back(GetWorldGrid().GetTileByIndex(i));
        ASSERT_NE(CreateRoomFromTiles(tiles, 1000, nullptr, nullptr), nullptr);
        auto* torture = dynamic_cast<TTortureOrder*>(GetMinionOrderManager()->FindOrder(orderID));
        minion = dynamic_cast<TEntMinion*>(FindEntity(minionID));
        victim = dynamic_cast<TEntAgent*>(FindEntity(victimID));
        ASSERT_TRUE(torture && minion && victim);
        ASSERT_EQ(torture->GetStartingCell(), nullptr);
        ASSERT_EQ(minion->GetOrder(), torture);
        ASSERT_NE(victim->GetTortureObject(), nullptr);
        Frames(30);
        EXPECT_NE(minion->GetOrder(), torture) << "the worker left the torture";
        EXPECT_EQ(victim->GetTortureObject(), nullptr) << "the torture ended";
        ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
        if (TMinionOrder* live = GetMinionOrderManager()->FindOrder(orderID)) live->Cancel();
    }
}

// The text of the level with a line put into the record of an entity, just
// before the first of its lines that starts with before.
void InsertInRecord(std::string& text, uint32_t entityID, const std::string& before, const std::string& line) {
    const size_t record = text.find("\nEntityID=" + std::to_string(entityID) + "\n");
    ASSERT_NE(record, std::string::npos) << entityID;
    const size_t at = text.find("\n" + before, record);
    ASSERT_NE(at, std::string::npos) << before;
    text.insert(at + 1, line);
}

// A second record naming an object's order, as the object's own order, its
// upkeep or a slot's: the first holds it, the second is read without it and
// the line is reported. Each cancels what it holds when it goes: the two
// objects destroyed one after the other free the order once.
TEST_F(LevelReloadTest, AnObjectOrderNamedTwiceIsHeldByTheFirstRecordOnly) {
    const struct {
        const char* line;   // put into the second rack's record
        const char* before; // before this line of it
    } cases[] = {{"ManipulationOrderID", "SecurityID="},
                 {"MaintenanceOrderID", "SecurityID="},
                 {"InteractionOrderID", "EndInteractionSlot"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        const std::string slot = "NumInteractionSlots=1\nInteractionReason=Torturing\nHotspotName=pos_dummy_prisoner\n";
        TEntObject* first = MakeRack("", slot);
        ASSERT_NE(first, nullptr);
        auto* second = dynamic_cast<TEntObject*>(
            CreateEntity(kRack, TVector3(4.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(second, nullptr);
        second->AddToGame(nullptr);
        second->SetStatus(0);
        first->SetStatus(3); // to be cleared away: the rack asks for the order that does it
        ASSERT_NE(first->GetManipulationOrder(), nullptr);
        const uint32_t orderID = first->GetManipulationOrder()->mOrderID;
        const uint32_t firstID = first->GetEntityID(), secondID = second->GetEntityID();
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      InsertInRecord(text, secondID, c.before,
                                     std::string(c.line) + "=" + std::to_string(orderID) + "\n");
                  }),
                  0)
            << mDebug;

        first = dynamic_cast<TEntObject*>(FindEntity(firstID));
        second = dynamic_cast<TEntObject*>(FindEntity(secondID));
        ASSERT_TRUE(first && second);
        ASSERT_NE(first->GetManipulationOrder(), nullptr);
        EXPECT_EQ(first->GetManipulationOrder()->mOrderID, orderID);
        EXPECT_EQ(second->GetManipulationOrder(), nullptr);
        EXPECT_EQ(second->GetMaintenanceOrder(), nullptr);
        ASSERT_GE(second->GetSlotCount(), 1);
        EXPECT_EQ(second->GetInteractionSlot(0)->GetOrder(), nullptr);
        EXPECT_NE(mDebug.find("Edited.lay"), std::string::npos) << mDebug;
        EXPECT_NE(mDebug.find("held by another record"), std::string::npos) << mDebug;
        Frames(10);
        first->Destroy();
        Frames(10);
        second->Destroy();
        Frames(10);
        ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
    }
}

// A minion at an object's work, read before the object, whose order a slot
// of the object then names and lets go as it is read (a slot block past those
// the object has, or a second order line in its slot): the minion does not
// keep the order freed, whether the save is refused at its end (the level
// taken down) or loads and plays on. A repeated line keeps the first order.
TEST_F(LevelReloadTest, AnOrderASlotLetsGoAsItIsReadLeavesNoMinionHoldingIt) {
    const struct {
        const char* name;
        bool spareSlot; // else the line repeated in the object's one slot
        bool refused;
    } cases[] = {{"a slot past the object's, refused", true, true},
                 {"a slot past the object's, played", true, false},
                 {"the line repeated, refused", false, true},
                 {"the line repeated, played", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        worldtest::AddDescriptionText("ObjType=Minion\nObjName=Minion\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                      "Attention=100\nEndurance=100\nAdvancementSchemeType=Basic\n",
                                      std::to_string(kMinion) + "_Minion.desc");
        auto* minion = dynamic_cast<TEntMinion*>(
            CreateEntity(kMinion, TVector3(6.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(minion, nullptr);
        minion->AddToGame(nullptr);
        TEntObject* rack =
            MakeRack("", "NumInteractionSlots=1\nInteractionReason=Torturing\nHotspotName=pos_dummy_prisoner\n");
        ASSERT_NE(rack, nullptr);
        rack->SetStatus(3); // to be cleared away: the rack asks for the order that does it
        ASSERT_NE(rack->GetManipulationOrder(), nullptr);
        TMinionOrder* order = rack->GetManipulationOrder()->mOrder;
        ASSERT_NE(order, nullptr);
        ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(minion, order));
        const std::string named = "InteractionOrderID=" + std::to_string(order->GetOrderID()) + "\n";
        const uint32_t minionID = minion->GetEntityID(), rackID = rack->GetEntityID();
        const int loaded = SaveEditAndLoad([&](std::string& text) {
            ASSERT_LT(text.find("\nEntityID=" + std::to_string(minionID) + "\n"),
                      text.find("\nEntityID=" + std::to_string(rackID) + "\n"))
                << "the minion is read first";
            if (c.spareSlot) {
                Replace(text, "NumInteractionSlots=1\n", "NumInteractionSlots=2\n");
                InsertInRecord(text, rackID, "FreeInteractionSlots=", named + "EndInteractionSlot\n");
            } else {
                InsertInRecord(text, rackID, "EndInteractionSlot", named + named);
            }
            if (c.refused) text.pop_back(); // the last line's end: refused after every record was read
        });

        if (c.refused) {
            EXPECT_EQ(loaded, 0x10000);
            const std::string failure = GetLayoutLoadFailure();
            EXPECT_NE(failure.find("Edited.lay at line "), std::string::npos) << failure;
            EXPECT_EQ(FindEntity(minionID), nullptr);
            EXPECT_EQ(GetMinionOrderManager()->GetOrderCount(), uint32_t(kStandingOrderCount))
                << "only the standing orders";
            continue;
        }
        ASSERT_EQ(loaded, 0) << GetLayoutLoadFailure() << mDebug;
        minion = dynamic_cast<TEntMinion*>(FindEntity(minionID));
        rack = dynamic_cast<TEntObject*>(FindEntity(rackID));
        ASSERT_TRUE(minion && rack);
        if (c.spareSlot) {
            EXPECT_EQ(minion->GetOrder(), nullptr) << "the order went with the slot";
        } else {
            ASSERT_NE(minion->GetOrder(), nullptr);
            ASSERT_NE(rack->GetInteractionSlot(0)->GetOrder(), nullptr);
            EXPECT_EQ(rack->GetInteractionSlot(0)->GetOrder()->mOrder, minion->GetOrder());
            EXPECT_NE(mDebug.find("Edited.lay"), std::string::npos) << mDebug;
            EXPECT_NE(mDebug.find("holds its order already"), std::string::npos) << mDebug;
        }
        Frames(10);
        if (auto* standing = dynamic_cast<TEntObject*>(FindEntity(rackID))) standing->Destroy();
        Frames(10);
        EXPECT_EQ(minion->GetOrder(), nullptr);
        ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
    }
}

// An object's order that no record holds after the load (the object's line
// dropped, or naming an order no object holds) is nobody's: it goes at the
// load, so it does not keep its object past the level.
TEST_F(LevelReloadTest, AnObjectOrderNoRecordHoldsGoesAtTheLoad) {
    for (const bool namesAStandingOrder : {false, true}) {
        SCOPED_TRACE(namesAStandingOrder ? "names a standing order" : "line dropped");
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        TEntObject* rack = MakeRack("", "");
        ASSERT_NE(rack, nullptr);
        rack->SetStatus(3); // to be cleared away: the rack asks for the order that does it
        ASSERT_NE(rack->GetManipulationOrder(), nullptr);
        const uint32_t orderID = rack->GetManipulationOrder()->mOrderID;
        const int32_t standingID = GetMinionOrderManager()->FindOrderByType(kStandingOrderTypes[0])->GetOrderID();
        const uint32_t rackID = rack->GetEntityID();
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      Replace(text, "ManipulationOrderID=" + std::to_string(orderID) + "\n",
                              namesAStandingOrder ? "ManipulationOrderID=" + std::to_string(standingID) + "\n" : "");
                  }),
                  0)
            << mDebug;

        rack = dynamic_cast<TEntObject*>(FindEntity(rackID));
        ASSERT_NE(rack, nullptr);
        EXPECT_EQ(rack->GetManipulationOrder(), nullptr);
        EXPECT_EQ(GetMinionOrderManager()->FindOrder(int32_t(orderID)), nullptr) << "the order nobody holds went";
        Frames(10);
        // The level goes: nothing keeps the rack.
        agenttest::DestroyAllEntitiesAndEvents();
        DestroyMinionOrderManager();
        CreateMinionOrderManager();
        EXPECT_EQ(TEntObject::GetObjectTable().GetCount(), 0u);
    }
}

// A door naming the guard order of another door is read without it (the
// line reported): the other door keeps its guard, and the doors going one
// after the other cancel it once.
TEST_F(LevelReloadTest, ADoorNamingAnotherDoorsGuardOrderIsReadWithoutIt) {
    constexpr uint32_t kDoor = 3122;
    worldtest::AddDescriptionText("ObjType=Door\nObjName=Door\n---\nHealth=100\n---\n---\n---\n",
                                  std::to_string(kDoor) + "_Door.desc");
    TEntDoor* doors[2] = {};
    for (int i = 0; i < 2; ++i) {
        doors[i] = dynamic_cast<TEntDoor*>(
            CreateEntity(kDoor, TVector3(4.0f + 6.0f * float(i), 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(doors[i], nullptr);
        doors[i]->AddToGame(nullptr);
        doors[i]->SetStatus(0);
    }
    doors[0]->SetAccessLevel(3);
    Frames(10);
    ASSERT_NE(doors[0]->GetGuardOrder(), nullptr);
    ASSERT_EQ(doors[1]->GetGuardOrder(), nullptr);
    const int32_t orderID = doors[0]->GetGuardOrder()->GetOrderID();
    const uint32_t guardedID = doors[0]->GetEntityID(), otherID = doors[1]->GetEntityID();
    ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                  InsertInRecord(text, otherID, "DisabledTimer=", "GuardOrder=" + std::to_string(orderID) + "\n");
              }),
              0)
        << mDebug;

    auto* guarded = dynamic_cast<TEntDoor*>(FindEntity(guardedID));
    auto* other = dynamic_cast<TEntDoor*>(FindEntity(otherID));
    ASSERT_TRUE(guarded && other);
    ASSERT_NE(guarded->GetGuardOrder(), nullptr);
    EXPECT_EQ(guarded->GetGuardOrder()->GetOrderID(), orderID);
    EXPECT_EQ(other->GetGuardOrder(), nullptr);
    EXPECT_NE(mDebug.find("Edited.lay"), std::string::npos) << mDebug;
    EXPECT_NE(mDebug.find("GuardOrder"), std::string::npos) << mDebug;
    Frames(10);
    other->Destroy();
    Frames(10);
    guarded->Destroy();
    Frames(10);
    ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
}

// The avatar's record naming a door's guard order as its cheer order, or its
// gloat's: the avatar holds only a live cheer order, so the ID is dropped and
// the door keeps its guard; the avatar going first no longer cancels (and
// frees) the order the door then cancels.
TEST_F(LevelReloadTest, AnAvatarNamingADoorsGuardOrderAsItsCheerIsReadWithoutIt) {
    constexpr uint32_t kDoor = 3122, kAvatar = 3123;
    worldtest::AddDescriptionText("ObjType=Door\nObjName=Door\n---\nHealth=100\n---\n---\n---\n",
                                  std::to_string(kDoor) + "_Door.desc");
    worldtest::AddDescriptionText("ObjType=Dravex\nObjName=Avatar\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                  "Attention=100\nEndurance=100\n",
                                  std::to_string(kAvatar) + "_Avatar.desc");
    for (const char* key : {"CheerOrder", "GloatCheerOrder"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        auto* door = dynamic_cast<TEntDoor*>(
            CreateEntity(kDoor, TVector3(4.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        auto* avatar = dynamic_cast<TEntDravex*>(
            CreateEntity(kAvatar, TVector3(2.0f, 2.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_TRUE(door && avatar);
        door->AddToGame(nullptr);
        door->SetStatus(0);
        avatar->AddToGame(nullptr);
        door->SetAccessLevel(3);
        Frames(10);
        ASSERT_NE(door->GetGuardOrder(), nullptr);
        const int32_t orderID = door->GetGuardOrder()->GetOrderID();
        const uint32_t doorID = door->GetEntityID(), avatarID = avatar->GetEntityID();
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      InsertInRecord(text, avatarID,
                                     "GloatState=", std::string(key) + "=" + std::to_string(orderID) + "\n");
                  }),
                  0)
            << mDebug;

        door = dynamic_cast<TEntDoor*>(FindEntity(doorID));
        avatar = dynamic_cast<TEntDravex*>(FindEntity(avatarID));
        ASSERT_TRUE(door && avatar);
        ASSERT_NE(door->GetGuardOrder(), nullptr);
        EXPECT_EQ(door->GetGuardOrder()->GetOrderID(), orderID);
        EXPECT_NE(avatar->GetCheerOrder(), door->GetGuardOrder());
        avatar->Destroy();
        Frames(10);
        door->Destroy();
        Frames(10);
        ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
    }
}

// A guard order whose door does not name it (the door's record names another
// order) is nobody's: it goes at the load, so it does not keep the door past
// the level; the door asks for a guard of its own.
TEST_F(LevelReloadTest, AGuardOrderItsDoorDoesNotHoldGoesAtTheLoad) {
    constexpr uint32_t kDoor = 3122;
    worldtest::AddDescriptionText("ObjType=Door\nObjName=Door\n---\nHealth=100\n---\n---\n---\n",
                                  std::to_string(kDoor) + "_Door.desc");
    auto* door =
        dynamic_cast<TEntDoor*>(CreateEntity(kDoor, TVector3(4.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(door, nullptr);
    door->AddToGame(nullptr);
    door->SetStatus(0);
    door->SetAccessLevel(3);
    Frames(10);
    ASSERT_NE(door->GetGuardOrder(), nullptr);
    const int32_t guardID = door->GetGuardOrder()->GetOrderID();
    TMinionOrder* standing = GetMinionOrderManager()->FindOrderByType(kStandingOrderTypes[0]);
    ASSERT_NE(standing, nullptr);
    const std::string other = "GuardOrder=" + std::to_string(standing->GetOrderID()) + "\n";
    const uint32_t doorID = door->GetEntityID();
    ASSERT_EQ(SaveEditAndLoad(
                  [&](std::string& text) { Replace(text, "GuardOrder=" + std::to_string(guardID) + "\n", other); }),
              0)
        << mDebug;

    door = dynamic_cast<TEntDoor*>(FindEntity(doorID));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(GetMinionOrderManager()->FindOrder(guardID), nullptr) << "the order no door holds went";
    Frames(10);
    ASSERT_NE(door->GetGuardOrder(), nullptr) << "the door asked for its own";
    // The level goes: nothing keeps the door.
    agenttest::DestroyAllEntitiesAndEvents();
    DestroyMinionOrderManager();
    CreateMinionOrderManager();
    EXPECT_EQ(TEntObject::GetObjectTable().GetCount(), 0u);
}

// A fire safety locker naming another locker's order is read without it; its
// own order, which it no longer names, is nobody's and goes at the load. The
// lockers going one after the other cancel the other order once, and once
// the level goes nothing keeps either locker.
TEST_F(LevelReloadTest, ALockerNamingAnotherLockersOrderIsReadWithoutIt) {
    constexpr uint32_t kLocker = 3123;
    worldtest::AddDescriptionText("ObjType=FireSafetyLocker\nObjName=Locker\n---\n---\n---\n---\n",
                                  std::to_string(kLocker) + "_Locker.desc");
    TEntFireSafetyLocker* lockers[2] = {};
    for (int i = 0; i < 2; ++i) {
        lockers[i] = dynamic_cast<TEntFireSafetyLocker*>(
            CreateEntity(kLocker, TVector3(4.0f + 6.0f * float(i), 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(lockers[i], nullptr);
        lockers[i]->AddToGame(nullptr);
        lockers[i]->SetStatus(0);
    }
    Frames(2);
    ASSERT_TRUE(lockers[0]->GetExtinguishOrder() && lockers[1]->GetExtinguishOrder());
    const int32_t keptID = lockers[0]->GetExtinguishOrder()->GetOrderID();
    const int32_t ownID = lockers[1]->GetExtinguishOrder()->GetOrderID();
    const uint32_t firstID = lockers[0]->GetEntityID(), secondID = lockers[1]->GetEntityID();
    ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                  Replace(text, "ExtinguishOrderID=" + std::to_string(ownID) + "\n",
                          "ExtinguishOrderID=" + std::to_string(keptID) + "\n");
              }),
              0)
        << mDebug;

    auto* first = dynamic_cast<TEntFireSafetyLocker*>(FindEntity(firstID));
    auto* second = dynamic_cast<TEntFireSafetyLocker*>(FindEntity(secondID));
    ASSERT_TRUE(first && second);
    ASSERT_NE(first->GetExtinguishOrder(), nullptr);
    EXPECT_EQ(first->GetExtinguishOrder()->GetOrderID(), keptID);
    EXPECT_EQ(second->GetExtinguishOrder(), nullptr);
    EXPECT_EQ(GetMinionOrderManager()->FindOrder(ownID), nullptr) << "the order no locker holds went";
    Frames(2);
    first->Destroy();
    second->Destroy();
    Frames(2);
    agenttest::DestroyAllEntitiesAndEvents();
    DestroyMinionOrderManager();
    CreateMinionOrderManager();
    EXPECT_EQ(TEntObject::GetObjectTable().GetCount(), 0u);
}

// A loaded extinguish order keeps the valet at work on it only when the
// valet's record names it: a valet the order lists but whose record names no
// order is let go after the load, and one whose order goes at the load (its
// locker no longer holds it) works on it no more.
TEST_F(LevelReloadTest, ALoadedExtinguishOrderKeepsOnlyTheValetNamingIt) {
    constexpr uint32_t kLocker = 3123, kValet = 102;
    worldtest::AddDescriptionText("ObjType=FireSafetyLocker\nObjName=Locker\n---\n---\n---\n---\n",
                                  std::to_string(kLocker) + "_Locker.desc");
    worldtest::AddDescriptionText("ObjType=Minion\nObjName=Valet\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                  "Attention=100\nEndurance=100\nAdvancementSchemeType=Basic\n",
                                  "00102_Valet.desc");
    const struct {
        bool valetNamesNone;
        bool lockerHoldsNone;
        bool works;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, false}, {false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "valet names none " << c.valetNamesNone << ", locker holds none "
                                        << c.lockerHoldsNone);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        auto* locker = dynamic_cast<TEntFireSafetyLocker*>(
            CreateEntity(kLocker, TVector3(4.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(locker, nullptr);
        locker->AddToGame(nullptr);
        locker->SetStatus(0);
        Frames(2);
        TExtinguishFiresOrder* order = locker->GetExtinguishOrder();
        ASSERT_NE(order, nullptr);
        auto* valet = dynamic_cast<TEntMinion*>(
            CreateEntity(kValet, TVector3(2.0f, 2.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(valet, nullptr);
        valet->AddToGame(nullptr);
        ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(valet, order));
        const std::string orderID = std::to_string(order->GetOrderID());
        const uint32_t lockerID = locker->GetEntityID(), valetID = valet->GetEntityID();
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      if (c.valetNamesNone) Replace(text, "MinionOrderID=" + orderID + "\n", "MinionOrderID=999999\n");
                      if (c.lockerHoldsNone) Replace(text, "ExtinguishOrderID=" + orderID + "\n", "");
                  }),
                  0)
            << mDebug;
        locker = dynamic_cast<TEntFireSafetyLocker*>(FindEntity(lockerID));
        valet = dynamic_cast<TEntMinion*>(FindEntity(valetID));
        ASSERT_TRUE(locker && valet);
        order = locker->GetExtinguishOrder();
        EXPECT_EQ(order && valet->GetOrder() == order, c.works);
        Frames(2);
        agenttest::DestroyAllEntitiesAndEvents();
        DestroyMinionOrderManager();
        CreateMinionOrderManager();
    }
}

// An order listing a minion whose record names no order does not hold it:
// the minion would never leave the order, which would read it freed once
// the minion went.
TEST_F(LevelReloadTest, AnOrderListingAMinionThatDoesNotNameItDoesNotHoldIt) {
    worldtest::AddDescriptionText("ObjType=Minion\nObjName=Worker\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                  "Attention=100\nEndurance=100\nAdvancementSchemeType=Basic\n",
                                  std::to_string(kWorker) + "_Worker.desc");
    TEntObject* rack =
        MakeRack("", "NumInteractionSlots=1\nInteractionReason=Torturing\nHotspotName=pos_dummy_prisoner\n");
    ASSERT_NE(rack, nullptr);
    auto* order = NewTorture(agenttest::MakeAgent(TVector3(6.0f, 8.0f, 0.0f)), rack);
    auto* minion = dynamic_cast<TEntMinion*>(
        CreateEntity(kWorker, TVector3(4.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(minion, nullptr);
    minion->AddToGame(nullptr);
    ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(minion, order));
    const int32_t orderID = order->GetOrderID();
    const uint32_t minionID = minion->GetEntityID();
    ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                  order->Cancel(); // the old level's order goes with it
                  Replace(text, "MinionOrderID=" + std::to_string(orderID) + "\n", "MinionOrderID=999999\n");
              }),
              0)
        << mDebug;

    order = dynamic_cast<TTortureOrder*>(GetMinionOrderManager()->FindOrder(orderID));
    minion = dynamic_cast<TEntMinion*>(FindEntity(minionID));
    ASSERT_TRUE(order && minion);
    EXPECT_EQ(minion->GetOrder(), nullptr);
    EXPECT_TRUE(order->GetAssignedMinions().empty());
    Frames(10);
    minion->Destroy();
    Frames(10);
    order->Cancel();
}

// A patrol's groups and a conversation's records keep, after the load, only
// the minions of the order: a minion whose record names no order is let go
// by the order and by its lists, so its going leaves nothing that reads it.
TEST_F(LevelReloadTest, AnOrdersOwnListsKeepOnlyTheMinionsNamingItAfterALoad) {
    worldtest::AddDescriptionText("ObjType=Minion\nObjName=Worker\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                  "Attention=100\nEndurance=100\nAdvancementSchemeType=Basic\n",
                                  std::to_string(kWorker) + "_Worker.desc");
    for (const int32_t type : {12, int32_t(kOrderConversation)}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        TMinionOrder* order = GetMinionOrderManager()->FindOrderByType(type);
        ASSERT_NE(order, nullptr);
        TEntMinion* pair[2] = {};
        for (int i = 0; i < 2; ++i) {
            pair[i] = dynamic_cast<TEntMinion*>(
                CreateEntity(kWorker, TVector3(3.0f + float(i), 3.0f, 0.0f), kIdentityOrientation, NewEntityID()));
            ASSERT_NE(pair[i], nullptr);
            pair[i]->AddToGame(nullptr);
            ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(pair[i], order));
        }
        if (auto* talk = dynamic_cast<TConversationOrder*>(order)) {
            TConversationRecord* first = talk->FindRecord(pair[0]);
            TConversationRecord* second = talk->FindRecord(pair[1]);
            ASSERT_TRUE(first && second);
            first->mChattyPartner = pair[1];
            second->mChattyPartner = pair[0];
            first->mConversationState = TConversationOrder::kTalking;
            second->mConversationState = TConversationOrder::kListening;
        }
        const std::string orderID = std::to_string(order->GetOrderID());
        const uint32_t firstID = pair[0]->GetEntityID(), secondID = pair[1]->GetEntityID();
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      // The line in the second minion's record.
                      const std::string line = "MinionOrderID=" + orderID + "\n";
                      const size_t at = text.find(line, text.find("\nEntityID=" + std::to_string(secondID) + "\n"));
                      ASSERT_NE(at, std::string::npos);
                      text.replace(at, line.size(), "MinionOrderID=999999\n");
                      // The first patrols with the second (each is in a group of his own as saved).
                      if (type == 12)
                          Replace(text, "PatrolInfoAssigned=" + std::to_string(firstID) + "\n",
                                  "PatrolInfoAssigned=" + std::to_string(firstID) +
                                      "\nPatrolInfoAssigned=" + std::to_string(secondID) + "\n");
                  }),
                  0)
            << mDebug;

        order = GetMinionOrderManager()->FindOrderByType(type);
        auto* first = dynamic_cast<TEntMinion*>(FindEntity(firstID));
        auto* second = dynamic_cast<TEntMinion*>(FindEntity(secondID));
        ASSERT_TRUE(order && first && second);
        ASSERT_EQ(first->GetOrder(), order);
        EXPECT_EQ(second->GetOrder(), nullptr);
        if (auto* talk = dynamic_cast<TConversationOrder*>(order)) {
            EXPECT_EQ(talk->FindRecord(second), nullptr);
            ASSERT_NE(talk->FindRecord(first), nullptr);
            EXPECT_EQ(talk->FindRecord(first)->mChattyPartner, nullptr);
            EXPECT_EQ(talk->FindRecord(first)->mConversationState, TConversationOrder::kWaiting);
        } else {
            auto* patrol = static_cast<TPatrolOrder*>(order);
            ASSERT_EQ(patrol->GetGroups().size(), 1u);
            EXPECT_EQ(patrol->GetGroups()[0]->mMembers, std::vector<TEntMinion*>{first});
        }
        second->Destroy();
        Frames(30);
        first->Destroy();
        Frames(2);
    }
}

// An attack order, which ends with its last minion, left after the load with
// none (its minion's record names another order) goes at the load: it would
// never end, and would keep its target past the level.
TEST_F(LevelReloadTest, AnAttackOrderLeftWithNoMinionGoesAtTheLoad) {
    worldtest::AddDescriptionText("ObjType=Minion\nObjName=Worker\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                  "Attention=100\nEndurance=100\nAdvancementSchemeType=Basic\n",
                                  std::to_string(kWorker) + "_Worker.desc");
    agenttest::AddAgentDescription(agenttest::kAgent,
                                   "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
    TEntAgent* agent = agenttest::MakeAgent(TVector3(6.0f, 6.0f, 0.0f));
    ASSERT_NE(agent, nullptr);
    auto* minion = dynamic_cast<TEntMinion*>(
        CreateEntity(kWorker, TVector3(2.0f, 2.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(minion, nullptr);
    minion->AddToGame(nullptr);
    auto* order = new TAttackOrder(agent);
    ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(minion, order));
    const int32_t orderID = order->GetOrderID();
    ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                  Replace(text, "MinionOrderID=" + std::to_string(orderID) + "\n", "MinionOrderID=999999\n");
              }),
              0)
        << mDebug;
    EXPECT_EQ(GetMinionOrderManager()->FindOrder(orderID), nullptr);
    Frames(10);
}

// An order about an incapacitated character is replaced or cancelled by its
// character alone: one the character does not name after the load (its line
// dropped, or naming an order that is not there) goes at the load, and the
// character asks for a new one.
TEST_F(LevelReloadTest, AnIncapacitatedCharactersOrderItDoesNotNameGoesAtTheLoad) {
    agenttest::AddAgentDescription(agenttest::kAgent,
                                   "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
    for (const char* namedInstead : {"", "IncapacitatedOrderID=999999\n"}) {
        SCOPED_TRACE(namedInstead);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        TEntAgent* agent = agenttest::MakeAgent(TVector3(6.0f, 6.0f, 0.0f));
        agent->SetScale(kScaleEndurance, 0.0f); // stays down
        agent->Incapacitate(kScaleEndurance);
        Frames(1);
        const int32_t orderID = int32_t(agent->GetIncapacitatedOrderID());
        ASSERT_NE(GetMinionOrderManager()->FindOrder(orderID), nullptr);
        const uint32_t agentID = agent->GetEntityID();
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      Replace(text, "IncapacitatedOrderID=" + std::to_string(orderID) + "\n", namedInstead);
                  }),
                  0)
            << mDebug;

        EXPECT_EQ(GetMinionOrderManager()->FindOrder(orderID), nullptr) << "the order nobody holds went";
        Frames(2);
        agent = dynamic_cast<TEntAgent*>(FindEntity(agentID));
        ASSERT_NE(agent, nullptr);
        auto* order = dynamic_cast<TIncapacitatedCharacterOrder*>(
            GetMinionOrderManager()->FindOrder(int32_t(agent->GetIncapacitatedOrderID())));
        ASSERT_NE(order, nullptr) << "the character asked for a new one";
        EXPECT_EQ(order->GetIncapacitated(), agent);
        const std::vector<TMinionOrder*> orders = GetMinionOrderManager()->GetOrders();
        EXPECT_EQ(std::count_if(orders.begin(), orders.end(),
                                [](TMinionOrder* each) { return dynamic_cast<TIncapacitatedCharacterOrder*>(each); }),
                  1);
    }
}

// A save that gives two orders about one character the ID the character
// names (the record repeated): the character reaches, and at its end cancels,
// only the one its ID finds. The other, held by nobody, goes at the load.
TEST_F(LevelReloadTest, AnIncapacitatedCharactersOrderRepeatedUnderItsIDGoesAtTheLoad) {
    agenttest::AddAgentDescription(agenttest::kAgent,
                                   "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
    ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
    TEntAgent* agent = agenttest::MakeAgent(TVector3(6.0f, 6.0f, 0.0f));
    agent->SetScale(kScaleEndurance, 0.0f); // stays down
    agent->Incapacitate(kScaleEndurance);
    Frames(1);
    const int32_t orderID = int32_t(agent->GetIncapacitatedOrderID());
    ASSERT_NE(GetMinionOrderManager()->FindOrder(orderID), nullptr);
    const uint32_t agentID = agent->GetEntityID();
    SaveEditAndLoad([&](std::string& text) {
        const size_t idLine = text.find("\nOrderID=" + std::to_string(orderID) + "\n");
        ASSERT_NE(idLine, std::string::npos);
        const size_t start = text.rfind("MinionOrderType=", idLine);
        // The record ends at the next one or at the section's blank line.
        const size_t end = std::min(text.find("MinionOrderType=", idLine), text.find("\n\n", idLine) + 1);
        ASSERT_TRUE(start != std::string::npos && end < text.size());
        text.insert(end, text.substr(start, end - start));
    });

    agent = dynamic_cast<TEntAgent*>(FindEntity(agentID));
    ASSERT_NE(agent, nullptr) << mDebug;
    const std::vector<TMinionOrder*> orders = GetMinionOrderManager()->GetOrders();
    EXPECT_EQ(std::count_if(orders.begin(), orders.end(),
                            [](TMinionOrder* each) { return dynamic_cast<TIncapacitatedCharacterOrder*>(each); }),
              1)
        << "the order the character does not reach went";
    EXPECT_EQ(agent->GetIncapacitatedOrderID(), uint32_t(orderID));
    agent->Destroy();
    Frames(2);
    EXPECT_EQ(GetMinionOrderManager()->FindOrder(orderID), nullptr) << "the character's end cancelled its order";
}

// A character resets or cancels the order its IncapacitatedOrderID names. Read
// naming an order of another kind (a minion's attack on another agent) or the
// order about another character, the ID is dropped at the load: the
// character asks for its own, and its end leaves the other order standing.
TEST_F(LevelReloadTest, ACharacterNamingAnOrderNotAboutItDropsTheIDAtTheLoad) {
    worldtest::AddDescriptionText("ObjType=Minion\nObjName=Worker\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                  "Attention=100\nEndurance=100\nAdvancementSchemeType=Basic\n",
                                  std::to_string(kWorker) + "_Worker.desc");
    agenttest::AddAgentDescription(agenttest::kAgent,
                                   "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
    for (const bool attack : {true, false}) {
        SCOPED_TRACE(attack ? "an attack on another agent" : "the order about another agent");
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        TEntAgent* other = agenttest::MakeAgent(TVector3(6.0f, 6.0f, 0.0f));
        TEntAgent* agent = agenttest::MakeAgent(TVector3(10.0f, 6.0f, 0.0f));
        ASSERT_TRUE(other && agent);
        for (TEntAgent* down : {agent, other}) {
            if (down == other && attack) continue;
            down->SetScale(kScaleEndurance, 0.0f); // stays down
            down->Incapacitate(kScaleEndurance);
        }
        int32_t otherOrderID = 0;
        if (attack) {
            auto* minion = dynamic_cast<TEntMinion*>(
                CreateEntity(kWorker, TVector3(2.0f, 2.0f, 0.0f), kIdentityOrientation, NewEntityID()));
            ASSERT_NE(minion, nullptr);
            minion->AddToGame(nullptr);
            auto* order = new TAttackOrder(other);
            ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(minion, order));
            otherOrderID = order->GetOrderID();
        }
        Frames(1);
        if (!attack) otherOrderID = int32_t(other->GetIncapacitatedOrderID());
        const std::string ownLine = "IncapacitatedOrderID=" + std::to_string(agent->GetIncapacitatedOrderID()) + "\n";
        ASSERT_NE(otherOrderID, 0);
        const uint32_t agentID = agent->GetEntityID();
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      Replace(text, ownLine, "IncapacitatedOrderID=" + std::to_string(otherOrderID) + "\n");
                  }),
                  0)
            << mDebug;

        Frames(2);
        agent = dynamic_cast<TEntAgent*>(FindEntity(agentID));
        ASSERT_NE(agent, nullptr);
        auto* own = dynamic_cast<TIncapacitatedCharacterOrder*>(
            GetMinionOrderManager()->FindOrder(int32_t(agent->GetIncapacitatedOrderID())));
        ASSERT_NE(own, nullptr) << "the character asked for its own order";
        EXPECT_EQ(own->GetIncapacitated(), agent);
        agent->Destroy();
        Frames(1);
        EXPECT_NE(GetMinionOrderManager()->FindOrder(otherOrderID), nullptr) << "the other order stands";
    }
}

// An item's refund and store orders read their item until the item cancels
// them as it goes. Read with the item's record naming no order, the order
// goes at the load (the item asks again): it would read the item freed once
// it went, and a store order held by nobody would outlive the level.
TEST_F(LevelReloadTest, AnItemsRefundOrStoreOrderItDoesNotNameGoesAtTheLoad) {
    constexpr uint32_t kCrate = 5201;
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Crate\n---\n---\n---\nItemType=ObjectCrate\n---\n",
                                  "05201_Crate.desc");
    for (const bool store : {false, true}) {
        SCOPED_TRACE(store ? "store order" : "refund order");
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        auto* crate = dynamic_cast<TEntItem*>(
            CreateEntity(kCrate, TVector3(4.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(crate, nullptr);
        crate->AddToGame(GetGameSession()->GetLocalPlayer());
        Frames(1);
        ASSERT_NE(crate->GetRefundOrder(), nullptr) << "a crate earmarked for nothing";
        if (store) crate->CreateMoveItemOrder(GetWorldGrid().GetTileByIndex(20));
        TMinionOrder* order = store ? crate->GetStoreOrder() : crate->GetRefundOrder();
        ASSERT_NE(order, nullptr);
        const int32_t orderID = order->GetOrderID();
        const uint32_t crateID = crate->GetEntityID();
        const std::string key = store ? "StoreInStrongroomOrderID=" : "RefundItemOrderID=";
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      const std::string line = key + std::to_string(orderID) + "\n";
                      ASSERT_NE(text.find(line), std::string::npos) << text;
                      Replace(text, line, "");
                  }),
                  0)
            << mDebug;

        EXPECT_EQ(GetMinionOrderManager()->FindOrder(orderID), nullptr);
        crate = dynamic_cast<TEntItem*>(FindEntity(crateID));
        ASSERT_NE(crate, nullptr);
        crate->Destroy();
        Frames(3);
        agenttest::DestroyAllEntitiesAndEvents();
        EXPECT_EQ(GetMinionOrderManager()->GetOrderCount(), uint32_t(kStandingOrderCount));
    }
}

// A save refused after its orders were read: an item's store order marks
// its destination tile, and goes with the refused file's other orders while
// that grid is still there.
TEST_F(LevelReloadTest, ARefusedSavesStoreOrderLetsItsTileGoBeforeTheGridGoes) {
    constexpr uint32_t kCrate = 5201;
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Crate\n---\n---\n---\nItemType=ObjectCrate\n---\n",
                                  "05201_Crate.desc");
    agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
    auto* crate =
        dynamic_cast<TEntItem*>(CreateEntity(kCrate, TVector3(4.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(crate, nullptr);
    crate->AddToGame(GetGameSession()->GetLocalPlayer());
    crate->CreateMoveItemOrder(GetWorldGrid().GetTileByIndex(20));
    ASSERT_NE(crate->GetStoreOrder(), nullptr);
    agenttest::MakeGroup()->SetTileExplored(0);
    EXPECT_NE(SaveEditAndLoad([&](std::string& text) { Replace(text, "AGVisiblity=1 ", "AGVisiblity=-1 "); }), 0);
    EXPECT_NE(std::string(GetLayoutLoadFailure()).find("Edited.lay at line "), std::string::npos);
    ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
    EXPECT_EQ(GetMinionOrderManager()->GetOrderCount(), uint32_t(kStandingOrderCount));
}

// A move-to-location order ends as its last minion leaves it. Read with its
// minion naming another order, it is left with none and would never end: it
// goes at the load.
TEST_F(LevelReloadTest, AMoveToLocationOrderItsMinionDoesNotNameGoesAtTheLoad) {
    worldtest::AddDescriptionText("ObjType=Minion\nObjName=Worker\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                  "Attention=100\nEndurance=100\nAdvancementSchemeType=Basic\n",
                                  std::to_string(kWorker) + "_Worker.desc");
    ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
    auto* minion = dynamic_cast<TEntMinion*>(
        CreateEntity(kWorker, TVector3(4.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(minion, nullptr);
    minion->AddToGame(nullptr);
    auto* order = new TMoveToLocationOrder(TVector3(12.0f, 12.0f, 0.0f));
    ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(minion, order));
    const int32_t orderID = order->GetOrderID();
    ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                  Replace(text, "MinionOrderID=" + std::to_string(orderID) + "\n", "MinionOrderID=999999\n");
              }),
              0)
        << mDebug;
    EXPECT_EQ(GetMinionOrderManager()->FindOrder(orderID), nullptr);
    Frames(5);
    agenttest::DestroyAllEntitiesAndEvents();
    EXPECT_EQ(GetMinionOrderManager()->GetOrderCount(), uint32_t(kStandingOrderCount));
}

// Dynamite lying about asks every three seconds whether its purpose still
// stands, and the countdown goes on over a save: the loaded dynamite makes
// its refund order in the frame the saved one does once its purpose is gone
// (a load started the countdown at 0, and the order came up to three
// seconds early, its ranking drawing from the game's generator out of
// turn). A record without it reads 0; a broken value is named by its file
// and line and not taken.
TEST_F(LevelReloadTest, DynamiteWhosePurposeGoesAsksForItsRefundWhenTheSavedDynamiteDoes) {
    constexpr uint32_t kDynamite = 5202, kTarget = 5203;
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Dynamite\n---\n---\n---\nItemType=Dynamite\n---\n",
                                  "05202_Dynamite.desc");
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Hat\n---\n---\n---\nItemType=Hat\n---\n", "05203_Hat.desc");
    auto make = [](uint32_t description, float x) {
        auto* item = dynamic_cast<TEntItem*>(
            CreateEntity(description, TVector3(x, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        if (item) item->AddToGame(GetGameSession()->GetLocalPlayer());
        return item;
    };
    TEntItem* dynamite = make(kDynamite, 4.0f);
    TEntItem* target = make(kTarget, 8.0f);
    ASSERT_TRUE(dynamite && target);
    const uint32_t dynamiteID = dynamite->GetEntityID(), targetID = target->GetEntityID();
    dynamite->SetEarmarkedForEntityID(targetID);
    Frames(40); // a second and a third into the three between two checks
    ASSERT_FALSE(dynamite->HasRefundOrder()) << "its purpose stands";
    // The countdown line of the level saved as name ("" none).
    auto countdown = [this](const char* name) {
        EXPECT_EQ(worldtest::SaveLayout((std::string("Saves/") + name).c_str()), 0) << mDebug;
        const std::string text = worldtest::ReadWholeFile(Layouts() / "Saves" / (std::string(name) + ".lay"));
        const size_t at = text.find("RefundCheckTimer=");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) + 1 - at);
    };
    const std::string line = countdown("Dynamite");
    ASSERT_NE(line, "");
    // Frames from the purpose going until the dynamite asks for its refund.
    auto untilRefund = [dynamiteID, targetID] {
        FindEntity(targetID)->Destroy();
        int frames = 0;
        while (frames < 300 && !dynamic_cast<TEntItem*>(FindEntity(dynamiteID))->HasRefundOrder()) {
            Frames(1);
            ++frames;
        }
        return frames;
    };
    const int saved = untilRefund();
    ASSERT_LT(saved, 300) << "no refund order";
    ASSERT_GT(saved, 10) << "the saved dynamite checks a second and more on";
    ASSERT_EQ(TearDownAndLoad("Saves/Dynamite"), 0) << mDebug;
    ASSERT_NE(FindEntity(dynamiteID), nullptr);
    EXPECT_EQ(countdown("Again"), line) << "the loaded dynamite's countdown re-saves as read";
    EXPECT_EQ(untilRefund(), saved);

    const struct {
        const char* edit;  // the countdown's line becomes, "" left out
        const char* error; // the debug line reported, "" none
    } cases[] = {{"", ""}, // a save of before the countdown was kept
                 {"RefundCheckTimer=4\n", "RefundCheckTimer=4 is not within 0 and 3 s"},
                 {"RefundCheckTimer=-1\n", "RefundCheckTimer=-1 is not within"},
                 {"RefundCheckTimer=soon\n", "\"soon\" is not a number"}};
    const std::string text = worldtest::ReadWholeFile(Layouts() / "Saves" / "Dynamite.lay");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        std::string edited = text;
        Replace(edited, line, c.edit);
        std::ofstream(Layouts() / "Saves" / "Edited.lay", std::ios::binary) << edited;
        mDebug.clear();
        ASSERT_EQ(TearDownAndLoad("Saves/Edited"), 0) << mDebug;
        ASSERT_NE(FindEntity(dynamiteID), nullptr);
        if (*c.error) {
            EXPECT_NE(mDebug.find(c.error), std::string::npos) << mDebug;
            EXPECT_NE(mDebug.find("Edited.lay at line"), std::string::npos) << mDebug;
        } else {
            EXPECT_EQ(mDebug.find("Error in"), std::string::npos) << mDebug;
        }
        EXPECT_EQ(untilRefund(), 1) << "checked at its first frame, as a load had it";
    }
}

// A room's delete order is cancelled by its room only (the deletion withdrawn,
// the room gone). Read with no room (a standing order's record given the
// delete order's type, or its room line dropped) or for a room whose record
// names another order or no deletion, nobody would cancel it: it goes at
// the load, and the level plays on and goes without it. The room's own
// order, as saved, stays.
TEST_F(LevelReloadTest, ADeleteOrderItsRoomDoesNotNameGoesAtTheLoad) {
    worldtest::AddDescriptionText("ObjType=Room\nObjName=Corridor\n---\n---\nRoomType=Corridor\nUnitCost=100\n---\n",
                                  "01000_Corridor.desc");
    constexpr int32_t kDeleteRoom = 38;
    const int32_t retyped = kStandingOrderTypes[kStandingOrderCount - 3];
    enum TEdit { kAsSaved, kStandingOrderRetyped, kRoomLineDropped, kRoomNamesAnother, kRoomNamesNone };
    const struct {
        TEdit edit;
        const char* name;
    } cases[] = {{kAsSaved, "as saved"},
                 {kStandingOrderRetyped, "a standing order retyped"},
                 {kRoomLineDropped, "the order's room line dropped"},
                 {kRoomNamesAnother, "the room names a standing order"},
                 {kRoomNamesNone, "the room's deletion line dropped"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        std::vector<TGridTile*> tiles;
        for (int i = 0; i < 16; ++i) tiles.push_back(GetWorldGrid().GetTileByIndex(i));
        // A player's room: the level file keeps those.
        enttest::EnsureFullLocalPlayer();
        TEntRoom* room = CreateRoomFromTiles(tiles, 1000, GetGameSession()->GetLocalPlayer(), nullptr);
        ASSERT_NE(room, nullptr);
        room->SetDeletionPending(true);
        const int32_t orderID = int32_t(room->GetDeletionOrderID());
        ASSERT_NE(GetMinionOrderManager()->FindOrder(orderID), nullptr);
        TMinionOrder* standing = GetMinionOrderManager()->FindOrderByType(retyped);
        ASSERT_NE(standing, nullptr);
        const int32_t standingID = standing->GetOrderID();
        const uint32_t roomID = room->GetEntityID();
        const std::string roomLine = "RoomDeletionOrderID=" + std::to_string(orderID) + "\n";
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      if (c.edit == kStandingOrderRetyped)
                          Replace(text, "MinionOrderType=" + std::to_string(retyped) + "\n",
                                  "MinionOrderType=" + std::to_string(kDeleteRoom) + "\n");
                      if (c.edit == kRoomLineDropped)
                          Replace(text, "RoomEntityToDelete=" + std::to_string(roomID) + "\n", "");
                      if (c.edit == kRoomNamesAnother)
                          Replace(text, roomLine, "RoomDeletionOrderID=" + std::to_string(standingID) + "\n");
                      if (c.edit == kRoomNamesNone) Replace(text, roomLine, "");
                  }),
                  0)
            << mDebug;

        TMinionOrderManager* manager = GetMinionOrderManager();
        const int32_t strayID = c.edit == kStandingOrderRetyped ? standingID : orderID;
        const bool kept = c.edit == kAsSaved || c.edit == kStandingOrderRetyped;
        EXPECT_EQ(manager->FindOrder(orderID) != nullptr, kept) << "the room's own order";
        if (c.edit == kStandingOrderRetyped) {
            EXPECT_EQ(manager->FindOrder(strayID), nullptr) << "the retyped record's order went";
            EXPECT_NE(manager->FindOrderByType(retyped), nullptr) << "the standing order is made anew";
        }
        const std::vector<TMinionOrder*> orders = manager->GetOrders();
        EXPECT_EQ(std::count_if(orders.begin(), orders.end(),
                                [](TMinionOrder* order) { return order->GetOrderType() == kDeleteRoom; }),
                  kept ? 1 : 0);
        Frames(5);
        ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
        // The level goes: the room cancels its own order, and no other is left
        // held by nobody (the leak check at exit finds it).
        agenttest::DestroyAllEntitiesAndEvents();
        EXPECT_EQ(manager->GetOrderCount(), uint32_t(kStandingOrderCount));
    }
}

// A freezer rack cancels its retrieve orders; one read from a save that its
// rack does not list (the line dropped, or naming another order) would hold
// the rack, and be held, past the level. It goes at the load.
TEST_F(LevelReloadTest, ARetrieveOrderItsRackDoesNotListGoesAtTheLoad) {
    worldtest::AddDescriptionText("ObjType=FreezerRack\nObjName=Rack\nHotspot\nHotspotName=Pos_Dummy_BodybagHook_01\n"
                                  "HotspotPosition=0,0,1\n---\nHealth=100\n---\n---\nNumInteractionSlots=1\n"
                                  "InteractionReason=UsingObject\nHotspotName=Pos_Dummy_BodybagHook_01\n",
                                  "14210_Rack.desc");
    for (const bool namesAnother : {false, true}) {
        SCOPED_TRACE(namesAnother ? "the rack names a standing order" : "the rack's order line dropped");
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        auto* rack = dynamic_cast<TEntFreezerRack*>(
            CreateEntity(14210, TVector3(8.0f, 8.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(rack, nullptr);
        rack->AddToGame(nullptr);
        rack->SetStatus(0);
        rack->AddRetrieveOrder(GetWorldGrid().GetTileByIndex(3));
        const int32_t orderID = rack->GetRetrieveOrders().front()->GetOrderID();
        const int32_t standingID = GetMinionOrderManager()->FindOrderByType(kStandingOrderTypes[0])->GetOrderID();
        const uint32_t rackID = rack->GetEntityID();
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      const std::string line = "RetrieveOrderID=" + std::to_string(orderID) + "\n";
                      ASSERT_NE(text.find(line), std::string::npos) << text;
                      Replace(text, line, namesAnother ? "RetrieveOrderID=" + std::to_string(standingID) + "\n" : "");
                  }),
                  0)
            << mDebug;
        rack = dynamic_cast<TEntFreezerRack*>(FindEntity(rackID));
        ASSERT_NE(rack, nullptr);
        EXPECT_TRUE(rack->GetRetrieveOrders().empty());
        EXPECT_EQ(GetMinionOrderManager()->FindOrder(orderID), nullptr) << "the order no rack holds went";
        Frames(5);
        ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
        agenttest::DestroyAllEntitiesAndEvents();
        EXPECT_EQ(GetMinionOrderManager()->GetOrderCount(), uint32_t(kStandingOrderCount));
    }
}

// The island transfer alone cancels its evacuation and move orders, naming
// them in its block after the orders are read. One its block does not hold
// (the line names an order of another kind, or is left out) goes at the
// load: nothing else would let it go, and it would outlive the level.
TEST_F(LevelReloadTest, AnEvacuationOrMoveOrderTheTransferDoesNotHoldGoesAtTheLoad) {
    constexpr uint32_t kLoot = 3122;
    worldtest::AddDescriptionText("ObjType=Object\nIsTransferLoot\n", "03122_Loot.desc");
    const struct {
        const char* name;
        bool editEvacuation, editMove;
    } cases[] = {{"both lines kept", false, false},
                 {"the evacuation line names a standing order", true, false},
                 {"the move order's line dropped", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        TEntity* loot = CreateEntity(kLoot, TVector3(4.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID());
        ASSERT_NE(loot, nullptr);
        loot->AddToGame(GetGameSession()->GetLocalPlayer());
        GetIslandTransfer().Begin();
        ASSERT_NE(GetIslandTransfer().GetEvacuationOrder(), nullptr);
        ASSERT_EQ(GetIslandTransfer().GetMoveOrders().size(), 1u);
        const int32_t evacuationID = GetIslandTransfer().GetEvacuationOrder()->GetOrderID();
        const int32_t moveID = GetIslandTransfer().GetMoveOrders().front()->GetOrderID();
        const int32_t standingID = GetMinionOrderManager()->FindOrderByType(kStandingOrderTypes[0])->GetOrderID();
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      if (c.editEvacuation)
                          Replace(text, "EvacuateOrderID=" + std::to_string(evacuationID) + "\n",
                                  "EvacuateOrderID=" + std::to_string(standingID) + "\n");
                      if (c.editMove) Replace(text, "MoveObjectOrderID=" + std::to_string(moveID) + "\n", "");
                  }),
                  0)
            << mDebug;
        TMinionOrder* evacuation = GetMinionOrderManager()->FindOrder(evacuationID);
        TMinionOrder* move = GetMinionOrderManager()->FindOrder(moveID);
        EXPECT_EQ(evacuation != nullptr, !c.editEvacuation);
        EXPECT_EQ(move != nullptr, !c.editMove);
        EXPECT_EQ(GetIslandTransfer().GetEvacuationOrder(), evacuation);
        EXPECT_EQ(GetIslandTransfer().GetMoveOrders().size(), c.editMove ? 0u : 1u);
        Frames(5);
        // The level cleared lets the held orders go: none is left over.
        GetIslandTransfer().Reset();
        agenttest::DestroyAllEntitiesAndEvents();
        EXPECT_EQ(GetMinionOrderManager()->GetOrderCount(), uint32_t(kStandingOrderCount));
    }
}

// A research card alone cancels its order, naming it in its record after
// the orders are read. An order no card names (its line left out) goes at the
// load, and a second card naming the first one's order is reported and keeps
// no order: the first card's cancel would leave it one gone. A card left
// without its order orders its research again at its next frame.
TEST_F(LevelReloadTest, AResearchOrderNoCardHoldsGoesAtTheLoad) {
    constexpr uint32_t kCard = 3123;
    worldtest::AddDescriptionText("ObjType=ResearchCard\nObjName=Card\n---\n---\n---\nItemType=ResearchCard\n---\n",
                                  "03123_Card.desc");
    enum TEdit { Kept, LineDropped, NamesTheOthers };
    const struct {
        const char* name;
        TEdit edit;
    } cases[] = {{"both lines kept", Kept},
                 {"the second card's order line dropped", LineDropped},
                 {"the second card names the first card's order", NamesTheOthers}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        uint32_t cardIDs[2] = {};
        for (uint32_t& cardID : cardIDs) {
            TEntity* card = CreateEntity(kCard, TVector3(4.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID());
            ASSERT_NE(card, nullptr);
            card->AddToGame(GetGameSession()->GetLocalPlayer());
            cardID = card->GetEntityID();
        }
        Frames(1); // each new card orders its research
        auto cardOf = [](uint32_t id) { return dynamic_cast<TEntResearchCard*>(FindEntity(id)); };
        ASSERT_NE(cardOf(cardIDs[0])->GetResearchOrder(), nullptr);
        ASSERT_NE(cardOf(cardIDs[1])->GetResearchOrder(), nullptr);
        const int32_t firstID = cardOf(cardIDs[0])->GetResearchOrder()->GetOrderID();
        const int32_t secondID = cardOf(cardIDs[1])->GetResearchOrder()->GetOrderID();
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      // The card's line, not the order's own record.
                      const std::string line = "CardStatus=1\nOrderID=" + std::to_string(secondID) + "\n";
                      if (c.edit == LineDropped) Replace(text, line, "CardStatus=1\n");
                      if (c.edit == NamesTheOthers)
                          Replace(text, line, "CardStatus=1\nOrderID=" + std::to_string(firstID) + "\n");
                  }),
                  0)
            << mDebug;
        TEntResearchCard* first = cardOf(cardIDs[0]);
        TEntResearchCard* second = cardOf(cardIDs[1]);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        auto* firstOrder = dynamic_cast<TResearchOrder*>(GetMinionOrderManager()->FindOrder(firstID));
        ASSERT_NE(firstOrder, nullptr);
        EXPECT_EQ(first->GetResearchOrder(), firstOrder);
        EXPECT_EQ(firstOrder->GetCard(), first);
        TMinionOrder* secondOrder = GetMinionOrderManager()->FindOrder(secondID);
        EXPECT_EQ(secondOrder != nullptr, c.edit == Kept) << "the order no card names went";
        EXPECT_EQ(second->GetResearchOrder(), secondOrder);
        EXPECT_EQ(mDebug.find("is another card's research order") != std::string::npos, c.edit == NamesTheOthers)
            << mDebug;
        Frames(5);
        // A card left without its order orders its research again.
        ASSERT_NE(second->GetResearchOrder(), nullptr);
        EXPECT_EQ(second->GetResearchOrder()->GetCard(), second);
        EXPECT_NE(second->GetResearchOrder(), firstOrder);
        // The cards gone let their orders go, each once: none is left over.
        agenttest::DestroyAllEntitiesAndEvents();
        EXPECT_EQ(GetMinionOrderManager()->GetOrderCount(), uint32_t(kStandingOrderCount));
    }
}

// An object read from a save at a place far off any level (past any int once
// it is a tile or bucket number) is reported, naming the file and line, and
// left where it was; the level loads, plays and saves.
TEST_F(LevelReloadTest, AnObjectPlacedFarOffAnyLevelIsReportedAndLeftWhereItWas) {
    for (const char* y : {"1e30", "-1e30", "2e6"}) {
        SCOPED_TRACE(y);
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        TEntObject* rack = MakeRack("", "");
        ASSERT_NE(rack, nullptr);
        const uint32_t rackID = rack->GetEntityID();
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      const std::string record = "EntityID=" + std::to_string(rackID) + "\nPosition=";
                      const size_t at = text.find(record);
                      ASSERT_NE(at, std::string::npos) << text;
                      const size_t from = at + record.size();
                      text.replace(from, text.find('\n', from) - from, std::string("8,") + y + ",0");
                  }),
                  0)
            << mDebug;
        EXPECT_NE(mDebug.find("Edited.lay"), std::string::npos) << mDebug;
        EXPECT_NE(mDebug.find("the position is far off any level"), std::string::npos) << mDebug;
        rack = dynamic_cast<TEntObject*>(FindEntity(rackID));
        ASSERT_NE(rack, nullptr);
        EXPECT_LT(std::fabs(rack->GetPosition().y), 1.0e6f);
        Frames(5);
        ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
    }
}

// A depot cancels its surplus order when it goes, so it takes from the save
// only a live one written for it: naming an order written deleted, or the
// other depot's, it is read without it (the line reported) and makes its own;
// an order its depot does not name goes at the load. The depots then go one
// after the other, each cancelling only its own.
TEST_F(LevelReloadTest, ADepotTakesOnlyItsOwnLiveSurplusOrderFromTheSave) {
    constexpr uint32_t kDepot = 3123;
    worldtest::AddDescription(kDepot, "Depot", "Depot");
    for (const bool namesTheOthers : {false, true}) {
        SCOPED_TRACE(namesTheOthers ? "names the other depot's" : "names a deleted one");
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
        TEntDepot* depots[2] = {};
        for (int i = 0; i < 2; ++i) {
            depots[i] = dynamic_cast<TEntDepot*>(CreateEntity(kDepot, TVector3(2.0f + 4.0f * float(i), 2.0f, 0.0f),
                                                              kIdentityOrientation, NewEntityID()));
            ASSERT_NE(depots[i], nullptr);
            depots[i]->AddToGame(nullptr);
            ASSERT_NE(depots[i]->GetSurplusOrder(), nullptr);
        }
        const int32_t firstOrder = depots[0]->GetSurplusOrder()->GetOrderID();
        const int32_t secondOrder = depots[1]->GetSurplusOrder()->GetOrderID();
        const uint32_t firstID = depots[0]->GetEntityID(), secondID = depots[1]->GetEntityID();
        ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                      const std::string named = "DepotSurplusOrderID=" + std::to_string(secondOrder) + "\n";
                      if (namesTheOthers)
                          Replace(text, named, "DepotSurplusOrderID=" + std::to_string(firstOrder) + "\n");
                      else
                          Replace(text, "OrderID=" + std::to_string(secondOrder) + "\n",
                                  "OrderID=" + std::to_string(secondOrder) + "\nDeleted\n");
                  }),
                  0)
            << mDebug;

        auto* first = dynamic_cast<TEntDepot*>(FindEntity(firstID));
        auto* second = dynamic_cast<TEntDepot*>(FindEntity(secondID));
        ASSERT_TRUE(first && second);
        ASSERT_NE(first->GetSurplusOrder(), nullptr);
        EXPECT_EQ(first->GetSurplusOrder()->GetOrderID(), firstOrder);
        ASSERT_NE(second->GetSurplusOrder(), nullptr);
        EXPECT_NE(second->GetSurplusOrder(), first->GetSurplusOrder());
        EXPECT_NE(second->GetSurplusOrder()->GetOrderID(), secondOrder) << "a new order of its own";
        EXPECT_EQ(second->GetSurplusOrder()->GetDepot(), second);
        EXPECT_EQ(GetMinionOrderManager()->FindOrder(secondOrder), nullptr) << "the order its depot let go went";
        EXPECT_NE(mDebug.find("Edited.lay"), std::string::npos) << mDebug;
        Frames(5);
        second->Destroy();
        Frames(5);
        first->Destroy();
        Frames(5);
    }
}

// A save holding a standing order of one type twice (the last standing order's
// type changed to the first's): the second read is reported and let go, so
// the manager holds one of each type, the one it cancels when the level goes
// (the second outlived the level), and makes the missing type anew.
TEST_F(LevelReloadTest, AStandingOrderReadTwiceKeepsOnlyTheFirst) {
    const int32_t first = kStandingOrderTypes[0], last = kStandingOrderTypes[kStandingOrderCount - 1];
    ASSERT_EQ(SaveEditAndLoad([&](std::string& text) {
                  Replace(text, "MinionOrderType=" + std::to_string(last) + "\n",
                          "MinionOrderType=" + std::to_string(first) + "\n");
              }),
              0)
        << mDebug;
    EXPECT_NE(mDebug.find("Edited.lay"), std::string::npos) << mDebug;
    EXPECT_NE(mDebug.find("a second standing order of type " + std::to_string(first)), std::string::npos) << mDebug;
    TMinionOrderManager* manager = GetMinionOrderManager();
    EXPECT_EQ(manager->GetOrderCount(), uint32_t(kStandingOrderCount));
    for (int32_t type : kStandingOrderTypes) {
        const std::vector<TMinionOrder*> orders = manager->GetOrders();
        EXPECT_EQ(std::count_if(orders.begin(), orders.end(),
                                [type](TMinionOrder* order) { return order->GetOrderType() == type; }),
                  1)
            << "type " << type;
    }
    Frames(5);
    ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0);
}

// A saved order numbered 0, below it, or with the largest integer (which
// leaves the manager no number for the next order), or with a delay whose
// sum with the other would not fit the game's time, refuses the load, naming
// the file and the line.
TEST_F(LevelReloadTest, AnOrderIDOrDelayOutOfRangeRefusesTheLoad) {
    struct TCase {
        const char* mKey;
        const char* mValue;
        const char* mError;
    };
    const TCase kCases[] = {{"OrderID", "0", "OrderID needs a value"},
                            {"OrderID", "-3", "OrderID needs a value"},
                            {"OrderID", "2147483647", "OrderID needs a value"},
                            {"FailDelay", "1e30", "FailDelay needs a value"},
                            {"StartDelay", "-9.3e18", "StartDelay needs a value"}};
    for (const TCase& c : kCases) {
        SCOPED_TRACE(std::string(c.mKey) + "=" + c.mValue);
        const std::string key = std::string("\n") + c.mKey + "=";
        EXPECT_NE(SaveEditAndLoad([&](std::string& text) {
                      // The first order's line.
                      const size_t at = text.find(key);
                      ASSERT_NE(at, std::string::npos);
                      text.replace(at, text.find('\n', at + 1) - at, key + c.mValue);
                  }),
                  0);
        EXPECT_NE(mDebug.find("Edited.lay"), std::string::npos) << mDebug;
        EXPECT_NE(mDebug.find(c.mError), std::string::npos) << mDebug;
        ASSERT_EQ(worldtest::LoadLayout("Open"), 0) << mDebug;
    }
}

} // namespace
