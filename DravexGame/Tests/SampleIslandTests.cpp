// The sample island of data/: it loads with its tile set, saves, and the
// save loads again and saves to the same bytes.
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/AI/AreaEffect.h"
#include "DravexGame/AI/Agent/AgentAbilityActions.h"
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Agent/AgentEscapeActions.h"
#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/AI/Minion/Orders/ConversationOrder.h"
#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/AnimCallbacks.h"
#include "DravexGame/Characters/Character.h"
#include "Middleware/TarnGraphics/AnimCallback.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Characters/Creatures.h"
#include "DravexGame/Characters/CharacterAnimLayers.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/WeakenData.h"
#include "DravexGame/AI/Minion/PopulationTable.h"
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/CharacterNameLists.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/BankFiles.h"
#include "DravexGame/Entities/EntInsect.h"
#include "DravexGame/Entities/EntSensor.h"
#include "DravexGame/Visuals/Core/ModelRecord.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Forest.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/TouristAttraction.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/CutAway.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/WorldAttrition.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/System/GameConfig.h"
#include "TarnBase/General/Console.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/Entities/TrapNetwork.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/AI/Agent/ArrivalTransport.h"
#include "DravexGame/Entities/EntVehicle.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Scripts/ATNAgent.h"
#include "Platform/Win32/windows.h"
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadingScreen.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/GUI/Common/DialogTransitions.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "Platform/Tracewell/Tracewell.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/Visuals/SpecialEffects/WeaponEffects.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "DravexGame/System/AmbientSoundscape.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/LevelRequestTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/GUI/GameCamera.h"
#include "Middleware/TarnGraphics/Device.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "DravexGame/Entities/GoldStack.h"
#include "DravexGame/AI/Minion/Orders/TheftOrder.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/Characters/CrawlActions.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/WorldMap/TagManager.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/World/LightingManager.h"
#include "DravexGame/Visuals/Lighting/RoomLighting.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/LinkModeState.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/Dialogs/Frontend/SaveGames.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/AI/Minion/Orders/PromotionOrder.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/GUI/RoomPlan.h"
#include "DravexGame/GUI/ContextMenuStates.h"
#include "DravexGame/GUI/DescriptionList.h"
#include "DravexGame/World/PowerSupply.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/Orders/ExtinguishFiresOrder.h"
#include "DravexGame/Entities/FireSafetyLocker.h"
#include "DravexGame/AI/Minion/Orders/BuildRoomOrder.h"
#include "DravexGame/AI/Minion/Orders/GuardOrder.h"
#include "DravexGame/AI/Minion/Orders/PatrolOrder.h"
#include "DravexGame/AI/Minion/Orders/CheerOrder.h"
#include "DravexGame/AI/Minion/Orders/CollectIncapacitatedOrder.h"
#include "DravexGame/AI/Minion/Orders/TortureOrder.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntSecurityObject.h"
#include "DravexGame/Entities/EntSentryGun.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <cstdlib>
#include <map>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using worldtest::ReadWholeFile;

// Everything after the first line (the save's wall-clock time).
std::string AfterFirstLine(const std::string& text) { return text.substr(text.find('\n') + 1); }

class SampleIslandTest : public testing::Test {
protected:
    typedef TResourceManager_I::TName TName;

    void SetUp() override {
        const char* source = std::getenv("DRAVEX_SOURCE_DIR");
        if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
        fs::path data = fs::path(source) / "data" / "dynamicresources";
        mRoot = mDir.Path();
        fs::create_directories(mRoot / "bin");
        fs::create_directories(mRoot / "Resource");
        fs::create_directories(mRoot / "DynamicResources" / "Layouts" / "Saves");
        fs::copy(data / "TilesetPatterns", mRoot / "DynamicResources" / "TilesetPatterns");
        fs::copy(data / "Layouts" / "Island.lay", mRoot / "DynamicResources" / "Layouts" / "Island.lay");
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        mOldCwd = cwd;
        ASSERT_EQ(chdir((mRoot / "bin").c_str()), 0);

        mManager.Initialise();
        mManager.RegisterFactory(TPatternSet::mFactory);
        // As the game registers it: the character name files are its entries.
        mManager.RegisterFactory(&TIniFile::mFactory);
        mManager.SetUseSourceResources(true);
        mManager.AddBank(0, TName((mRoot / "DynamicResources").c_str()),
                         TName((data / "config" / "resource.rre").c_str()), true, TName());
        // The sample's own descriptions, read from its files.
        fs::remove_all(mRoot / "Resource");
        fs::copy(fs::path(source) / "data" / "Resource", mRoot / "Resource", fs::copy_options::recursive);
        mManager.AddBank(0, TName((mRoot / "Resource").c_str()), TName((data / "config" / "resource.rre").c_str()),
                         true, TName());
        worldtest::ClearDescriptions();
        ASSERT_NE(GetEntityDescriptions(), nullptr);
        ForgetReadAIData();
        CreateGameTaskManager();
        CreateSessionSystems();
        mStarted = true;
    }
    void TearDown() override {
        Win32ThawPerformanceCounter();
        if (!mStarted) return;
        // What a test stopped short of taking down (a failed assertion
        // returns early): its entities and minion orders, a task of the
        // fixture's task manager, go before that manager. The scripts'
        // queue drops the level's events unseen (a camera's sighting would
        // sound the next test's alarm).
        GetATNManager()->ClearEvents();
        DestroyAllEntities();
        DestroyMinionOrderManager();
        ForgetReadAIData();
        GetWorldGrid().Reset();
        ReleaseWorldGrid();
        DestroySessionSystems();
        // A test that read the scripts leaves none for the next.
        if (GetATNManager()->GetData()) GetATNManager()->Shutdown();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        ReleaseAllPatternSets();
        // Models read from the bank files would give the next test's
        // characters their animations and hit events.
        TElementClump::SetModelSource(nullptr);
        mManager.Shutdown();
        mManager.UnregisterFactory(TPatternSet::mFactory);
        mManager.UnregisterFactory(&TIniFile::mFactory);
        worldtest::ClearDescriptions();
        ResetKeywordLine();
        EXPECT_EQ(chdir(mOldCwd.c_str()), 0);
    }
    // The session's players and the power supply, as the game makes them
    // before a level is read and takes them down with the level.
    static void CreateSessionSystems() {
        GetGameSession()->CreatePlayers();
        CreatePowerSupply();
    }
    static void DestroySessionSystems() {
        DestroyPowerSupply();
        GetGameSession()->DestroyLightingManager();
        GetGameSession()->DestroyPlayers();
    }
    // The agents' behaviours and the minions' weaken data are read once,
    // on first use: each test reads them afresh from this island's files.
    static void ForgetReadAIData() {
        GetAgentBehaviours().Reset();
        ResetWeakenData();
    }
    fs::path Layouts() const { return mRoot / "DynamicResources" / "Layouts"; }
    // Each load starts from fresh session systems, as a level load in the game does.
    // The effects of the old level end with it, before its entities go (a
    // damaged object removed with its level leaves no scorch mark).
    int Load(const char* name) {
        // The clock holds still through the load: a running action's age
        // (a wait's) is saved again as it was read.
        Win32FreezePerformanceCounter();
        if (GetSpecialEffectsGlobals()) {
            DestroySpecialEffectsGlobals();
            CreateSpecialEffectsGlobals(nullptr);
        }
        GetWorldGrid().Reset();
        DestroySessionSystems();
        CreateSessionSystems();
        int result = worldtest::LoadLayout(name);
        if (!mKeepTheCard) WithdrawTheResearchCard();
        return result;
    }
    // The level orders a research card: the scientist takes it up in a
    // test of its own; the other runs keep the scientist, and the order
    // IDs, to their own jobs.
    static constexpr uint32_t kCardID = 742;
    static void WithdrawTheResearchCard() {
        if (TEntity* card = FindEntity(kCardID)) card->Destroy();
    }
    bool mKeepTheCard = false;
    // The frames here run no scripts: the events they would have taken by now
    // still hold their entities (a body that faded out would be saved).
    static int Save(const char* name) {
        GetATNManager()->ClearEvents();
        return worldtest::SaveLayout(name);
    }
    // The depot's unused money is carried home in a test of its own; the
    // other runs keep the workers on their own jobs.
    static constexpr uint32_t kDepotID = 11;
    static void KeepTheDepotSurplus() {
        if (auto* depot = dynamic_cast<TEntDepot*>(FindEntity(kDepotID))) depot->SetCancelledMoney(0);
    }
    // The room site's dynamite is bought in a test of its own; paused, the
    // site leaves the workers to the other runs' jobs.
    static constexpr uint32_t kRoomSiteID = 700;
    static void PauseTheRoomSite() {
        if (auto* site = dynamic_cast<TEntBuildOrder*>(FindEntity(kRoomSiteID))) site->SetPaused(true);
    }
    // The crate stack's crates are bought in a test of its own; held back,
    // its order leaves the worker to the other runs' jobs, and the valet who
    // is on the island for the stack leaves it.
    static constexpr uint32_t kCrateStackID = 950;
    static constexpr uint32_t kValetID = 954;
    static void HoldTheCrateStack() {
        auto* stack = dynamic_cast<TEntLargeScenery*>(FindEntity(kCrateStackID));
        if (stack && stack->GetBuildOrder()) stack->GetBuildOrder()->SetFailDelay(TTime::MakeSecondsFromInt(3600));
        if (TEntity* valet = FindEntity(kValetID)) valet->Destroy();
    }
    // The spare crate no order needs is carried back for its refund in a run
    // of its own; taken away, it leaves the workers to the other runs' jobs.
    static constexpr uint32_t kSpareCrateID = 960;
    static void TakeAwayTheSpareCrate() {
        if (TEntity* crate = FindEntity(kSpareCrateID)) crate->Destroy();
    }
    // The knocked-out agent draws a guard to carry it to the cell; runs
    // about the guards' other work take it off the island.
    static void RemoveTheKnockedOutAgent() {
        if (TEntity* agent = FindEntity(912)) agent->Destroy();
    }
    // Minions attack the tagged agents on sight; runs about other work
    // untag them so that no minion leaves its job to fight.
    static void UntagTheAgents() {
        for (uint32_t id : {511u, 512u, 516u})
            if (auto* agent = dynamic_cast<TEntCharacter*>(FindEntity(id))) agent->SetTag(0, true);
    }
    // The level's story is its second game rule: with the scripts' data
    // read before the load, the rule starts with the level and runs in each
    // frame of PlayStory.
    static void ReadTheScripts() { GetATNManager()->LoadATNData(); }
    static void PlayStory(int frames, const std::function<bool()>& done = {}) {
        PlayFramesWithOrders(frames, done, 30.0f, [] { GetATNManager()->Process(); });
    }
    static TATNAgent* StoryRule() {
        for (TATNAgent* rule : GetWorldGrid().GetGameRuleAgents())
            if (std::strcmp(rule->GetNetworkName().GetData(), "IslandStory") == 0) return rule;
        return nullptr;
    }
    // Frames at perSecond in the game's order: the world grid, every entity,
    // the planning queue and the game's task pass (the minion orders, when
    // the test made their manager, and the entities handed over for
    // destruction), then eachFrame, until done says so (asked before the
    // first frame and after each).
    static void PlayFramesWithOrders(int frames, const std::function<bool()>& done = {}, float perSecond = 30.0f,
                                     const std::function<void()>& eachFrame = {}) {
        TGameTimer& timer = GetGameTimer();
        Win32FreezePerformanceCounter();
        timer.ResetFrame();
        for (int frame = 0; !(done && done()) && frame < frames; ++frame) {
            Win32AdvancePerformanceCounter(LONGLONG(1e9 / perSecond));
            timer.Update();
            GetWorldGrid().Process();
            ProcessEntities();
            AdvancePlanningQueue();
            GetGameTaskManager()->Process();
            if (eachFrame) eachFrame();
        }
        // The clock stays still until the test ends (the fixture thaws it):
        // orders keep times relative to the frame, so a save and its re-save
        // must see one frame time.
    }
    // The sample island held still (its site, crates, surplus and agents)
    // and a grunt asked for in the first region through the console.
    TEntWorldDominationManager* StillIslandAskingForAGrunt() {
        CreateMinionOrderManager();
        EXPECT_EQ(Load("Island"), 0);
        PauseTheRoomSite();
        HoldTheCrateStack();
        KeepTheDepotSurplus();
        UntagTheAgents();
        TakeAwayTheSpareCrate();
        RemoveTheKnockedOutAgent();
        const TCCmd* request = TCCmd::Get("WorldDomRequestMinion");
        EXPECT_NE(request, nullptr);
        if (!request) return nullptr;
        const_cast<TCCmd*>(request)->Execute("106 50000");
        return FindWorldDominationManager();
    }
    // Queued events and the players' message logs hold the entities they
    // name until seen: they let them go before a save that is compared.
    static void LetGoOfQueuedEvents() {
        GetATNManager()->ClearEvents();
        for (TPlayer* player : GetGameSession()->GetPlayers())
            if (player->GetMessageLog()) player->GetMessageLog()->Clear();
    }
    // The save loads and saves again to the same bytes. Events of the old
    // level hold its entities in the scripts' queue and the players' message
    // logs until seen; the session's next level starts them afresh.
    void ExpectReloadSavesTheSame(const char* name, const std::string& first) {
        ASSERT_EQ(Load(name), 0);
        // What the message logs read back is part of the save; only the
        // scripts' queue is let go of.
        GetATNManager()->ClearEvents();
        std::string again = std::string(name) + "_Again";
        ASSERT_EQ(Save(again.c_str()), 0);
        std::string second = ReadWholeFile(Layouts() / (again + ".lay"));
        EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(second));
    }

    TScratchDir mDir;
    fs::path mRoot;
    std::string mOldCwd;
    bool mStarted = false;
    TResourceManager& mManager = static_cast<TResourceManager&>(GetResourceManager());
};

TEST_F(SampleIslandTest, LoadsWithItsTileSet) {
    ASSERT_EQ(Load("Island"), 0);
    TWorldLayout& grid = GetWorldGrid();
    EXPECT_EQ(grid.GetWidth(), 16);
    EXPECT_EQ(grid.GetHeight(), 16);
    ASSERT_EQ(grid.GetPatternSets().size(), 5u); // grass, sea, beach, rock and the dug-out floor
    ASSERT_NE(grid.GetTile(5, 5)->GetPatternSet(), nullptr);
    EXPECT_TRUE(grid.GetTile(5, 5)->GetPatternSet()->IsOutdoorTileSet()) << "the grass";
    for (int i = 0; i < grid.GetNumTiles(); ++i) ASSERT_NE(grid.GetTileByIndex(i)->mBuildingBlock, nullptr) << i;
    EXPECT_EQ(grid.GetTile(0, 0)->mDescription->GetDescriptionID(), 21503u);
    EXPECT_EQ(grid.GetTile(10, 10)->mDescription->GetDescriptionID(), 20000u);
    EXPECT_EQ(grid.GetTile(1, 5)->mDescription->GetDescriptionID(), 21502u);
    EXPECT_EQ(grid.GetTile(5, 5)->mDescription->GetDescriptionID(), 21500u);
    EXPECT_TRUE(grid.GetTile(7, 7)->mFlags & TileFlagOutdoor);
    EXPECT_TRUE(grid.GetTile(7, 7)->IsWalkable());
    EXPECT_FALSE(grid.GetTile(0, 0)->IsWalkable());
    // The player's yard grows over the grass of its block of 8 x 8 tiles;
    // the other walkable tiles are in default rooms of the neutral player.
    TEntRoom* yard = grid.GetTile(2, 2)->mRoom;
    ASSERT_NE(yard, nullptr);
    EXPECT_EQ(yard->GetPlayer()->GetPlayerID(), 1001);
    EXPECT_EQ(yard->GetTiles().size(), 36u);
    ASSERT_NE(grid.GetTile(9, 2)->mRoom, nullptr);
    EXPECT_EQ(grid.GetTile(9, 2)->mRoom->GetPlayer()->GetPlayerID(), 0);
    EXPECT_EQ(grid.GetTile(0, 0)->mRoom, nullptr);
}

// The dug-out floor is the island's indoor ground: the storeroom, whose tile
// set is indoor, is painted there and not on the grass; the rock's room
// types offer it, and not the workshop of the grass.
TEST_F(SampleIslandTest, AStoreroomIsPaintedOnTheDugOutFloorAndNotOnTheGrass) {
    ASSERT_EQ(Load("Island"), 0);
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* floor = grid.GetTile(2, 8);
    EXPECT_EQ(floor->mDescription->GetDescriptionID(), 21510u);
    EXPECT_FALSE(floor->mFlags & TileFlagOutdoor);
    EXPECT_TRUE(floor->IsWalkable());
    ASSERT_NE(floor->mRoom, nullptr) << "in a default room until a room is built";
    auto* storeroom = dynamic_cast<TEntRoomDescription*>(FindEntityDescription(1013));
    auto* workshop = dynamic_cast<TEntRoomDescription*>(FindEntityDescription(1012));
    ASSERT_TRUE(storeroom && workshop);
    TPatternSet* rock = grid.GetTile(12, 12)->GetPatternSet();
    ASSERT_NE(rock, nullptr);
    EXPECT_TRUE(storeroom->AcceptsTileSet(rock));
    EXPECT_FALSE(workshop->AcceptsTileSet(rock));

    TGameGuiController controller;
    SetGameGuiController(&controller);
    TRoomPlan& plan = controller.GetRoomPlan();
    plan.SetRoomDescription(storeroom);
    controller.PaintRoomPlanTile(5, 5, false); // grass
    EXPECT_TRUE(plan.GetSquares().empty());
    for (int row = 8; row <= 9; ++row)
        for (int column = 2; column <= 3; ++column) controller.PaintRoomPlanTile(column, row, false);
    EXPECT_EQ(plan.GetSquares().size(), 4u);
    const int check = plan.Validate();
    EXPECT_TRUE(check == TRoomPlan::ValidateFine || check == TRoomPlan::ValidateNoEntrance) << check;
    controller.FinishRoomPlan(TGameGuiController::FinishCancel);
    EXPECT_TRUE(plan.GetSquares().empty());
    EXPECT_EQ(grid.GetTile(3, 9)->mDescription->GetDescriptionID(), 21510u) << "the floor is back";
    plan.SetRoomDescription(nullptr);
    SetGameGuiController(nullptr);
}

TEST_F(SampleIslandTest, ASaveLoadsAndSavesToTheSameBytes) {
    ASSERT_EQ(Load("Island"), 0);
    ASSERT_EQ(Save("Saves/Island"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Island.lay");
    ASSERT_EQ(Load("Saves/Island"), 0);
    ASSERT_EQ(Save("Saves/Island_Again"), 0);
    std::string second = ReadWholeFile(Layouts() / "Saves" / "Island_Again.lay");
    // The first line holds the minute of the save; a save across a minute's
    // turn differs there and nowhere else.
    if (first != second)
        EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(second));
    else
        SUCCEED();
    EXPECT_NE(first.find("GridDimensions=16,16\n21503A,21503A,"), std::string::npos);
    EXPECT_NE(first.find("OriginalLayoutName=Island\n"), std::string::npos);
    EXPECT_NE(first.find("\n21503A,21502A,21502A,"), std::string::npos);
    // Tiles are saved as the grid: their pieces are made again, not listed.
    // The entities are the player's yard, the walker with its queued walk,
    // the worker, two objects, a crate on the ground, the spawn point, a group of three
    // agents, a construction site and its hidden fixture, a bench, a worker,
    // a guard with its knife, a pressure pad and the pit it sets off, a guarded door, a
    // camera, a tannoy and a desk, the scientist with the research machine,
    // the data bank and a workbench to examine, the henchman, the avatar, a
    // test dummy, a monkey, its tree, a plaything and a spin doctor, a
    // research console, a freezer rack, the boat landing with the two agents
    // of its group on board, a forest, and the room site with the lathe
    // waiting to be bought, a holding cell, a torture rack and an agent lying
    // knocked out, marked for the rack, a spare crate no order needs, a walker
    // with no Health left, a beam sensor, an act of infamy, and the five law
    // agencies the level gets when it has none; default rooms are made again.
    // Every entity of the level's list is saved, whatever their number, but
    // the research card the fixture withdraws.
    size_t list = first.find("StartEntityList\n");
    ASSERT_NE(list, std::string::npos) << first;
    std::string entities = first.substr(list, first.find("EndEntityList\n") - list);
    const std::string level = ReadWholeFile(Layouts() / "Island.lay");
    const size_t levelList = level.find("StartEntityList\n");
    ASSERT_NE(levelList, std::string::npos);
    for (size_t at = level.find("\nEntityID=", levelList); at != std::string::npos && at < level.find("EndEntityList");
         at = level.find("\nEntityID=", at + 1)) {
        const std::string id = level.substr(at, level.find('\n', at + 1) - at + 1);
        if (id == "\nEntityID=" + std::to_string(kCardID) + "\n") continue;
        EXPECT_NE(entities.find(id), std::string::npos) << id;
    }
    for (const char* agency : {"1550", "1551", "1552", "1553", "1554"})
        EXPECT_NE(entities.find(std::string("EntityDescriptionID=") + agency + "\n"), std::string::npos) << agency;
    EXPECT_NE(entities.find("PlayerID=1001\n---\nTileSet=Island\nAccessLevel=0\nGridTiles="), std::string::npos)
        << entities;
    EXPECT_NE(entities.find("EntityDescriptionID=3\nEntityID=500\n"), std::string::npos) << entities;
    EXPECT_NE(entities.find("Name=Ada Walker\nEntityActionQueue\nEntityActionType=1\n"), std::string::npos) << entities;
    EXPECT_NE(entities.find("EntityDescriptionID=13000\nEntityID=50100\n"), std::string::npos) << entities;
    EXPECT_NE(first.find("EntityDescriptionID=10003\nEntityID=3\n"), std::string::npos);
    EXPECT_NE(first.find("EarmarkedForEntityID=0\n---\n"), std::string::npos);
    EXPECT_EQ(first.find("Destroyed\n"), std::string::npos);
}

// The level's player joins the session's three after them and becomes the
// local player; the level grants its base power supply. Both go back into
// the save.
TEST_F(SampleIslandTest, ItsPlayerAndBasePowerSupplyLoadAndSave) {
    ASSERT_EQ(Load("Island"), 0);
    TGameSession* session = GetGameSession();
    ASSERT_EQ(session->GetPlayers().size(), 4u);
    TPlayer* keeper = session->GetLocalPlayer();
    ASSERT_EQ(keeper, session->GetPlayers().back());
    EXPECT_EQ(keeper->GetPlayerID(), 1);
    EXPECT_TRUE(keeper->IsFull());
    EXPECT_STREQ(keeper->GetName().GetData(), "Keeper");
    EXPECT_EQ(session->FindPlayer(1), keeper);
    EXPECT_EQ(session->GetNeutralPlayer(), session->GetPlayers()[0]);
    ASSERT_NE(GetPowerSupply(), nullptr);
    EXPECT_EQ(GetPowerSupply()->GetBaseSupply(), 20);

    ASSERT_EQ(Save("Saves/Island"), 0);
    std::string saved = ReadWholeFile(Layouts() / "Saves" / "Island.lay");
    EXPECT_NE(saved.find("LayoutSkin=Jungle\n\nPlayer=1\nPlayerName=Keeper\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Player=0\n"), std::string::npos) << "lightweight players are not saved";
    EXPECT_NE(saved.find("\nBasePowerSupply=20\n"), std::string::npos);
}

// The island's power cell and workbenches register with the supply as they
// are processed: its demand is the benches' and the cell adds its own supply
// and its charge.
TEST_F(SampleIslandTest, ItsGeneratorAndConsumersRegisterWithTheSupply) {
    ASSERT_EQ(Load("Island"), 0);
    TPowerSupply* supply = GetPowerSupply();
    ASSERT_NE(supply, nullptr);
    PlayFramesWithOrders(2);
    EXPECT_GT(supply->GetDemand(), 0);
    EXPECT_EQ(supply->GetGeneratedSupply(), 2);
    EXPECT_EQ(supply->GetBackup(), 2);
    supply->Process();
    EXPECT_EQ(supply->GetState(), TPowerSupply::StateFull);
    auto* bench = dynamic_cast<TEntObject*>(FindEntity(50100));
    ASSERT_NE(bench, nullptr);
    EXPECT_FALSE(bench->IsPowerCut());
    LetGoOfQueuedEvents();
}

TEST_F(SampleIslandTest, TheConstructionSiteAndItsFixtureSaveAsTheyWereRead) {
    ASSERT_EQ(Load("Island"), 0);
    TWorldLayout& grid = GetWorldGrid();
    auto* site = dynamic_cast<TEntBuildOrder*>(FindBuildOrderForTile(grid.GetTile(10, 11)));
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->GetFloorPlan().size(), 4u);
    EXPECT_TRUE(grid.GetTile(11, 11)->mFlags & TileFlagPlannedSite);
    EXPECT_TRUE(IsObjectInBlueprintState(grid.GetTile(11, 11)->mBuildingBlock)) << "the plan shows as a blueprint";
    EXPECT_EQ(FindBuildOrderForTile(grid.GetTile(12, 12)), nullptr);
    auto* fixture = dynamic_cast<TEntScenery*>(FindEntity(6001));
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->GetStatus(), 10);
    EXPECT_TRUE(fixture->GetCoveredTiles().empty()) << "a removed piece stays off its tiles";

    ASSERT_EQ(Save("Saves/Island"), 0);
    std::string original = ReadWholeFile(Layouts() / "Island.lay");
    size_t from = original.find("EntityDescriptionID=1100\n");
    // The site's record and its fixture's, which ends the fixture's pattern.
    const std::string fixtureEnd = "Status=10\n---\n";
    size_t to = original.find(fixtureEnd, from);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    std::string records = original.substr(from, to + fixtureEnd.size() - from);
    std::string saved = ReadWholeFile(Layouts() / "Saves" / "Island.lay");
    EXPECT_NE(saved.find(records), std::string::npos) << saved;
}

// A tag marker bobs by the frame's own step, as the effects run on it: a
// paused frame leaves it still, and a game played on from its save and the
// save loaded move their markers alike from their first frame (a click on
// the marker meets or misses it by its bob). The frames run the effect
// manager after the entities, as the game's do.
TEST_F(SampleIslandTest, ASiteMarkerBobsByEachFramesOwnStepPlayedOnOrLoaded) {
    CreateSpecialEffectsGlobals(nullptr);
    ASSERT_EQ(Load("Island"), 0);
    PauseTheRoomSite();
    HoldTheCrateStack();
    KeepTheDepotSurplus();
    constexpr uint32_t kSiteID = 6000;
    auto elapsed = [] {
        auto* site = dynamic_cast<TEntBuildOrder*>(FindEntity(kSiteID));
        return site && site->GetTag() ? site->GetTag()->GetElapsed() : -1.0f;
    };
    ASSERT_GE(elapsed(), 0.0f) << "the sample's site shows its marker";
    TGameTimer& timer = GetGameTimer();
    float steps = 0.0f;
    auto frame = [&steps, &timer] {
        steps += ClampEffectFrameTime(timer.GetFrameStepSeconds());
        GetSpecialEffectsGlobals()->Process();
    };
    // Frames that play time, then one the player paused.
    float start = elapsed();
    PlayFramesWithOrders(4, {}, 30.0f, frame);
    ASSERT_GT(steps, 0.0f);
    EXPECT_FLOAT_EQ(elapsed(), start + steps);
    timer.PlayerPause();
    const float before = elapsed();
    steps = 0.0f;
    PlayFramesWithOrders(1, {}, 30.0f, frame);
    timer.PlayerUnpause();
    EXPECT_EQ(steps, 0.0f);
    EXPECT_EQ(elapsed(), before) << "a paused frame keeps the marker still";
    PlayFramesWithOrders(3, {}, 30.0f, frame);

    // Saved after a frame that played time, played on with its markers as a
    // load makes them, then loaded: the same frames bob both alike.
    ASSERT_EQ(Save("Saves/Island"), 0);
    for (const TEntTagManager::TEntry& entry : TEntTagManager::GetCurrent()->GetTags()) entry.mTag->RestartAsNew();
    std::vector<float> playedOn, loaded;
    PlayFramesWithOrders(3, {}, 30.0f, [&] {
        frame();
        playedOn.push_back(elapsed());
    });
    ASSERT_EQ(Load("Saves/Island"), 0);
    PlayFramesWithOrders(3, {}, 30.0f, [&] {
        frame();
        loaded.push_back(elapsed());
    });
    EXPECT_EQ(playedOn, loaded);
    DestroySpecialEffectsGlobals();
}

// A tag marker closes its share of the way to where its entity stands at
// the end of each frame, in a game played from the level's start and in the
// same game loaded from its save, although the tag manager, made afresh by
// a load, takes another place among the entities there: a marker a frame
// behind its entity in one game only is clicked in one and missed in the
// other.
TEST_F(SampleIslandTest, ATagMarkerFollowsWhereItsEntityEndsTheFramePlayedOrLoaded) {
    ASSERT_EQ(Load("Island"), 0);
    PauseTheRoomSite();
    HoldTheCrateStack();
    KeepTheDepotSurplus();
    constexpr uint32_t kWalkerID = 500;
    auto* walker = dynamic_cast<TEntCharacter*>(FindEntity(kWalkerID));
    ASSERT_NE(walker, nullptr);
    walker->SetTag(kTagCapture, true);
    ASSERT_NE(walker->GetTagIndicator(), nullptr);
    ASSERT_NE(walker->FindActionOfType(kActionMoveNoChecks), nullptr) << "the walker is under way";

    // Frames, checking after each that every shown marker stood over the
    // place it closed 0.15 of the way from towards its entity's place at
    // that frame's end.
    auto followFrames = [](const char* game) {
        std::map<const TTagIcon*, TVector3> before;
        auto note = [&before] {
            before.clear();
            for (const TEntTagManager::TEntry& entry : TEntTagManager::GetCurrent()->GetTags())
                before[entry.mTag] = entry.mTag->GetModel()->GetWorldTrans().GetTranslate();
        };
        note();
        int frame = 0;
        float walked = 0.0f;
        TVector3 last = FindEntity(kWalkerID)->GetPosition();
        PlayFramesWithOrders(30, {}, 30.0f, [&] {
            for (const TEntTagManager::TEntry& entry : TEntTagManager::GetCurrent()->GetTags()) {
                const TTagIcon* icon = entry.mTag;
                const TEntity* entity = icon->GetEntity();
                if (!icon->IsShown() || !entity || !before.count(icon)) continue;
                const TVector3& was = before[icon];
                const TVector3& at = entity->GetPosition();
                const TVector3 shown = icon->GetModel()->GetWorldTrans().GetTranslate();
                EXPECT_NEAR(shown.x, was.x + 0.15f * (at.x - was.x), 1e-4f)
                    << game << ": entity " << entity->GetEntityID() << ", frame " << frame;
                EXPECT_NEAR(shown.y, was.y + 0.15f * (at.y - was.y), 1e-4f)
                    << game << ": entity " << entity->GetEntityID() << ", frame " << frame;
            }
            const TVector3& at = FindEntity(kWalkerID)->GetPosition();
            walked += std::hypot(at.x - last.x, at.y - last.y);
            last = at;
            ++frame;
            note();
        });
        EXPECT_GT(walked, 1.0f) << game << ": the walker walked";
    };
    followFrames("played from the start");
    ASSERT_EQ(Save("Saves/Tagged"), 0);
    ASSERT_EQ(Load("Saves/Tagged"), 0);
    walker = dynamic_cast<TEntCharacter*>(FindEntity(kWalkerID));
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(walker->GetTagIndicator(), nullptr) << "the tag is saved";
    followFrames("loaded");
}

namespace {

// Each tile's links (a bit a direction) and area, and each area's
// neighbours in the order the route search walks them, named by place.
std::string DescribeLinksAndAreas() {
    TWorldLayout& grid = GetWorldGrid();
    std::ostringstream out;
    for (int index = 0; index < grid.GetNumTiles(); ++index) {
        const TGridTile& tile = grid.GetTiles()[index];
        int mask = 0;
        for (int d = 0; d < kNumDirections; ++d)
            if (tile.mNeighbours[d]) mask |= 1 << d;
        out << index << ':' << mask << '/' << (tile.mArea ? tile.mArea->mPlaceKey : 0u) << ' ';
    }
    out << '\n';
    std::vector<std::string> areas;
    for (TEntRoom* room : GetAllRooms())
        for (TGridArea* area : room->GetSubRooms()) {
            std::ostringstream line;
            line << area->mPlaceKey << " ->";
            for (TGridArea* n : area->mNeighbours) line << ' ' << n->mPlaceKey;
            areas.push_back(line.str());
        }
    std::sort(areas.begin(), areas.end());
    for (const std::string& line : areas) out << line << '\n';
    return out.str();
}

} // namespace

// A retile in play links the tiles by the rooms they have then; the rooms a
// load makes afterwards (the default ones) must leave the links and areas
// as the played game has them, or the loaded game walks other ways.
TEST_F(SampleIslandTest, ALoadedIslandLinksItsTilesAndAreasAsTheSavedOne) {
    ASSERT_EQ(Load("Island"), 0);
    GetWorldGrid().RetileArea(0, 4, 0, 4, false);
    GetWorldGrid().Process();
    const std::string played = DescribeLinksAndAreas();
    ASSERT_EQ(Save("Saves/Linked"), 0);
    ASSERT_EQ(Load("Saves/Linked"), 0);
    EXPECT_EQ(DescribeLinksAndAreas(), played);
}

TEST_F(SampleIslandTest, ProcessedObjectsAndItemsSaveAndReloadToTheSameBytes) {
    ASSERT_EQ(Load("Island"), 0);
    PlayFramesWithOrders(30, {}, 10.0f);
    ASSERT_EQ(Save("Saves/Island"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Island.lay");
    ASSERT_EQ(Load("Saves/Island"), 0);
    ASSERT_EQ(Save("Saves/Island_Again"), 0);
    std::string second = ReadWholeFile(Layouts() / "Saves" / "Island_Again.lay");
    EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(second));
    // Three seconds of play: the objects' endurance has drained and their
    // room checks count down.
    EXPECT_NE(first.find("Scale=Endurance,0.7"), std::string::npos) << first;
    EXPECT_NE(first.find("DamageCheckTimer=2."), std::string::npos);
}

TEST_F(SampleIslandTest, ARunLoadsBehindTheLoadingScreenPlaysAndSaves) {
    FE_LoadingScreen& screen = GetLoadingScreen();
    screen.StartLoading("Island");
    for (int frame = 0; frame < 120 && !screen.IsHidden(); ++frame) {
        Win32AdvancePerformanceCounter(LONGLONG(1e9 / 30));
        GetRealTimeTimer().Update();
        GetDialogTransitionManager().Process();
        screen.UpdateLoading();
    }
    EXPECT_TRUE(screen.IsHidden());
    EXPECT_EQ(screen.GetLoadResult(), 0);
    for (int frame = 0; frame < 60; ++frame) GetWorldGrid().Process();
    TLayoutString saveName = GetRunSaveName();
    EXPECT_STREQ(saveName.GetData(), "Saves\\Island");
    EXPECT_EQ(Save(saveName.GetData()), 0);
    EXPECT_TRUE(fs::exists(Layouts() / "Saves" / "Island.lay"));
    ReleaseLoadingScreen();
}

TEST_F(SampleIslandTest, TheWalkerWalksAcrossAndItsSaveSavesAgainTheSame) {
    ASSERT_EQ(Load("Island"), 0);
    auto* walker = dynamic_cast<TEntCharacter*>(FindEntity(500));
    ASSERT_NE(walker, nullptr);
    EXPECT_STREQ(walker->GetName().GetData(), "Ada Walker");
    ASSERT_NE(walker->FindActionOfType(kActionMoveNoChecks), nullptr);
    PlayFramesWithOrders(400, [&] { return !walker->HasActions(); });
    EXPECT_FALSE(walker->HasActions());
    EXPECT_NEAR(walker->GetPosition().x, 24.0f, 0.05f);
    EXPECT_NEAR(walker->GetPosition().y, 6.0f, 0.05f);
    ASSERT_EQ(Save("Saves/Walked"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Walked.lay");
    ASSERT_EQ(Load("Saves/Walked"), 0);
    ASSERT_EQ(Save("Saves/Walked_Again"), 0);
    std::string second = ReadWholeFile(Layouts() / "Saves" / "Walked_Again.lay");
    EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(second));
    EXPECT_NE(first.find("Name=Ada Walker\nEntityActionQueue\nEndEntityActionQueue\n"), std::string::npos) << first;
}

// The walker saved halfway across walks on from the loaded game's first
// frame: the default rooms the load gives the island's open ground do not
// stop the move its load started again.
TEST_F(SampleIslandTest, TheWalkerSavedHalfwayIsStillWalkingWhenItsLoadIsDone) {
    ASSERT_EQ(Load("Island"), 0);
    auto* walker = dynamic_cast<TEntCharacter*>(FindEntity(500));
    ASSERT_NE(walker, nullptr);
    PlayFramesWithOrders(160); // onto the open ground's default room
    ASSERT_NE(walker->FindActionOfType(kActionMoveNoChecks), nullptr);
    ASSERT_TRUE(walker->IsMovingDirectly());
    ASSERT_EQ(Save("Saves/Halfway"), 0);
    ASSERT_EQ(Load("Saves/Halfway"), 0);
    walker = dynamic_cast<TEntCharacter*>(FindEntity(500));
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(walker->FindActionOfType(kActionMoveNoChecks), nullptr);
    EXPECT_TRUE(walker->IsMovingDirectly()) << "the load stopped the walk it had started again";
}

// An agent saved on its way out of the spawn point's room keeps its way
// through the load: the room's own post-load refresh, which comes after the
// agent's post-load step started the move again, does not stop it.
TEST_F(SampleIslandTest, AnAgentSavedWalkingInASavedRoomStillHasItsRouteWhenItsLoadIsDone) {
    constexpr uint32_t kAgentID = 512; // stepped before the room 5000 by the load
    ASSERT_EQ(Load("Island"), 0);
    auto* agent = dynamic_cast<TEntCharacter*>(FindEntity(kAgentID));
    ASSERT_NE(agent, nullptr);
    TGridTile* tile = WorldToTile(agent->GetPosition());
    ASSERT_TRUE(tile && tile->mRoom && tile->mRoom->GetEntityID() == 5000);
    agent->DisableBehaviour(); // the walk is the agent's whole doing
    agent->QueueAction(new TCEntityActionMoveTo(TVector3(24.0f, 6.0f, 0.0f), 0.0f), 0);
    PlayFramesWithOrders(1);
    ASSERT_NE(agent->FindActionOfType(kActionMoveTo), nullptr);
    ASSERT_EQ(Save("Saves/AgentLeaving"), 0);
    ASSERT_EQ(Load("Saves/AgentLeaving"), 0);
    agent = dynamic_cast<TEntCharacter*>(FindEntity(kAgentID));
    ASSERT_NE(agent, nullptr);
    ASSERT_EQ(agent->GetCurrentAction() ? agent->GetCurrentAction()->GetType() : -1, kActionMoveTo);
    EXPECT_TRUE(agent->HasPath()) << "the room's refresh in the load stopped the move the load had started again";
}

// A minion looking for a place to chat draws it among the areas it can
// reach. A room rebuilt in play makes its areas anew, last in the grid's
// order of making, where a load makes every area in its own order: the same
// draw must still find the same place in the loaded game.
TEST_F(SampleIslandTest, AChatPlaceIsDrawnAlikeInTheGameAndInItsLoad) {
    constexpr uint32_t kMinionID = 600;
    constexpr uint32_t kRebuiltRoomID = 5000;
    auto drawPlaces = [&] {
        auto* minion = dynamic_cast<TEntMinion*>(FindEntity(kMinionID));
        std::vector<std::string> places;
        if (!minion) return places;
        for (uint32_t seed = 1; seed <= 16; ++seed) {
            GetGameRandom().SetSeed(seed);
            TGridArea* area = FindConversationArea(minion, 2);
            places.push_back(area ? std::to_string(area->GetCentre().x) + "," + std::to_string(area->GetCentre().y)
                                  : "none");
        }
        return places;
    };
    ASSERT_EQ(Load("Island"), 0);
    auto* room = dynamic_cast<TEntRoom*>(FindEntity(kRebuiltRoomID));
    ASSERT_NE(room, nullptr);
    room->Refresh(true);
    std::vector<std::string> played = drawPlaces();
    ASSERT_EQ(played.size(), 16u);
    ASSERT_EQ(Save("Saves/ChatPlaces"), 0);
    ASSERT_EQ(Load("Saves/ChatPlaces"), 0);
    EXPECT_EQ(drawPlaces(), played);
}

// The areas of an access set, in the set's order, by the place of their
// first tile: a loaded game makes every area afresh, in the order its load
// refreshes the rooms, while the saved one made each as its room last
// changed. Walks over a set, and the random picks made from them (a place to
// chat, to patrol, to flee to), must come out the same in both.
TEST_F(SampleIslandTest, ALoadedIslandWalksItsAccessSetsInTheSavedOrder) {
    ASSERT_EQ(Load("Island"), 0);
    auto placesInSets = [] {
        std::vector<std::vector<std::pair<int, int>>> places;
        for (const TAccessSet* set : GetWorldGrid().GetAccessSetTable().GetSetList(2)) {
            places.emplace_back();
            for (const TGridArea* area : set->mAreas) {
                int column = 0, row = 0;
                area->mTiles.front()->GetCoords(column, row);
                places.back().emplace_back(column, row);
            }
        }
        std::sort(places.begin(), places.end());
        return places;
    };
    // The rooms at the island's top left rebuild their areas, as a change
    // of an object there does: theirs are now the newest.
    GetWorldGrid().RetileArea(0, 4, 0, 4, false);
    const auto saved = placesInSets();
    ASSERT_FALSE(saved.empty());
    ASSERT_GT(saved.front().size() + saved.back().size(), 2u);
    ASSERT_EQ(Save("Saves/Sets"), 0);
    ASSERT_EQ(Load("Saves/Sets"), 0);
    EXPECT_EQ(placesInSets(), saved);
}

TEST_F(SampleIslandTest, TheWalkerWalksWithItsCycleAndIdlesAtTheEnd) {
    UseBankFilesForModels();
    // The animation event types, as the game's effect resources register
    // them before a level is read.
    RegisterCrateAnimCallbacks();
    RegisterAnimCallbacks();
    std::vector<std::string> played;
    TAnimationModel::SetPlayListener([&](const TAnimationModel*, const TStoredAnimation* animation, uint32_t) {
        played.push_back(animation->GetName());
    });
    TRecordingSound sound; // hears the footsteps the walk's events play
    SetGameAudioSound(&sound);
    ASSERT_EQ(Load("Island"), 0);
    auto* walker = dynamic_cast<TEntCharacter*>(FindEntity(500));
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(walker->GetAnimation(), nullptr);
    // The sample model's walk carries a footstep for each foot.
    const TStoredAnimation* walk = walker->FindAnimation(TResource::StrToID("walking"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(CountAnimEvents(walk), 2u);
    PlayFramesWithOrders(460);
    Win32ThawPerformanceCounter();
    SetGameAudioSound(nullptr);
    TAnimationModel::SetPlayListener(nullptr);
    TElementClump::SetModelSource(nullptr);
    // Each step on the island's ground plays the ground's footstep.
    EXPECT_GE(std::count(sound.mPlayed.begin(), sound.mPlayed.end(), TResource::StrToID("footsteps-grass")), 2)
        << sound.mPlayed.size();
    auto walking = std::find(played.begin(), played.end(), "walking");
    ASSERT_NE(walking, played.end());
    EXPECT_NE(std::find(walking, played.end(), "idle"), played.end()) << "the idle loop returns when it stops";
    EXPECT_TRUE(walker->GetAnimation()->GetIdle().IsEnabled());
}

TEST_F(SampleIslandTest, TheSpareCrateIsCarriedBackToTheDepotAndRefunded) {
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    PauseTheRoomSite();
    HoldTheCrateStack();
    KeepTheDepotSurplus();
    UntagTheAgents();
    auto* depot = dynamic_cast<TEntDepot*>(FindEntity(kDepotID));
    auto* crate = dynamic_cast<TEntItem*>(FindEntity(kSpareCrateID));
    ASSERT_TRUE(depot && crate);
    crate->AddRef();
    int32_t refunded = 0;
    PlayFramesWithOrders(1800, [&] {
        refunded = depot->GetCancelledMoney();
        return refunded > 0;
    });
    EXPECT_EQ(refunded, TEntDepot::GetComponentCost(13000)) << "the workbench it would have brought";
    EXPECT_EQ(crate->GetCarrier(), nullptr) << "handed over at the depot";
    PlayFramesWithOrders(1);
    EXPECT_TRUE(crate->IsDestroyed()) << "and gone with the next task pass";
    crate->Release();
}

TEST_F(SampleIslandTest, TheWorkerTakesTheRechargeOrderUsesTheBenchAndTheOrdersSaveAgain) {
    CreateMinionOrderManager(); // a game task of the fixture's task manager
    ASSERT_EQ(Load("Island"), 0);
    PauseTheRoomSite();
    HoldTheCrateStack();
    auto* worker = dynamic_cast<TEntMinion*>(FindEntity(600));
    ASSERT_NE(worker, nullptr);
    KeepTheDepotSurplus();
    UntagTheAgents();
    TakeAwayTheSpareCrate();
    RemoveTheKnockedOutAgent(); // the worker would carry it off the grounds
    bool onOrder = false;
    PlayFramesWithOrders(600, [&] {
        if (worker->GetOrder()) onOrder = worker->GetOrder()->GetOrderType() == 14;
        return worker->IsInteracting();
    });
    EXPECT_TRUE(onOrder);
    EXPECT_TRUE(worker->IsInteracting());
    EXPECT_EQ(worker->GetInteractionObject(), FindEntity(7));
    ASSERT_EQ(Save("Saves/Recharged"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Recharged.lay");
    EXPECT_NE(first.find("MinionOrders\nMinionOrderType=0\n"), std::string::npos) << first;
    ExpectReloadSavesTheSame("Saves/Recharged", first);
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

TEST_F(SampleIslandTest, TheGuardedDoorAsksForAGuardAndTheCameraSpotsTheTaggedGroupOnce) {
    CreateMinionOrderManager(); // a game task of the fixture's task manager
    ASSERT_EQ(Load("Island"), 0);
    auto* door = dynamic_cast<TEntDoor*>(FindEntity(620));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetAccessLevel(), 3);
    EXPECT_EQ(door->GetEnforcedAccessLevel(), 2);
    auto* leader = dynamic_cast<TEntAgent*>(FindEntity(511));
    ASSERT_NE(leader, nullptr);
    PlayFramesWithOrders(30);
    ASSERT_NE(door->GetGuardOrder(), nullptr);
    EXPECT_EQ(door->GetGuardOrder()->GetOrderType(), kOrderGuard);
    EXPECT_NE(leader->GetAgentFlags() & TEntSecurityCamera::kGroupSpottedFlag, 0u)
        << "the camera saw the tagged agent and told its group";
    size_t spotted = 0;
    for (const TGameEvent& event : GetATNManager()->GetPendingEvents())
        spotted += event.GetEvent() == TEntSecurityCamera::EVENT_SECURITYCAMERATRIGGERED;
    EXPECT_EQ(spotted, 1u);
    TSecurityNetwork* network = FindEntity(623)->GetPlayer()->GetSecurityNetworks()->GetNetwork(1);
    ASSERT_NE(network, nullptr) << "the loaded desk made its network";
    EXPECT_EQ(network->GetDesk(), FindEntity(623));
    EXPECT_EQ(network->GetCameras().size(), 1u);
    EXPECT_EQ(network->GetTannoys().size(), 1u);
    ASSERT_EQ(Save("Saves/Guarded"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Guarded.lay");
    EXPECT_NE(first.find("MinionOrderType=35\n"), std::string::npos) << first;
    ExpectReloadSavesTheSame("Saves/Guarded", first);
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// The door stands on its two tiles, so its guard order finds posts, and the
// Guard, who carries no weapon, walks to one of them.
TEST_F(SampleIslandTest, TheGuardTakesItsPostAtTheDoorAndTheSaveHoldsThePost) {
    CreateMinionOrderManager(); // a game task of the fixture's task manager
    ASSERT_EQ(Load("Island"), 0);
    auto* door = dynamic_cast<TEntDoor*>(FindEntity(620));
    auto* guard = dynamic_cast<TEntMinion*>(FindEntity(601));
    ASSERT_TRUE(door && guard);
    EXPECT_EQ(CoveredTiles(door).size(), 2u);
    // No one is fought, so the Guard keeps to its post.
    UntagTheAgents();
    TGuardEntry* post = nullptr;
    PlayFramesWithOrders(900, [&] {
        auto* order = dynamic_cast<TGuardOrder*>(door->GetGuardOrder());
        if (!order) return false;
        for (TGuardEntry* entry : order->GetEntries())
            if (entry->mGuardReservation == guard && guard->IsWithinRadius2D(entry->mGuardPosition, 0.01f))
                post = entry;
        return post != nullptr;
    });
    ASSERT_NE(post, nullptr) << "the Guard reached a post";
    EXPECT_EQ(guard->GetOrder(), door->GetGuardOrder());
    ASSERT_EQ(Save("Saves/Posted"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Posted.lay");
    EXPECT_NE(first.find("GuardReservation=601\n"), std::string::npos) << first;
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// The desk's standing slot order brings a minion to man it; from then on the
// camera's sighting of the tagged agents sounds the tannoy, whose minions
// share one check-camera order.
TEST_F(SampleIslandTest, AMinionMansTheDeskAndSomeoneHoldsOrderType20) {
    // The same run whatever ran before: new entities and orders take the
    // same IDs and the same random draws.
    GetGameRandom().SetSeed(5489);
    ResetEntityIDCounter();
    CreateMinionOrderManager(); // a game task of the fixture's task manager
    ASSERT_EQ(Load("Island"), 0);
    auto* desk = dynamic_cast<TEntObject*>(FindEntity(623));
    ASSERT_NE(desk, nullptr);
    TEntity* deskMan = nullptr;
    std::vector<TEntMinion*> answering;
    // Only a minion that would fight the intruder answers the alarm, and one
    // that sees the intruder itself fights it at once: the agents stay
    // untagged until the desk is manned, so that the alarm is not raced by
    // minions meeting them first and finds one out of their sight.
    std::vector<std::pair<uint32_t, int32_t>> tags;
    for (uint32_t id : {511u, 512u, 516u})
        if (auto* agent = dynamic_cast<TEntCharacter*>(FindEntity(id))) tags.push_back({id, agent->GetCharacterTag()});
    UntagTheAgents();
    PlayFramesWithOrders(3600, [&] { return desk->IsInUse(); });
    for (auto [id, tag] : tags)
        if (auto* agent = dynamic_cast<TEntCharacter*>(FindEntity(id))) agent->SetTag(tag, true);
    PlayFramesWithOrders(3600, [&] {
        if (!deskMan) deskMan = desk->GetInteractionSlot(0)->GetCharacter();
        for (uint32_t id : {600u, 601u, 602u, 603u})
            if (auto* minion = dynamic_cast<TEntMinion*>(FindEntity(id));
                minion && minion->GetOrder() && minion->GetOrder()->GetOrderType() == kOrderCheckSecurityCam)
                answering.push_back(minion);
        return !answering.empty();
    });
    auto orderOf = [](uint32_t id) {
        auto* minion = dynamic_cast<TEntMinion*>(FindEntity(id));
        return minion && minion->GetOrder() ? minion->GetOrder()->GetOrderType() : -1;
    };
    EXPECT_NE(deskMan, nullptr) << "a minion manned the desk; orders " << orderOf(600) << " " << orderOf(601) << " "
                                << orderOf(602) << " " << orderOf(603);
    if (!deskMan) {
        DestroyAllEntities();
        DestroyMinionOrderManager();
        return;
    }
    EXPECT_NE(dynamic_cast<TEntMinion*>(deskMan), nullptr);
    ASSERT_FALSE(answering.empty()) << "the alarm was answered";
    for (TEntMinion* minion : answering) EXPECT_EQ(minion->GetOrder(), answering.front()->GetOrder());
    ASSERT_EQ(Save("Saves/Alarmed"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Alarmed.lay");
    EXPECT_NE(first.find("MinionOrderType=20\n"), std::string::npos);
    ExpectReloadSavesTheSame("Saves/Alarmed", first);
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

TEST_F(SampleIslandTest, TheWorkerUsesTheWorkbenchThenMovesTheCrate) {
    ReadTheScripts();
    ASSERT_EQ(Load("Island"), 0);
    auto* worker = dynamic_cast<TEntCharacter*>(FindEntity(501));
    auto* bench = dynamic_cast<TEntObject*>(FindEntity(50100));
    auto* crate = dynamic_cast<TEntItem*>(FindEntity(3));
    ASSERT_TRUE(worker && bench && crate);
    ASSERT_NE(StoryRule(), nullptr) << "the level starts its story rule";
    // The level's rule gives the worker the walk to the slot and its use,
    // then, once the slot's network has ended, the crate is taken elsewhere.
    bool usedBench = false, carriedCrate = false;
    // Unkept objects wear out after about ten seconds: the work is done before.
    bool started = false;
    struct TLogCopy : TFormatDebugCopy {
        void OutputFDString(const char* text) override { mText += text; }
        std::string mText;
    } log;
    GetFormatDebugCopies().AddCopy(&log);
    PlayStory(600, [&] {
        started = started || worker->HasActions();
        usedBench = usedBench || bench->GetInteractionSlot(0)->GetCharacter() == worker;
        carriedCrate = carriedCrate || worker->IsCarrying(crate);
        if (worker->IsInteracting()) {
            EXPECT_TRUE(worker->IsWithinRadius2D(TVector3(11.0f, 9.8f, 0.0f), 0.01f)) << "stays at the slot";
            EXPECT_FALSE(carriedCrate) << "the crate waits for the end of the work";
        }
        return started && !worker->HasActions() && !crate->IsCarried() && carriedCrate;
    });
    EXPECT_FALSE(worker->HasActions());
    EXPECT_TRUE(usedBench);
    EXPECT_TRUE(carriedCrate);
    EXPECT_FALSE(worker->IsInteracting()) << "the slot's network ended";
    EXPECT_FALSE(bench->GetInteractionSlot(0)->IsInUse());
    EXPECT_FALSE(crate->IsCarried());
    EXPECT_NEAR(crate->GetPosition().x, 10.0f, 0.01f);
    EXPECT_NEAR(crate->GetPosition().y, 14.0f, 0.01f);
    GetFormatDebugCopies().RemoveCopy(&log);
    // The debug log names the story's steps in order.
    size_t at = 0;
    for (const char* step : {"Working", "FetchCrate", "CarryCrate", "DropCrate"}) {
        at = log.mText.find(std::string("Game rule IslandStory: ") + step + "\n", at);
        EXPECT_NE(at, std::string::npos) << step << "\n" << log.mText;
    }
    // The scripts, the message log and the event sounds take the
    // interaction's events (which hold the worker and the bench) each frame;
    // here nothing runs them.
    GetATNManager()->ClearEvents();
    for (TPlayer* player : GetGameSession()->GetPlayers())
        if (player->GetMessageLog()) player->GetMessageLog()->Clear();
    ASSERT_EQ(Save("Saves/Worked"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Worked.lay");
    EXPECT_NE(first.find("EntityID=3\nPosition=10.000000,14.000000,"), std::string::npos) << first;
    ASSERT_EQ(Load("Saves/Worked"), 0);
    ASSERT_EQ(Save("Saves/Worked_Again"), 0);
    EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(ReadWholeFile(Layouts() / "Saves" / "Worked_Again.lay")));
}

// The depot's unused money: the session's hiring brings a worker through
// the depot, and the worker carries the money home to the strong room a
// briefcase at a time. The save saves again to the same bytes.
TEST_F(SampleIslandTest, AWorkerCarriesTheDepotSurplusToTheStrongRoom) {
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    PauseTheRoomSite();
    HoldTheCrateStack();
    UntagTheAgents();
    TakeAwayTheSpareCrate(); // its refund would add to the surplus counted below
    auto* depot = dynamic_cast<TEntDepot*>(FindEntity(kDepotID));
    auto* room = dynamic_cast<TEntStrongRoom*>(FindEntity(5001));
    ASSERT_NE(depot, nullptr);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(depot->GetCancelledMoney(), 6000);
    TPlayer* keeper = GetGameSession()->GetLocalPlayer();
    auto keeperToo = [&] { keeper->Process(); };
    PlayFramesWithOrders(
        3000, [&] { return depot->GetCancelledMoney() <= 0; }, 30.0f, keeperToo);
    // The last briefcase is still on its way.
    PlayFramesWithOrders(
        600, [&] { return room->GetMoney() >= 15900; }, 30.0f, keeperToo);
    EXPECT_EQ(depot->GetCancelledMoney(), 0);
    // 10000 and the 6000 carried home, less 100 for each worker the
    // session's hiring brought in meanwhile.
    EXPECT_EQ(room->GetMoney() % 100, 0);
    EXPECT_GE(room->GetMoney(), 15900);
    EXPECT_LE(room->GetMoney(), 16000);
    EXPECT_EQ(keeper->GetCash(), room->GetMoney());
    ASSERT_EQ(Save("Saves/Surplus"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Surplus.lay");
    ASSERT_EQ(Load("Saves/Surplus"), 0);
    GetATNManager()->ClearEvents(); // the message logs read back are part of the save
    ASSERT_EQ(Save("Saves/Surplus_Again"), 0);
    std::string second = ReadWholeFile(Layouts() / "Saves" / "Surplus_Again.lay");
    EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(second));
    EXPECT_NE(first.find("CancelledMoney=0\nNumOngoingPurchases=0\nDepotSurplusOrderID="), std::string::npos);
    Win32ThawPerformanceCounter();
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// The room site is the one holder of its build order: read without its
// order line, or naming its order written deleted, it makes its own, and the
// loaded order it does not hold goes at the load; the island plays and the
// site goes without leaving an order that reads it.
TEST_F(SampleIslandTest, ARoomSiteThatLostItsBuildOrderMakesItsOwnAndTheLoadedOneGoes) {
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "order written deleted" : "order line dropped");
        CreateMinionOrderManager();
        ASSERT_EQ(Load("Island"), 0);
        auto* site = dynamic_cast<TEntBuildOrder*>(FindEntity(kRoomSiteID));
        ASSERT_NE(site, nullptr);
        ASSERT_NE(site->GetBuildRoomOrder(), nullptr);
        const int32_t orderID = site->GetBuildRoomOrder()->GetOrderID();
        ASSERT_EQ(Save("Saves/Site"), 0);
        std::string text = ReadWholeFile(Layouts() / "Saves" / "Site.lay");
        const std::string named = "BuildRoomOrderID=" + std::to_string(orderID) + "\n";
        const std::string numbered = "\nOrderID=" + std::to_string(orderID) + "\n";
        const size_t at = text.find(deleted ? numbered : named);
        ASSERT_NE(at, std::string::npos) << text;
        if (deleted)
            text.insert(at + numbered.size(), "Deleted\n");
        else
            text.erase(at, named.size());
        std::ofstream(Layouts() / "Saves" / "Edited.lay", std::ios::binary) << text;
        DestroyAllEntities();
        DestroyMinionOrderManager();
        CreateMinionOrderManager();
        ASSERT_EQ(Load("Saves/Edited"), 0);

        site = dynamic_cast<TEntBuildOrder*>(FindEntity(kRoomSiteID));
        ASSERT_NE(site, nullptr);
        TBuildRoomOrder* order = site->GetBuildRoomOrder();
        ASSERT_NE(order, nullptr);
        EXPECT_FALSE(order->IsDeleted());
        EXPECT_EQ(order->GetSite(), site);
        TMinionOrder* loaded = GetMinionOrderManager()->FindOrder(orderID);
        EXPECT_TRUE(loaded == nullptr || loaded == order) << "the loaded order its site does not hold went";
        for (TMinionOrder* each : GetMinionOrderManager()->GetOrders()) {
            if (auto* build = dynamic_cast<TBuildRoomOrder*>(each)) {
                EXPECT_TRUE(build->IsHeldByItsSite()) << build->GetOrderID();
            }
        }
        PlayFramesWithOrders(30);
        site->Destroy();
        PlayFramesWithOrders(30);
        Win32ThawPerformanceCounter();
        DestroyAllEntities();
        DestroyMinionOrderManager();
    }
}

// The game's own frames over the island: the game root task set up as the
// game state sets it up, the level's systems made and its play started as
// the loader does, and the game's controller writing a requested save in its
// GUI pass. An entity handed over for destruction in one frame's game-task
// pass is saved by the next frame's GUI pass, before that frame's task pass
// lets go of it: the file must not hold it.
class SampleIslandGameFrameTest : public SampleIslandTest {
protected:
    void SetUp() override {
        SampleIslandTest::SetUp();
        if (!mStarted) return;
        ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
        CreateGameGuiControllers();
        DestroySessionSystems(); // the game state makes its own
        mGame = new TDravexGame;
        mGame->Initialise();
        GetGameSession()->DestroyPlayers(); // the level's systems make them afresh
        mGame->CreateGameSystems();
        ASSERT_EQ(worldtest::LoadLayout("Island"), 0);
        mGame->StartLevelPlay();
        TWorldGuiController* controller = GetGameGuiController();
        controller->PopToUIState(nullptr);
        controller->PushUIState(&GetDefaultUIState(), -1);
        Win32FreezePerformanceCounter();
        GetGameTimer().ResetFrame();
    }
    void TearDown() override {
        if (mGame) {
            mGame->Uninitialise();
            mGame->Release();
            SetLevelInPlay(false);
            CancelPendingSave();
            DestroyGameGuiControllers();
            TScreen::Close3D();
            CreateGameTaskManager(); // the fixture's, which the game state took down
            CreateSessionSystems();
        }
        SampleIslandTest::TearDown();
    }
    // One game frame of 1/30 s.
    void Frame() {
        Win32AdvancePerformanceCounter(LONGLONG(1e9 / 30));
        GetGameTimer().Update();
        GetRealTimeTimer().Update();
        mGame->Process();
    }
    // Frames until done says so (asked after each), at most frames of them.
    void Frames(int frames, const std::function<bool()>& done) {
        for (int frame = 0; frame < frames && !done(); ++frame) Frame();
    }
    // A save asked for now shows its alert in the next frame's GUI pass and is
    // written in the GUI pass of the frame after.
    static void AskForTheSave(const char* name) { RequestSave(name); }
    // Handed over and out of the game, but not destroyed yet.
    static bool IsPendingDestruction(uint32_t id) {
        TEntity* entity = FindEntity(id);
        return entity && !entity->IsInGame() && !entity->IsDestroyed();
    }

    TDravexGame* mGame = nullptr;
};

// Off until the last holder of the old body lets go of it before the save:
// the body's fade and the agents' memories no longer keep it, but something
// that lets go within the next frame still does.
TEST_F(SampleIslandGameFrameTest, APromotedMinionsOldBodyHandedOverInTheTaskPassIsNotSaved) {
    auto* worker = dynamic_cast<TEntMinion*>(FindEntity(600));
    ASSERT_NE(worker, nullptr);
    worker->AdvancementProgress()[0].mProgress = 100.0f; // trained enough for the first route
    auto* order = dynamic_cast<TPromotionOrder*>(GetMinionOrderManager()->FindOrderByType(kOrderPromotion));
    ASSERT_NE(order, nullptr);
    Frames(300, [&] { return !order->GetPromotionData().empty(); });
    ASSERT_EQ(order->GetPromotionData().size(), 1u) << "the order took the worker up";
    const uint32_t successorID = order->GetPromotionData()[0].mDest;
    // The save's alert goes up while the old body salutes; the save is
    // written in the first GUI pass after the task pass that hands it over.
    bool handedOver = false;
    for (int frame = 0; frame < 600 && !handedOver; ++frame) {
        if (GetPendingSaveName().IsEmpty() && !IsSavingAlertShown()) AskForTheSave("Saves/Promoted");
        Frame();
        handedOver = order->GetPromotionData().empty() && IsPendingDestruction(600);
        if (handedOver) {
            ASSERT_TRUE(IsSavingAlertShown()) << "the save comes in the next frame";
        }
    }
    ASSERT_TRUE(handedOver);
    Frame();
    const std::string saved = ReadWholeFile(Layouts() / "Saves" / "Promoted.lay");
    EXPECT_EQ(saved.find("\nEntityID=600\n"), std::string::npos);
    EXPECT_NE(saved.find("\nEntityID=" + std::to_string(successorID) + "\n"), std::string::npos);
    EXPECT_EQ(saved.find("m_uEntID=600,"), std::string::npos) << "no fade of the old body";
    EXPECT_EQ(FindEntity(600), nullptr);
    ASSERT_EQ(Load("Saves/Promoted"), 0);
    EXPECT_EQ(FindEntity(600), nullptr);
    EXPECT_NE(FindEntity(successorID), nullptr);
}

// The fades of the level's effects that fade the figure.
int CountFades(uint32_t entityID) {
    TSpecialEffectsGlobals* effects = GetSpecialEffectsGlobals();
    int count = 0;
    for (int i = 0; effects && i < effects->GetNumChildren(); ++i) {
        TTask* task = effects->GetChild(i);
        auto* fade = task->GetClassID() == TEntityFadeEffect::CLASS_ID
                         ? static_cast<TEntityFadeEffect*>(task->GetAPI(TEntityFadeEffect::CLASS_ID))
                         : nullptr;
        count += fade && fade->GetEntityID() == entityID ? 1 : 0;
    }
    return count;
}

// Gold paid in beyond what the stack holds: the strong room lays the next
// stack down through the placement test, by the gold stack's pattern, as
// its square's occupant, so that a thief beside it finds it (the theft
// order looks for an occupant there) and takes a bar from it.
TEST_F(SampleIslandGameFrameTest, AStackTheStrongRoomLaysDownIsFoundByAThiefBesideIt) {
    auto* room = dynamic_cast<TEntStrongRoom*>(FindEntity(5001));
    auto* first = dynamic_cast<TEntGoldStack*>(FindEntity(10));
    auto* guard = dynamic_cast<TEntMinion*>(FindEntity(601));
    ASSERT_TRUE(room && first && guard);
    room->DepositMoney(0, (TEntGoldStack::kMaxBars - first->GetNumGoldBars() + 5) * 500);
    EXPECT_EQ(first->GetNumGoldBars(), TEntGoldStack::kMaxBars);
    TEntGoldStack* laid = nullptr;
    TEntObject::GetObjectTable().ForEach([&](TEntObject* object) {
        if (auto* stack = dynamic_cast<TEntGoldStack*>(object); stack && stack != first) laid = stack;
    });
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->GetNumGoldBars(), 5);
    TGridTile* square = WorldToTile(laid->GetPosition());
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->mOccupant, laid);
    EXPECT_NE(square->mFlags & TileFlagFinishedObject, 0u) << "finished on its square";
    TGridTile* work = nullptr;
    ASSERT_EQ(TTheftOrder::FindObject(TTheftOrder::kGoldStackDescription, guard, &work), laid);
    guard->SetPosition(work->mCentre);
    EXPECT_EQ(TTheftOrder::FindAdjacentObject(guard, TTheftOrder::kGoldStackDescription), laid);
}

// The fades are saved with the level's effects: a promotion under way at a
// save plays its animation again after the load, and each figure fades once.
TEST_F(SampleIslandGameFrameTest, APromotionUnderWayAtASaveFadesEachFigureOnceAfterTheLoad) {
    auto* worker = dynamic_cast<TEntMinion*>(FindEntity(600));
    ASSERT_NE(worker, nullptr);
    worker->AdvancementProgress()[0].mProgress = 100.0f;
    auto* order = dynamic_cast<TPromotionOrder*>(GetMinionOrderManager()->FindOrderByType(kOrderPromotion));
    ASSERT_NE(order, nullptr);
    Frames(600, [&] { return CountFades(600) > 0; });
    ASSERT_EQ(order->GetPromotionData().size(), 1u);
    const uint32_t successorID = order->GetPromotionData()[0].mDest;
    std::vector<uint32_t> fading;
    for (uint32_t id : {600u, successorID})
        if (CountFades(id) > 0) fading.push_back(id);
    ASSERT_FALSE(fading.empty()) << "the promotion is under way";
    ASSERT_EQ(Save("Saves/Promoting"), 0);
    ASSERT_EQ(Load("Saves/Promoting"), 0);
    for (uint32_t id : fading) EXPECT_EQ(CountFades(id), 1) << id;
}

TEST_F(SampleIslandTest, TheWalkerSetsOffThePadAndThePitRunsItsCycle) {
    ASSERT_EQ(Load("Island"), 0);
    auto* pit = dynamic_cast<TEntTrap*>(FindEntity(531));
    ASSERT_NE(pit, nullptr);
    ASSERT_NE(dynamic_cast<TEntSensor*>(FindEntity(530)), nullptr);
    ASSERT_EQ(pit->GetTrapNetworkNode()->GetIncomingLinks().size(), 1u);
    // The wind machine and the bee swarm of the sample data read as well.
    auto* wind = dynamic_cast<TEntTrapDescription*>(FindEntityDescription(14700));
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->mTrapType, TrapWindMachine);
    EXPECT_TRUE(wind->mBlocksTiles);
    EXPECT_NE(dynamic_cast<TEntInsectDescription*>(FindEntityDescription(17103)), nullptr);
    std::vector<int32_t> phases{pit->GetTrapPhase()};
    PlayFramesWithOrders(600, [&] {
        if (pit->GetTrapPhase() != phases.back()) phases.push_back(pit->GetTrapPhase());
        return false;
    });
    EXPECT_EQ(phases, (std::vector<int32_t>{0, 1, 2, 3, 4, 0}));
    ASSERT_EQ(Save("Saves/Trapped"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Trapped.lay");
    ASSERT_EQ(Load("Saves/Trapped"), 0);
    ASSERT_EQ(Save("Saves/Trapped_Again"), 0);
    EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(ReadWholeFile(Layouts() / "Saves" / "Trapped_Again.lay")));
    EXPECT_NE(first.find("LinkedTo=531\n"), std::string::npos);
}

TEST_F(SampleIslandTest, TheSampleNameListsNameCharacters) {
    TCharacterNameLists& lists = GetCharacterNameLists();
    lists.Reset();
    std::string first = lists.GenerateName(0, 0, 1, 0).GetData();
    EXPECT_TRUE(first == "Ada " || first == "Grace " || first == "Mairi " || first == "Sofia ") << first;
    EXPECT_STREQ(lists.GenerateName(0, 1, 0, 1).GetData(), "Stone");
    EXPECT_EQ(lists.GetNamedList("guards.nam").size(), 2u);
    lists.Reset();
}

TEST_F(SampleIslandTest, TheAgentsStandInFormationAtTheSpawnPointAndTheirSaveSavesAgainTheSame) {
    GetAgentBehaviours().Load();
    ASSERT_EQ(Load("Island"), 0);
    auto* group = dynamic_cast<TEntAgentGroup*>(FindEntity(517));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetMembers().size(), 3u);
    PlayFramesWithOrders(60);
    std::vector<std::pair<float, float>> places;
    for (TEntAgent* agent : group->GetMembers())
        places.emplace_back(agent->GetDesiredPosition().x, agent->GetDesiredPosition().y);
    // The leader's point and, behind it, (-2, -2) and (0, -2) of its frame.
    EXPECT_EQ(places[0], std::make_pair(8.0f, 6.0f));
    std::sort(places.begin() + 1, places.end());
    EXPECT_EQ(places[1], std::make_pair(6.0f, 4.0f));
    EXPECT_EQ(places[2], std::make_pair(8.0f, 4.0f));
    ASSERT_EQ(Save("Saves/Agents"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Agents.lay");
    ASSERT_EQ(Load("Saves/Agents"), 0);
    ASSERT_EQ(Save("Saves/Agents_Again"), 0);
    std::string second = ReadWholeFile(Layouts() / "Saves" / "Agents_Again.lay");
    EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(second));
    EXPECT_NE(first.find("AGMemory\nAgentRoomMemoryEntry\nRoomID=5000\n"), std::string::npos) << first;
    EXPECT_NE(first.find("AGVisiblity="), std::string::npos);
    EXPECT_NE(first.find("DesiredPosition=6.000000, 4.000000, 0.000000\n"), std::string::npos);
    GetAgentBehaviours().Reset();
}

TEST_F(SampleIslandTest, AnAgentCrawlsIntoAnotherAreaOfTheIslandAndItsSaveSavesAgainTheSame) {
    ASSERT_EQ(Load("Island"), 0);
    auto* group = dynamic_cast<TEntAgentGroup*>(FindEntity(517));
    ASSERT_NE(group, nullptr);
    TEntAgent* agent = group->GetMembers().front();
    TGridTile* start = WorldToTile(agent->GetPosition());
    ASSERT_NE(start, nullptr);
    // The far side: the area of an indoor room that the agent cannot walk to,
    // else any other room's area.
    TGridArea* far = nullptr;
    for (TEntRoom* room : GetAllRooms())
        for (TGridArea* area : room->GetSubRooms()) {
            if (area == start->mArea || !area->HasFreeTile(1)) continue;
            bool walkable = GetWorldGrid().AreAreasConnected(start->mArea, area, agent->GetAccessLevel());
            if (!far || (room->IsIndoorTileSet() && !walkable)) far = area;
        }
    ASSERT_NE(far, nullptr);
    agent->ClearActions(2);
    agent->QueueAction(new TCEntityActionCrawlTo(agent, far->GetCentre(), TCEntityActionCrawlTo::kApproach), 2);
    bool hidden = false;
    PlayFramesWithOrders(3000, [&] {
        hidden = hidden || !agent->IsInGame();
        return !agent->FindActionOfType(kActionCrawlTo) && !agent->HasActions();
    });
    EXPECT_TRUE(hidden) << "inside the crawl space it is out of the game";
    EXPECT_EQ(agent->FindActionOfType(kActionCrawlTo), nullptr);
    TGridTile* end = WorldToTile(agent->GetPosition());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->mArea, far) << "it climbs out on the far side";
    EXPECT_TRUE(agent->IsInGame());
    ASSERT_EQ(Save("Saves/Crawled"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Crawled.lay");
    ASSERT_EQ(Load("Saves/Crawled"), 0);
    ASSERT_EQ(Save("Saves/Crawled_Again"), 0);
    std::string second = ReadWholeFile(Layouts() / "Saves" / "Crawled_Again.lay");
    EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(second));
}

// A character the group targets is destroyed; the save in the next frame
// drops it from the group's memory, which held it last: the target list lets
// go of it too, before the members choose their targets again.
TEST_F(SampleIslandTest, AGroupTargetDestroyedBeforeASaveLeavesTheTargetListWithTheMemory) {
    ASSERT_EQ(Load("Island"), 0);
    auto* group = dynamic_cast<TEntAgentGroup*>(FindEntity(517));
    ASSERT_NE(group, nullptr);
    group->SetGroupState(kGroupAngry);
    TEntCharacter* target = nullptr;
    PlayFramesWithOrders(300, [&] {
        for (const TEntAgentGroup::TTarget& each : group->GetTargets())
            if (!target && !dynamic_cast<TEntAgent*>(each.mCharacter)) target = each.mCharacter;
        return target != nullptr;
    });
    ASSERT_NE(target, nullptr) << "the angry group targets someone it sees";
    // Destroyed after the group's update of its targets, saved before the
    // next one; held by the test only until the list has been looked at.
    target->AddRef();
    target->Destroy();
    ASSERT_EQ(Save("Saves/TargetGone"), 0);
    const std::vector<TEntAgentGroup::TTarget>& targets = group->GetTargets();
    EXPECT_TRUE(std::none_of(targets.begin(), targets.end(),
                             [target](const TEntAgentGroup::TTarget& t) { return t.mCharacter == target; }));
    target->Release();
    PlayFramesWithOrders(30);
}

// A training finished outside the route (the torture order's) stands behind
// the route's entries: the save keeps it and the route's progress.
TEST_F(SampleIslandTest, ABasicMinionKeepsATrainingOutsideItsRouteAndItsProgressAcrossASave) {
    ASSERT_EQ(Load("Island"), 0);
    auto* digger = dynamic_cast<TEntMinion*>(FindEntity(600));
    ASSERT_NE(digger, nullptr);
    const std::vector<uint32_t> route = digger->GetMinionDescription()->mAdvancementRoute;
    ASSERT_FALSE(route.empty());
    uint32_t outside = 0;
    for (uint32_t id = 101; id <= 112 && !outside; ++id)
        if (std::find(route.begin(), route.end(), id) == route.end()) outside = id;
    digger->AdvancementProgress()[0].mProgress = 42.0f;
    digger->CompleteAdvancement(outside);
    ASSERT_EQ(Save("Saves/Trained"), 0);
    ASSERT_EQ(Load("Saves/Trained"), 0);
    digger = dynamic_cast<TEntMinion*>(FindEntity(600));
    ASSERT_NE(digger, nullptr);
    const auto& progress = digger->GetAdvancementProgress();
    ASSERT_EQ(progress.size(), route.size() + 1);
    EXPECT_EQ(progress[0].mScheme, route[0]);
    EXPECT_FLOAT_EQ(progress[0].mProgress, 42.0f);
    EXPECT_EQ(progress.back().mScheme, outside);
    EXPECT_FLOAT_EQ(progress.back().mProgress, 101.0f);
}

TEST_F(SampleIslandTest, ARedAlertSendsTheIslandsMinionsRunningAndItsSaveSavesAgainTheSame) {
    ASSERT_EQ(Load("Island"), 0);
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    ASSERT_NE(player, nullptr);
    std::vector<TEntMinion*> minions;
    for (TEntCharacter* character : GetAllCharacters())
        if (auto* minion = dynamic_cast<TEntMinion*>(character); minion && minion->GetPlayer() == player)
            minions.push_back(minion);
    ASSERT_FALSE(minions.empty());
    for (int32_t level : {2, 0, 2}) {
        player->SetAlertStatus(level);
        PlayFramesWithOrders(30);
        for (TEntMinion* minion : minions) {
            EXPECT_EQ((minion->GetMovementFlags() & kMoveOnRedAlert) != 0, level == 2) << level;
            if (level == 2) {
                EXPECT_EQ(minion->GetTarget(), nullptr);
            }
        }
    }
    ASSERT_EQ(Save("Saves/RedAlert"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "RedAlert.lay");
    EXPECT_NE(first.find("AlertStatus=2\n"), std::string::npos);
    ASSERT_EQ(Load("Saves/RedAlert"), 0);
    player = GetGameSession()->GetLocalPlayer();
    for (TEntCharacter* character : GetAllCharacters()) {
        auto* minion = dynamic_cast<TEntMinion*>(character);
        if (minion && minion->GetPlayer() == player) {
            EXPECT_NE(minion->GetMovementFlags() & kMoveOnRedAlert, 0u) << "the loaded alert is applied again";
        }
    }
    ASSERT_EQ(Save("Saves/RedAlert_Again"), 0);
    std::string second = ReadWholeFile(Layouts() / "Saves" / "RedAlert_Again.lay");
    EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(second));
}

TEST_F(SampleIslandTest, TheStrongRoomsGoldAndTheDepotStandInTheScene) {
    ASSERT_EQ(Load("Island"), 0);
    auto* stack = dynamic_cast<TEntGoldStack*>(FindEntity(10));
    auto* depot = dynamic_cast<TEntDepot*>(FindEntity(kDepotID));
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(depot, nullptr);
    PlayFramesWithOrders(90, [&] { return stack->GetDisplayedBars() == stack->GetNumGoldBars(); });
    EXPECT_EQ(stack->GetDisplayedBars(), 20);
    // Twenty bars: two ten-piles in the scene, no single bars.
    EXPECT_TRUE(GetWorldGrid().IsInScene(stack->GetTen(0).mClump));
    EXPECT_TRUE(GetWorldGrid().IsInScene(stack->GetTen(1).mClump));
    EXPECT_FALSE(GetWorldGrid().IsInScene(stack->GetTen(2).mClump));
    EXPECT_FALSE(GetWorldGrid().IsInScene(stack->GetBar(0).mClump));
    EXPECT_TRUE(GetWorldGrid().IsInScene(depot->GetClump()));
}

TEST_F(SampleIslandTest, TheCompanionsStandTheDummyExpiresAndTheMonkeyRestsInItsTree) {
    ASSERT_EQ(Load("Island"), 0);
    auto* henchman = dynamic_cast<TEntHenchman*>(FindEntity(650));
    auto* avatar = dynamic_cast<TEntDravex*>(FindEntity(651));
    auto* monkey = dynamic_cast<TEntAnimal*>(FindEntity(653));
    ASSERT_NE(henchman, nullptr);
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(monkey, nullptr);
    EXPECT_EQ(henchman->GetSlot(1).GetAbilityIndex(), 6);
    EXPECT_EQ(henchman->GetSlot(2).GetAbilityIndex(), 2);
    EXPECT_EQ(GetLocalDravex(), avatar);
    PlayFramesWithOrders(360);
    EXPECT_EQ(avatar->GetPosition().x, 4.0f);
    EXPECT_EQ(avatar->GetPosition().y, 10.0f);
    EXPECT_EQ(henchman->GetPosition().x, 4.0f);
    EXPECT_EQ(monkey->GetMode(), kAnimalResting);
    EXPECT_NEAR(monkey->GetPosition().z, 2.5f, 0.01f);
    TEntity* dummy = FindEntity(652);
    EXPECT_TRUE(!dummy || dummy->IsDestroyed() || !dummy->IsActive()) << "the dummy's ten seconds ran out";
    ASSERT_EQ(Save("Saves/Companions"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Companions.lay");
    ASSERT_EQ(Load("Saves/Companions"), 0);
    ASSERT_EQ(Save("Saves/Companions_Again"), 0);
    std::string second = ReadWholeFile(Layouts() / "Saves" / "Companions_Again.lay");
    EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(second));
    EXPECT_NE(first.find("HenchmanSpecialAbility\nSpecialAbility=Grenade Jig\n"), std::string::npos) << first;
    EXPECT_NE(first.find("AnimalHome=655\nAnimalMode=0\n"), std::string::npos);
}

TEST_F(SampleIslandTest, TheSpinDoctorWeakensTheTaggedAgentAndIdleMinionsWanderOrChat) {
    CreateMinionOrderManager(); // a game task of the fixture's task manager
    GetAgentBehaviours().Load();
    ResetWeakenData(); // read afresh from this island's files
    LoadWeakenData();
    ASSERT_EQ(GetWeakenDataList().size(), 1u);
    ASSERT_EQ(Load("Island"), 0);
    PauseTheRoomSite();
    HoldTheCrateStack();
    auto* visitor = dynamic_cast<TEntCharacter*>(FindEntity(512));
    auto* doctor = dynamic_cast<TEntMinion*>(FindEntity(603));
    auto* guard = dynamic_cast<TEntMinion*>(FindEntity(601));
    ASSERT_NE(visitor, nullptr);
    ASSERT_NE(doctor, nullptr);
    ASSERT_NE(guard, nullptr);
    // The door asks for no guard here, so the Guard has nothing to do.
    auto* door = dynamic_cast<TEntDoor*>(FindEntity(620));
    ASSERT_NE(door, nullptr);
    door->SetAccessLevel(0);
    // Nor does the knocked-out agent, which a guard would carry to the cell.
    RemoveTheKnockedOutAgent();
    // Nor do the objects: their standing slot orders, made on their first
    // update, are dropped.
    PlayFramesWithOrders(1);
    TEntObject::GetObjectTable().ForEach([](TEntObject* object) {
        for (int32_t i = 0; TInteractionSlot* slot = object->GetInteractionSlot(i); ++i) slot->CancelOrder();
    });
    bool showedBriefcase = false, idleOrders = false;
    PlayFramesWithOrders(1800, [&] {
        if (doctor->GetOrder() && doctor->GetOrder()->GetOrderType() == 27) showedBriefcase = true;
        if (TMinionOrder* order = guard->GetOrder())
            idleOrders |= order->GetOrderType() == 26 || order->GetOrderType() == 36 || order->GetOrderType() == 12 ||
                          order->GetOrderType() == kOrderGuard;
        return visitor->GetScale(kScaleLoyalty) < 50.0f;
    });
    EXPECT_TRUE(showedBriefcase);
    // Two Guards and the henchman share the door and the patrol.
    EXPECT_TRUE(idleOrders) << "the guard finds work: the door, the patrol, a chat or a wander";
    EXPECT_FLOAT_EQ(visitor->GetScale(kScaleLoyalty), 40.0f);
    EXPECT_FLOAT_EQ(visitor->GetScale(kScaleAttention), 40.0f);
    EXPECT_LE(doctor->GetScale(kScaleEndurance), 0.25f * doctor->GetMaxScale(kScaleEndurance) + 0.01f);
    ASSERT_EQ(Save("Saves/Weakened"), 0);
    ExpectReloadSavesTheSame("Saves/Weakened", ReadWholeFile(Layouts() / "Saves" / "Weakened.lay"));
    DestroyAllEntities();
    DestroyMinionOrderManager();
    GetAgentBehaviours().Reset();
    ResetWeakenData();
}

TEST_F(SampleIslandTest, TheAgentsLeaveTheSpawnPointToSearchTheBaseAndTheirSaveSavesAgain) {
    GetGameRandom().SetSeed(5489); // as a fresh game starts it, whatever ran before
    GetAgentBehaviours().Load();
    ASSERT_EQ(Load("Island"), 0);
    auto* group = dynamic_cast<TEntAgentGroup*>(FindEntity(517));
    ASSERT_NE(group, nullptr);
    const TVector3 spawn = FindEntity(510)->GetPosition();
    std::set<std::string> ran;
    float farthest = 0.0f;
    PlayFramesWithOrders(900, {}, 30.0f, [&] {
        for (TEntAgent* agent : group->GetMembers()) {
            TAgentBehaviour* behaviour = agent->GetCurrentBehaviour();
            if (behaviour && behaviour->GetCurrentAction()) ran.insert(behaviour->GetCurrentAction()->GetName());
            farthest = std::max(farthest, TVector3::GetDistSq2d(agent->GetPosition(), spawn));
        }
    });
    std::string names;
    for (const std::string& name : ran) names += name + " ";
    EXPECT_GT(farthest, 16.0f) << names;
    EXPECT_TRUE(ran.count("AA_CHECKOUTAREAACTION") || ran.count("AA_ENTERROOMACTION") ||
                ran.count("AA_CHECKOUTAREAINROOMACTION"))
        << names;
    EXPECT_TRUE(ran.count("AA_CHECKBEHINDDOORACTION") || ran.count("AA_CHECKBEHINDRANDOMDOORACTION")) << names;
    ASSERT_EQ(Save("Saves/Search"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Search.lay");
    EXPECT_NE(first.find("StartAction="), std::string::npos);
    ExpectReloadSavesTheSame("Saves/Search", first);
    GetAgentBehaviours().Reset();
}

} // namespace

TEST_F(SampleIslandTest, TheScientistExaminesTheWorkbenchAndTheResearchRecordSavesAgain) {
    ResetPopulationLimits();
    LoadPopulationLimits();
    EXPECT_EQ(GetPopulationLimits().GetValueFor(0), 10);
    EXPECT_EQ(GetPopulationLimits().GetValueFor(20), 15);
    EXPECT_EQ(GetPopulationLimits().GetValueFor(50), 25);
    ResetPopulationLimits();
    CreateMinionOrderManager();
    // The scientist takes the consideration before the workbench's slot
    // order only when the orders' round robin serves the groups from the
    // second on: from the first (a fresh game's), the slot order wins.
    SetMinionOrderGroupCounter(1);
    ASSERT_EQ(Load("Island"), 0);
    auto* scientist = dynamic_cast<TEntMinion*>(FindEntity(602));
    ASSERT_NE(scientist, nullptr);
    // No one is fought, and the scientist starts on the consideration
    // order rather than on whatever slot it would reach first.
    UntagTheAgents();
    TMinionOrder* consideration = GetMinionOrderManager()->FindOrderByType(37);
    ASSERT_NE(consideration, nullptr);
    GetMinionOrderManager()->AssignMinion(scientist, consideration);
    TResearchManager* research = GetGameSession()->GetLocalPlayer()->GetResearch();
    ASSERT_NE(research, nullptr);
    EXPECT_EQ(research->GetCombinations().size(), 4u) << "research.csv";
    EXPECT_NE(research->GetDataBank(), nullptr);
    EXPECT_NE(research->GetResearchMachine(), nullptr);
    bool considering = false, wrote = false;
    PlayFramesWithOrders(1800, [&] {
        considering = considering || (scientist->GetOrder() && scientist->GetOrder()->GetOrderType() == 37);
        wrote = !research->GetPartialConsiderations().empty() || !research->GetSuggestions().empty();
        return wrote;
    });
    EXPECT_TRUE(considering);
    EXPECT_TRUE(wrote);
    ASSERT_EQ(Save("Saves/Considered"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Considered.lay");
    EXPECT_NE(first.find("ResearchData=3\nm_researchCombinations=4\nSubjectID=13000\n"), std::string::npos);
    ASSERT_EQ(Load("Saves/Considered"), 0);
    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/Considered_Again"), 0);
    std::string second = ReadWholeFile(Layouts() / "Saves" / "Considered_Again.lay");
    EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(second));
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// The fire safety locker makes its extinguish order once in service; the
// Guards take the door and the henchman, left over, joins the patrol. The
// standing orders are saved beside the locker's.
TEST_F(SampleIslandTest, TheLockerKeepsItsExtinguishOrderAndTheHenchmanJoinsThePatrol) {
    CreateMinionOrderManager(); // a game task of the fixture's task manager
    ASSERT_EQ(Load("Island"), 0);
    auto* locker = dynamic_cast<TEntFireSafetyLocker*>(FindEntity(720));
    ASSERT_NE(locker, nullptr);
    UntagTheAgents();
    RemoveTheKnockedOutAgent();
    auto* patrol = dynamic_cast<TPatrolOrder*>(GetMinionOrderManager()->FindOrderByType(12));
    ASSERT_NE(patrol, nullptr) << "a standing order";
    auto* henchman = dynamic_cast<TEntMinion*>(FindEntity(650));
    ASSERT_NE(henchman, nullptr);
    // The sample's henchman starts worn out to show his rejuvenation; rested,
    // he is free for the patrol.
    henchman->SetScale(kScaleHealth, henchman->GetMaxScale(kScaleHealth));
    // The island's two rooms are outdoor land with no indoor room beside
    // them, so the pair finds no room to visit and stays in its first state.
    PlayFramesWithOrders(600, [&] { return henchman->GetOrder() == patrol; });
    ASSERT_EQ(henchman->GetOrder(), patrol);
    bool grouped = false;
    for (const TPatrolInfo* group : patrol->GetGroups())
        for (TEntMinion* member : group->mMembers) grouped |= member == henchman;
    EXPECT_TRUE(grouped) << "it joined a pair";
    PlayFramesWithOrders(60, [] { return false; });
    ASSERT_NE(locker->GetExtinguishOrder(), nullptr);
    EXPECT_TRUE(locker->IsExtinguisherShown());
    EXPECT_EQ(locker->GetExtinguishOrder()->GetPriority(), kPriorityNone) << "nothing burns";
    ASSERT_EQ(Save("Saves/Locker"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Locker.lay");
    for (const char* line : {"MinionOrderType=30\n", "StartPatrolInfo\n", "MinionOrderType=7\n", "ShowStatusClump\n"})
        EXPECT_NE(first.find(line), std::string::npos) << line;
    ExpectReloadSavesTheSame("Saves/Locker", first);
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

TEST_F(SampleIslandTest, TheScientistCarriesTheOrderedCardThroughItsResearchAndTheSaveSavesAgain) {
    CreateMinionOrderManager();
    mKeepTheCard = true;
    ASSERT_EQ(Load("Island"), 0);
    // The scripts' data, read after the load so that the level's rules stay
    // out, holds the research networks of the console's and the machine's
    // slots, which take the card's steps.
    ReadTheScripts();
    TResearchManager* research = GetGameSession()->GetLocalPlayer()->GetResearch();
    ASSERT_NE(research, nullptr);
    // The level orders the card: the workbench (13000) at the research machine.
    auto* card = dynamic_cast<TEntResearchCard*>(FindEntity(kCardID));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetResearchSubject(), 13000u);
    EXPECT_EQ(card->GetResearchFurniture(0), 13045u);
    card->AddRef();
    auto* scientist = dynamic_cast<TEntMinion*>(FindEntity(602));
    ASSERT_NE(scientist, nullptr);
    bool researching = false, carried = false;
    PlayFramesWithOrders(
        3600,
        [&] {
            researching = researching || (scientist->GetOrder() && scientist->GetOrder()->GetOrderType() == 22);
            carried = carried || card->GetCarrier() == scientist;
            return card->IsDestroyed();
        },
        30.0f, [] { GetATNManager()->Process(); });
    EXPECT_TRUE(researching);
    EXPECT_TRUE(carried);
    EXPECT_TRUE(card->IsDestroyed()) << "status " << card->GetCardStatus();
    // The workbench at the research machine succeeded: its group's rows go.
    EXPECT_EQ(research->GetCombinations().size(), 2u);
    card->Release();
    ASSERT_EQ(Save("Saves/Researched"), 0);
    std::string saved = ReadWholeFile(Layouts() / "Saves" / "Researched.lay");
    EXPECT_NE(saved.find("ResearchData=3\nm_researchCombinations=2\n"), std::string::npos);
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

TEST_F(SampleIslandTest, TheAgentsComeByBoatGetOutThreeSecondsApartAndRejoinTheGame) {
    ASSERT_EQ(Load("Island"), 0);
    auto transportOf = [] {
        auto* spawn = dynamic_cast<TEntSpawn*>(FindEntity(800));
        return spawn ? spawn->GetTransport() : nullptr;
    };
    UntagTheAgents();
    ASSERT_NE(transportOf(), nullptr);
    ASSERT_EQ(transportOf()->GetPassengers().size(), 2u);
    ASSERT_NE(FindEntityDescription(14501), nullptr);
    EXPECT_TRUE(FindEntity(800)->IsActive());
    EXPECT_FALSE(FindEntity(802)->IsInGame()) << "on board";
    TGameTimer& timer = GetGameTimer();
    Win32FreezePerformanceCounter();
    timer.ResetFrame();
    std::vector<int32_t> statuses{transportOf()->GetStatus()};
    std::map<uint32_t, int> outAt; // frame at which each agent got out
    bool savedMidArrival = false;
    bool wakeBoat = false, wakeSeen = false; // the sample's boat draws its wake
    TRecordingSound sound;                   // hears the boat come, wait and go
    SetGameAudioSound(&sound);
    for (int frame = 0; frame < 900 && !(statuses.size() > 1 && statuses.back() == 0); ++frame) {
        Win32AdvancePerformanceCounter(LONGLONG(1e9 / 30.0));
        timer.Update();
        GetWorldGrid().Process();
        AdvancePlanningQueue();
        ProcessEntities();
        TArrivalTransport* transport = transportOf();
        if (transport->GetStatus() != statuses.back()) statuses.push_back(transport->GetStatus());
        if (TEntVehicle* boat = transport->GetVehicle()) {
            wakeBoat = wakeBoat || boat->GetDescription()->GetDescriptionID() == TEntVehicle::kWakeDescriptionID;
            if (boat->GetWake()) wakeSeen = wakeSeen || boat->GetWakeOpacity() > 0.0f;
        }
        for (TEntCharacter* out : transport->GetDisembarkers()) outAt.emplace(out->GetEntityID(), frame);
        if (!savedMidArrival && transport->GetPassengers().size() == 1) {
            savedMidArrival = true;
            ASSERT_EQ(Save("Saves/Boat"), 0);
            std::string first = ReadWholeFile(Layouts() / "Saves" / "Boat.lay");
            ASSERT_EQ(Load("Saves/Boat"), 0);
            ASSERT_EQ(Save("Saves/Boat_Again"), 0);
            EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(ReadWholeFile(Layouts() / "Saves" / "Boat_Again.lay")));
            EXPECT_NE(first.find("VehicleEntity="), std::string::npos);
            EXPECT_NE(first.find("Arrival=802\nDisembarker=803\nVehicleStatus=5\n"), std::string::npos) << first;
        }
    }
    Win32ThawPerformanceCounter();
    SetGameAudioSound(nullptr);
    EXPECT_EQ(statuses, (std::vector<int32_t>{0, 1, 2, 5, 3, 4, 0}));
    EXPECT_TRUE(wakeBoat) << "the landing sends the boat that draws a wake";
    EXPECT_TRUE(wakeSeen);
    const uint32_t surf = TResource::StrToID("Ambient-Island-Surf"), gulls = TResource::StrToID("Ambient-Island-Gulls");
    std::vector<uint32_t> boat;
    for (uint32_t id : sound.mPlayed)
        if (id == surf || id == gulls) boat.push_back(id);
    EXPECT_EQ(boat, (std::vector<uint32_t>{surf, gulls, surf})) << "travelling in, waiting, travelling off";
    // The boat coming in and the boat going off fade out (the mid-arrival
    // load gives the waiting boat a transport that knows no sound of its own).
    ASSERT_GE(sound.mFades.size(), 2u);
    for (const auto& [tag, seconds] : sound.mFades) EXPECT_FLOAT_EQ(seconds, 2.0f) << "the landing's SoundFadeTime";
    ASSERT_EQ(outAt.count(802), 1u);
    ASSERT_EQ(outAt.count(803), 1u);
    EXPECT_NEAR((outAt[802] - outAt[803]) / 30.0, 3.0, 0.05) << "the last listed gets out first, 3 s before the next";
    // Released: each walks off the landing and then joins the game.
    auto* teal = dynamic_cast<TEntCharacter*>(FindEntity(802));
    EXPECT_TRUE(teal->IsInGame() || teal->FindActionOfType(kActionChangeMetaStatus));
    EXPECT_TRUE(transportOf()->GetDisembarkers().empty());
    EXPECT_EQ(transportOf()->GetVehicle(), nullptr);
    auto* rust = dynamic_cast<TEntCharacter*>(FindEntity(803));
    PlayFramesWithOrders(900, [&] { return teal->IsInGame() && rust->IsInGame(); });
    // Their walks wait their turn in the planning queue, which the frame
    // advances; then each reaches its tile and rejoins the game.
    EXPECT_TRUE(teal->IsInGame()) << "rejoins the game after its walk off the landing";
    EXPECT_TRUE(rust->IsInGame());
}

namespace {

TEST_F(SampleIslandTest, TheForestWritesItsTreeCacheOnceAndReadsItOnTheNextLoad) {
    std::string debug;
    int hook = Win32AddDebugOutputHook([&debug](const char* text) { debug += text; });
    ASSERT_EQ(Load("Island"), 0);
    auto* forest = dynamic_cast<TEntForest*>(FindEntity(820));
    ASSERT_NE(forest, nullptr);
    EXPECT_EQ(forest->GetCoveredTiles().size(), 3u);
    EXPECT_NE(debug.find("Failed to load trees file, regenerating all..."), std::string::npos);
    fs::path cache = mRoot / "DynamicResources" / "CodeGeneratedData" / "Island.Trees.dat";
    std::string bytes = ReadWholeFile(cache);
    ASSERT_GE(bytes.size(), 16u);
    int32_t header[4] = {};
    std::memcpy(header, bytes.data(), sizeof header);
    EXPECT_EQ(header[0], 2);
    EXPECT_EQ(header[1], 3) << "the forest and the beach's two cliffs";
    EXPECT_EQ(header[2], 820);
    // Each block: the forest's ID, its tree count and its trees.
    size_t at = 16 + 108 * size_t(header[3]);
    for (int32_t cliffID : {953, 955}) {
        ASSERT_GE(bytes.size(), at + 8u);
        int32_t cliff[2] = {};
        std::memcpy(cliff, bytes.data() + at, sizeof cliff);
        EXPECT_EQ(cliff[0], cliffID);
        at += 8 + 108 * size_t(cliff[1]);
    }
    EXPECT_EQ(bytes.size(), at);

    debug.clear();
    ASSERT_EQ(Load("Island"), 0);
    EXPECT_EQ(debug.find("Failed to load trees file"), std::string::npos) << "the second load reads the cache";
    EXPECT_EQ(ReadWholeFile(cache), bytes);
    Win32RemoveDebugOutputHook(hook);
    ASSERT_EQ(Save("Saves/Forest"), 0);
    ExpectReloadSavesTheSame("Saves/Forest", ReadWholeFile(Layouts() / "Saves" / "Forest.lay"));
}

} // namespace

// The room site beside the depot and the lathe waiting on it: the worker
// fetches the money, buys and plants the dynamite, blasts, digs and clears
// out; the room is built, then the lathe is bought, delivered and unpacked.
// A save taken while the worker digs loads, saves again to the same bytes,
// and the loaded build goes on to the end.
TEST_F(SampleIslandTest, TheWorkerBuildsTheRoomThenUnpacksTheLatheAcrossASave) {
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    KeepTheDepotSurplus();
    HoldTheCrateStack();
    UntagTheAgents();
    auto* lathe = dynamic_cast<TEntObject*>(FindEntity(701));
    auto* worker = dynamic_cast<TEntMinion*>(FindEntity(600));
    ASSERT_TRUE(FindEntity(kRoomSiteID) && lathe && worker);
    EXPECT_EQ(lathe->GetStatus(), 8);
    int32_t cash = GetGameSession()->GetLocalPlayer()->GetCash();
    // The site is let go once built: it is looked up by ID each frame.
    auto phase = [] {
        auto* site = dynamic_cast<TEntBuildOrder*>(FindEntity(kRoomSiteID));
        return site && site->IsActive() ? site->GetBuildPhase() : -1;
    };
    std::vector<int32_t> phases{phase()};
    bool carriedDynamite = false;
    auto watch = [&] {
        if (phase() != phases.back()) phases.push_back(phase());
        carriedDynamite = carriedDynamite || worker->FindInventoryItem(ItemDynamite);
    };
    PlayFramesWithOrders(900, [&] {
        watch();
        return phases.back() == 3;
    });
    ASSERT_EQ(phases, (std::vector<int32_t>{0, 1, 2, 3})) << "planted, blasted, dug out in waves";
    EXPECT_TRUE(carriedDynamite);
    EXPECT_EQ(GetGameSession()->GetLocalPlayer()->GetCash(), cash - 200) << "the site's one crate";

    // The spent detonator is destroyed but lives on while queued events and
    // the message logs name it, and a reload cannot bring back what only
    // they held: they let it go before the save that is compared.
    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/Digging"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Digging.lay");
    EXPECT_NE(first.find("BuildRoomPhase=3\n"), std::string::npos) << first;
    EXPECT_NE(first.find("MinionOrderType=3\n"), std::string::npos);
    ExpectReloadSavesTheSame("Saves/Digging", first);

    lathe = dynamic_cast<TEntObject*>(FindEntity(701));
    worker = dynamic_cast<TEntMinion*>(FindEntity(600));
    ASSERT_TRUE(lathe && worker);
    bool unpackedEarly = false;
    PlayFramesWithOrders(3000, [&] {
        watch();
        unpackedEarly = unpackedEarly || ((lathe->GetStatus() == 4 || lathe->GetStatus() == 0) && phase() != -1);
        return lathe->GetStatus() == 0;
    });
    EXPECT_EQ(phases, (std::vector<int32_t>{0, 1, 2, 3, 4, 7, 5, 6, -1}));
    TGridTile* built = GetWorldGrid().GetTile(10, 9);
    ASSERT_NE(built->mRoom, nullptr);
    EXPECT_EQ(built->mRoom->GetDescription()->GetDescriptionID(), 1012u);
    EXPECT_EQ(FindBuildOrderForTile(built), nullptr);
    EXPECT_EQ(lathe->GetStatus(), 0) << "unpacked";
    EXPECT_FALSE(unpackedEarly) << "the lathe waits for its room";
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// Each pattern set names the descriptions it places and gives them their
// tile set as it is read. The lathe and the workbench are gone before the
// save, so no record of it names their sets; the save loaded in a new
// process (the descriptions and sets read afresh) still holds every set the
// saved game held, and offers the same furnishing for the grass.
TEST_F(SampleIslandTest, ASaveLoadedInANewProcessHoldsThePatternSetsOfTheSavedGame) {
    ASSERT_EQ(Load("Island"), 0);
    auto taught = [] {
        std::map<uint32_t, std::string> sets;
        GetEntityDescriptions()->ForEach([&sets](TEntityDescription* description) {
            auto* scenery = dynamic_cast<TEntSceneryDescription*>(description);
            if (scenery && scenery->GetPatternSet())
                sets[description->GetDescriptionID()] = scenery->GetPatternSet()->GetTag().GetData();
        });
        return sets;
    };
    // What the furnishing list offers to stand on the grass.
    auto grassFurnishing = [] {
        std::vector<uint32_t> ids;
        TPatternSet* grass = GetWorldGrid().GetTile(5, 5)->GetPatternSet();
        if (!grass) return ids;
        TEntityDescriptionList list;
        list.SetFilter(TEntityDescriptionList::CategoryFurniture, grass, nullptr);
        for (TEntityDescription* description : list.Refresh()) ids.push_back(description->GetDescriptionID());
        return ids;
    };
    for (uint32_t gone : {15u, 701u}) { // the workbench and the lathe
        ASSERT_NE(FindEntity(gone), nullptr);
        FindEntity(gone)->Destroy();
    }
    // Both on offer to the player (his record keeps what he may buy).
    for (uint32_t id : {13000u, 14000u}) GetGameSession()->GetLocalPlayer()->SetEntityAvailable(id, true, false, false);
    PlayFramesWithOrders(1);
    const std::map<uint32_t, std::string> savedSets = taught();
    const std::vector<uint32_t> savedFurnishing = grassFurnishing();
    EXPECT_EQ(savedSets.count(14000), 1u) << "the lathe's set";
    for (uint32_t id : {13000u, 14000u})
        EXPECT_NE(std::find(savedFurnishing.begin(), savedFurnishing.end(), id), savedFurnishing.end()) << id;
    ASSERT_EQ(Save("Saves/NoLathe"), 0);
    const std::string save = ReadWholeFile(Layouts() / "Saves" / "NoLathe.lay");
    ASSERT_EQ(save.find("Lathe.pat"), std::string::npos);
    ASSERT_EQ(save.find("Workbench.pat"), std::string::npos);

    // A new process: no level, no description and no pattern set read yet.
    GetWorldGrid().Reset();
    worldtest::ClearDescriptions();
    ASSERT_NE(GetEntityDescriptions(), nullptr);
    ASSERT_EQ(Load("Saves/NoLathe"), 0);
    EXPECT_EQ(taught(), savedSets);
    EXPECT_EQ(grassFurnishing(), savedFurnishing);
}

// The wind machine is a trap whose description blocks its tile. Bought for
// the yard's middle tile, delivered and unpacked, it cuts the tile's walking
// links, and the yard takes its position from the nearest free tile, at once
// as a load of the game saved then does (they stayed as before until a load).
TEST_F(SampleIslandTest, AWindMachineUnpackedInTheYardBlocksItsTileAsItsLoadDoes) {
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    KeepTheDepotSurplus();
    HoldTheCrateStack();
    UntagTheAgents();
    PauseTheRoomSite();
    TakeAwayTheSpareCrate();
    TWorldLayout& grid = GetWorldGrid();
    TEntRoom* yard = grid.GetTile(2, 2)->mRoom;
    ASSERT_NE(yard, nullptr);
    const uint32_t yardID = yard->GetEntityID();
    TGridTile* middle = WorldToTile(yard->GetPosition());
    ASSERT_TRUE(middle && !middle->mOccupant);
    const int column = grid.GetTileIndex(middle) % grid.GetWidth(), row = grid.GetTileIndex(middle) / grid.GetWidth();
    // The yard's position and the links of the tiles about the middle one.
    auto shape = [&] {
        std::vector<int> found;
        auto* room = dynamic_cast<TEntRoom*>(FindEntity(yardID));
        if (!room) return found;
        found.push_back(WorldToTileIndex(room->GetPosition()));
        for (int r = row - 1; r <= row + 1; ++r)
            for (int c = column - 1; c <= column + 1; ++c)
                for (TGridTile* neighbour : grid.GetTile(c, r)->mNeighbours) found.push_back(neighbour != nullptr);
        return found;
    };
    const std::vector<int> before = shape();

    TGameGuiController controller;
    SetGameGuiController(&controller);
    const bool placed = controller.TestPlacement(column, row, 14700u, false, true);
    auto* machine = dynamic_cast<TEntObject*>(LastPlacedObject());
    SetGameGuiController(nullptr);
    ASSERT_TRUE(placed && machine);
    machine->StartConstruction();
    machine->SetPlayer(GetGameSession()->GetLocalPlayer());
    const uint32_t machineID = machine->GetEntityID();
    PlayFramesWithOrders(4000, [machineID] {
        auto* unpacked = dynamic_cast<TEntObject*>(FindEntity(machineID));
        return unpacked && unpacked->GetStatus() == 0;
    });
    ASSERT_EQ(machine->GetStatus(), 0) << "delivered and unpacked";
    ASSERT_TRUE(middle->IsBlockedByObject());
    const std::vector<int> built = shape();
    EXPECT_NE(built, before);
    EXPECT_NE(built[0], grid.GetTileIndex(middle)) << "the yard stands beside the machine";

    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/WindMachine"), 0);
    ASSERT_EQ(Load("Saves/WindMachine"), 0);
    EXPECT_EQ(shape(), built);
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// The level's room site planned over two rows of the rock, with blasted
// rock turning to dirt: a save taken while the dynamite waits for the
// detonation, and one taken between two excavation waves, each load and
// blast the rest of the floor plan before the digging begins; one taken
// while the built room is finishing loads under its covers and finishes.
TEST_F(SampleIslandTest, ARoomSiteSavedWhileBlastingDigsOutItsWholeFloorPlanAfterTheLoad) {
    std::ofstream(mRoot / "Resource" / "Patterns" / "dirt.pat")
        << "Name=Dirt\nIsIndoorTileSet\nFullRotationSymmetry\nTilePattern=1,1 for 21520\n*\n";
    ASSERT_TRUE(mManager.AddFile(TName((mRoot / "Resource" / "Patterns" / "dirt.pat").c_str()), nullptr));
    auto* dirt = dynamic_cast<TEntSceneryDescription*>(worldtest::AddDescriptionText(
        "ObjType=Scenery\nObjName=Dirt\n---\n---\nIsWalkable=true\n---\n", "21520_Dirt.desc"));
    ASSERT_NE(dirt, nullptr);
    const fs::path level = Layouts() / "Island.lay";
    std::string text = ReadWholeFile(level);
    const std::string plan = "FloorPlanTile=9,9,20000\nFloorPlanTile=10,9,20000\n";
    ASSERT_NE(text.find(plan), std::string::npos);
    std::string wide;
    for (int row = 9; row <= 10; ++row)
        for (int column = 9; column <= 12; ++column)
            wide += "FloorPlanTile=" + std::to_string(column) + "," + std::to_string(row) + ",20000\n";
    text.replace(text.find(plan), plan.size(), wide);
    std::ofstream(level, std::ios::binary) << text;

    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    KeepTheDepotSurplus();
    HoldTheCrateStack();
    UntagTheAgents();
    auto site = [] {
        auto* found = dynamic_cast<TEntBuildOrder*>(FindEntity(kRoomSiteID));
        return found && found->IsActive() ? found : nullptr;
    };
    auto dug = [&] {
        int count = 0;
        for (int row = 9; row <= 10; ++row)
            for (int column = 9; column <= 12; ++column)
                count += GetWorldGrid().GetTile(column, row)->mDescription == dirt;
        return count;
    };
    PlayFramesWithOrders(900, [&] { return site() && site()->GetBuildPhase() == 1; });
    ASSERT_TRUE(site() && site()->GetBuildPhase() == 1) << "the dynamite is planted";
    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/Blasting"), 0);
    PlayFramesWithOrders(300, [&] { return dug() > 0; });
    ASSERT_TRUE(site() && site()->GetBuildPhase() == 2);
    ASSERT_GT(dug(), 0);
    ASSERT_LT(dug(), 8) << "between two waves";
    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/Digging"), 0);
    EXPECT_NE(ReadWholeFile(Layouts() / "Saves" / "Digging.lay").find("NextExcavationTile="), std::string::npos);

    for (const char* saved : {"Saves/Digging", "Saves/Blasting"}) {
        ASSERT_EQ(Load(saved), 0) << saved;
        PlayFramesWithOrders(900, [&] { return !site() || site()->GetBuildPhase() >= 3; });
        ASSERT_NE(site(), nullptr) << saved;
        EXPECT_EQ(site()->GetBuildPhase(), 3) << saved;
        EXPECT_EQ(dug(), 8) << saved << ": the whole floor plan is blasted before the digging";
    }

    // Saved while it finishes, its fixtures faded out, the built room is
    // loaded under its covers and the site finishes in the step the saved
    // one does.
    PlayFramesWithOrders(3000,
                         [&] { return !site() || (site()->GetBuildPhase() == 5 && site()->GetGhostFadeState() == 0); });
    ASSERT_TRUE(site() && site()->GetBuildPhase() == 5) << "finishing";
    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/Finishing"), 0);
    auto framesToFinish = [&] {
        int frames = -1;
        PlayFramesWithOrders(300, [&] {
            ++frames;
            return !site() || site()->GetBuildPhase() == 6;
        });
        return frames;
    };
    const int finishedAfter = framesToFinish();
    ASSERT_EQ(Load("Saves/Finishing"), 0);
    ASSERT_NE(site(), nullptr);
    int covered = 0;
    for (const auto& entry : site()->GetFloorPlan()) covered += (entry.mTile->mFlags & TileFlagUnderConstruction) != 0;
    EXPECT_EQ(covered, 8) << "the finished room is under its covers again";
    EXPECT_EQ(framesToFinish(), finishedAfter);
    PlayFramesWithOrders(300, [&] { return !site(); });
    EXPECT_EQ(site(), nullptr) << "the site goes once finished";
    EXPECT_EQ(GetWorldGrid().GetTile(9, 9)->mFlags & TileFlagUnderConstruction, 0u);
    ASSERT_NE(GetWorldGrid().GetTile(12, 10)->mRoom, nullptr);
    EXPECT_EQ(GetWorldGrid().GetTile(12, 10)->mRoom->GetDescription()->GetDescriptionID(), 1012u);
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// As in the play: the worker first builds the level's own site and unpacks
// its lathe, and carries the spare crate's refund home. The storeroom painted on the dug-out floor beside the depot
// then starts paused with another lathe placed in it; once started, the
// worker builds it with dynamite of its own, then buys that lathe at the
// depot and unpacks it there. A save taken while the room is being dug
// loads and saves again to the same bytes.
TEST_F(SampleIslandTest, TheStoreroomPaintedInThePlayIsBuiltAndItsLatheDeliveredAcrossASave) {
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    KeepTheDepotSurplus();
    HoldTheCrateStack();
    UntagTheAgents();
    auto* firstLathe = dynamic_cast<TEntObject*>(FindEntity(701));
    ASSERT_NE(firstLathe, nullptr);
    PlayFramesWithOrders(4000, [&] { return firstLathe->GetStatus() == 0; });
    ASSERT_EQ(firstLathe->GetStatus(), 0) << "the level's site is built and its lathe unpacked";
    auto* worker = dynamic_cast<TEntMinion*>(FindEntity(600));
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->FindInventoryItem(ItemDynamite), nullptr) << "the planted dynamite is used up";
    EXPECT_EQ(worker->FindInventoryItem(ItemObjectCrate), nullptr) << "the unpacked crate is used up";
    TWorldLayout& grid = GetWorldGrid();
    TGameGuiController controller;
    SetGameGuiController(&controller);
    TRoomPlan& plan = controller.GetRoomPlan();
    plan.SetRoomDescription(dynamic_cast<TEntRoomDescription*>(FindEntityDescription(1013)));
    for (int row = 8; row <= 9; ++row)
        for (int column = 2; column <= 3; ++column) controller.PaintRoomPlanTile(column, row, false);
    controller.FinishRoomPlan(TGameGuiController::FinishConfirm);
    plan.SetRoomDescription(nullptr);
    auto* site = dynamic_cast<TEntBuildOrder*>(FindBuildOrderForTile(grid.GetTile(2, 8)));
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->IsPaused()) << "a new site waits for its start";
    const uint32_t siteID = site->GetEntityID();
    ASSERT_TRUE(controller.TestPlacement(2, 8, 14000u, false, true));
    auto* lathe = dynamic_cast<TEntObject*>(LastPlacedObject());
    ASSERT_NE(lathe, nullptr);
    lathe->StartConstruction();
    lathe->SetPlayer(GetGameSession()->GetLocalPlayer());
    const uint32_t latheID = lathe->GetEntityID();
    SetGameGuiController(nullptr);
    site->SetPaused(false);

    auto phase = [siteID] {
        auto* built = dynamic_cast<TEntBuildOrder*>(FindEntity(siteID));
        return built && built->IsActive() ? built->GetBuildPhase() : -1;
    };
    std::vector<int32_t> phases{phase()};
    auto watch = [&] {
        if (phase() != phases.back()) phases.push_back(phase());
    };
    PlayFramesWithOrders(1500, [&] {
        watch();
        return phases.back() == 3;
    });
    ASSERT_EQ(phases.back(), 3) << "dug out in waves";

    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/Storeroom"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Storeroom.lay");
    EXPECT_NE(first.find("RoomDescriptionID=1013\nFloorPlanTile="), std::string::npos) << "started: no pause line";
    ExpectReloadSavesTheSame("Saves/Storeroom", first);

    lathe = dynamic_cast<TEntObject*>(FindEntity(latheID));
    ASSERT_NE(lathe, nullptr);
    PlayFramesWithOrders(4000, [&] {
        watch();
        return lathe->GetStatus() == 0;
    });
    EXPECT_EQ(phase(), -1) << "the site is gone once built";
    TGridTile* built = grid.GetTile(3, 9);
    ASSERT_NE(built->mRoom, nullptr);
    EXPECT_EQ(built->mRoom->GetDescription()->GetDescriptionID(), 1013u);
    EXPECT_EQ(lathe->GetStatus(), 0) << "bought, delivered and unpacked";
    worker = dynamic_cast<TEntMinion*>(FindEntity(600));
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->FindInventoryItem(ItemObjectCrate), nullptr);
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

namespace {

// Last of the island's tests: a group that has left the island changes the
// session state that the other tests start from.
TEST_F(SampleIslandTest, TheBoatGroupSentHomeBooksTheLandingAndTheBoatTakesItAway) {
    GetAgentBehaviours().Load();
    ASSERT_EQ(Load("Island"), 0);
    auto* teal = dynamic_cast<TEntCharacter*>(FindEntity(802));
    auto* rust = dynamic_cast<TEntCharacter*>(FindEntity(803));
    // The boat that brought them leaves the landing free again.
    auto* landing = dynamic_cast<TEntSpawn*>(FindEntity(800));
    PlayFramesWithOrders(
        1800, [&] { return teal->IsInGame() && rust->IsInGame() && landing->GetTransport()->GetStatus() == 0; });
    ASSERT_TRUE(teal->IsInGame() && rust->IsInGame());
    auto* resting = dynamic_cast<TEntAgent*>(teal);
    for (int32_t scale = 0; scale < kScaleCount; ++scale) resting->SetScale(scale, resting->GetMaxScale(scale));
    TAgentActionRechargeScales recharge;
    EXPECT_FLOAT_EQ(recharge.Evaluate(resting), 0.0f) << "every scale full";
    resting->SetScale(kScaleSmarts, 0.25f * resting->GetMaxScale(kScaleSmarts));
    EXPECT_FLOAT_EQ(recharge.Evaluate(resting), 0.75f);
    resting->SetScale(kScaleSmarts, resting->GetMaxScale(kScaleSmarts));
    // Sent home, the leader walks to the landing and calls the boat; the
    // other follows once it waits there, and the boat takes both away.
    auto* group = dynamic_cast<TEntAgentGroup*>(FindEntity(801));
    teal->AddRef();
    rust->AddRef();
    DF_AgentsGoHome = true;
    bool booked = false;
    float woundedScore = 0.0f;
    std::vector<int32_t> leaving{landing->GetTransport()->GetStatus()};
    PlayFramesWithOrders(
        3000, [&] { return teal->IsDestroyed() && rust->IsDestroyed() && leaving.back() == 0; }, 30.0f,
        [&] {
            if (!booked && group->GetEscapeSpawn() == landing) {
                booked = true;
                TEntAgent* head = group->GetLeader();
                float health = head->GetScale(kScaleHealth);
                head->SetScale(kScaleHealth, 0.3f * head->GetMaxScale(kScaleHealth));
                TAgentActionEscapeToSpawn escape;
                woundedScore = escape.Evaluate(head);
                head->SetScale(kScaleHealth, health);
            }
            int32_t status = landing->GetTransport()->GetStatus();
            if (status != leaving.back()) leaving.push_back(status);
        });
    DF_AgentsGoHome = false;
    EXPECT_TRUE(booked) << "the group books the landing to leave by";
    EXPECT_FLOAT_EQ(woundedScore, 0.7f) << "the leader at 30 % Health";
    EXPECT_TRUE(teal->IsDestroyed());
    EXPECT_TRUE(rust->IsDestroyed());
    EXPECT_EQ(leaving, (std::vector<int32_t>{0, 1, 2, 5, 3, 4, 0}));
    EXPECT_TRUE(landing->GetTransport()->GetWaitingCharacters().empty());
    teal->Release();
    rust->Release();
    GetAgentBehaviours().Reset();
    GetATNManager()->ClearEvents();
}

TEST_F(SampleIslandTest, TheHenchmanSavesItsThreeSlotsAndTheMinesAndDollMakeTheirKinds) {
    ASSERT_EQ(Load("Island"), 0);
    auto* henchman = dynamic_cast<TEntHenchman*>(FindEntity(650));
    ASSERT_NE(henchman, nullptr);
    // Gather Retinue always holds the first slot; the description fills the
    // other two.
    const char* abilities[kHenchmanSlotCount] = {"Gather Retinue", "Grenade Jig", "Roar"};
    for (int32_t slot = 0; slot < kHenchmanSlotCount; ++slot)
        EXPECT_EQ(henchman->GetSlot(slot).GetAbilityIndex(), FindHenchmanAbility(abilities[slot])) << slot;
    ASSERT_EQ(Save("Saves/Henchman"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Henchman.lay");
    for (const char* ability : abilities)
        EXPECT_NE(first.find(std::string("HenchmanSpecialAbility\nSpecialAbility=") + ability + "\n"),
                  std::string::npos)
            << ability;
    ExpectReloadSavesTheSame("Saves/Henchman", first);

    // The mine layer plants objects of the two mine descriptions; Voodoo
    // Puppetry puts the doll in the henchman's hand as an item.
    for (uint32_t mine : {17102u, 17105u})
        EXPECT_NE(dynamic_cast<TEntObject*>(CreateEntityAtOrigin(mine, NewEntityID())), nullptr) << mine;
    EXPECT_NE(dynamic_cast<TEntItem*>(CreateEntityAtOrigin(15009, NewEntityID())), nullptr);
}

} // namespace

// The minions who see the agent tagged for killing leave their work to fight
// it, and only the Guard is armed: its knife, struck through the model's
// attack and its hit, must end the fight, or the workers never go back to
// the room site and the lathe. The killed agent changes the session state
// that the boat group's test starts from: this one runs after it.
TEST_F(SampleIslandTest, TheGuardsKnifeEndsTheFightWithTheAgentTaggedForKilling) {
    UseBankFilesForModels();
    RegisterCrateAnimCallbacks();
    RegisterAnimCallbacks();
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    auto* target = dynamic_cast<TEntCharacter*>(FindEntity(516));
    auto* guard = dynamic_cast<TEntMinion*>(FindEntity(601));
    ASSERT_TRUE(target && guard);
    ASSERT_EQ(target->GetCharacterTag(), kTagKill);
    ASSERT_NE(guard->GetCurrentWeapon(), nullptr) << "the Guard's knife";
    target->AddRef();
    target->SetPosition(TVector3(16.0f, 20.0f, 0.0f)); // in the Guard's sight
    std::set<uint32_t> fighters;
    PlayFramesWithOrders(
        1800, [&] { return !target->IsActive() || !target->IsConscious(); }, 30.0f,
        [&] {
            for (TEntMinion* minion : GetMinionsInTableOrder())
                if (minion->GetOrder() && minion->GetOrder()->GetOrderType() == kOrderAttack)
                    fighters.insert(minion->GetEntityID());
        });
    EXPECT_TRUE(fighters.count(601)) << "the Guard fought";
    EXPECT_FALSE(target->IsActive() && target->IsConscious()) << "the fight is over";
    PlayFramesWithOrders(30);
    Win32ThawPerformanceCounter();
    for (TEntMinion* minion : GetMinionsInTableOrder())
        EXPECT_FALSE(minion->GetOrder() && minion->GetOrder()->GetOrderType() == kOrderAttack)
            << minion->GetEntityID() << " is still held by the fight";
    target->Release();
    GetATNManager()->ClearEvents();
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// The avatar takes no tag: a Capture asked of its menu's tag button leaves
// it untagged, so the armed Guard (who attacks whatever is tagged, whoever
// owns it) keeps off it and the player's game goes on with its avatar.
TEST_F(SampleIslandTest, TheAvatarTakesNoTagAndTheGuardLeavesItAlone) {
    UseBankFilesForModels();
    RegisterCrateAnimCallbacks();
    RegisterAnimCallbacks();
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    UntagTheAgents();
    RemoveTheKnockedOutAgent();
    auto* avatar = dynamic_cast<TEntDravex*>(FindEntity(651));
    auto* guard = dynamic_cast<TEntMinion*>(FindEntity(601));
    ASSERT_TRUE(avatar && guard);
    EXPECT_FALSE(avatar->CanBeTagged());
    EXPECT_EQ(avatar->GetScale(kScaleHealth), 100.0f) << "the description's scales still read";
    avatar->SetTag(kTagCapture);
    EXPECT_EQ(avatar->GetCharacterTag(), kTagIgnore);
    EXPECT_FALSE(guard->IsHostileTo(avatar));
    avatar->SetPosition(TVector3(16.0f, 20.0f, 0.0f)); // in the Guard's sight
    bool attacked = false;
    PlayFramesWithOrders(
        900, [&] { return attacked; }, 30.0f,
        [&] {
            for (TEntMinion* minion : GetMinionsInTableOrder()) attacked = attacked || minion->GetTarget() == avatar;
        });
    EXPECT_FALSE(attacked);
    EXPECT_TRUE(avatar->IsActive() && !avatar->IsIncapacitated());
    EXPECT_EQ(avatar->GetScale(kScaleHealth), 100.0f);
    EXPECT_EQ(GetLocalDravex(), avatar);
    Win32ThawPerformanceCounter();
    GetATNManager()->ClearEvents();
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// Old Sam, on the east shore behind the rock, has no Health left: at his
// first frame he falls, lies still, fades over three seconds and is gone,
// rather than vanishing at once; the level saved afterwards saves again
// the same.
TEST_F(SampleIslandTest, OldSamFallsAndFadesAwayAndTheSaveSavesAgain) {
    UseBankFilesForModels();              // the fall is an animation of the model
    CreateSpecialEffectsGlobals(nullptr); // the body's fade
    ASSERT_EQ(Load("Island"), 0);
    auto* sam = dynamic_cast<TEntCharacter*>(FindEntity(66100));
    ASSERT_NE(sam, nullptr);
    ASSERT_TRUE(sam->IsActive());
    sam->AddRef();
    const uint32_t die = TResource::StrToID("die");
    int frame = 0, diedAt = -1, fellFrames = 0;
    PlayFramesWithOrders(
        600, [&] { return sam->IsDestroyed(); }, 30.0f,
        [&] {
            ++frame;
            GetSpecialEffectsGlobals()->Process();
            if (sam->IsActive()) return;
            if (diedAt < 0) diedAt = frame;
            if (sam->IsAnimationPlaying(die)) ++fellFrames;
        });
    EXPECT_EQ(diedAt, 1);
    EXPECT_TRUE(sam->IsDestroyed());
    EXPECT_GE(fellFrames, 40) << "the fall runs its 1.5 s";
    EXPECT_NEAR(frame - diedAt, 4.5 * 30, 3) << "gone after the fall and a 3 s fade";
    sam->Release();
    GetSpecialEffectsGlobals()->Process(); // the finished fade lets go of the body
    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/SamGone"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "SamGone.lay");
    EXPECT_EQ(first.find("EntityID=66100\n"), std::string::npos);
    ExpectReloadSavesTheSame("Saves/SamGone", first);
    DestroyAllEntities();
    DestroySpecialEffectsGlobals();
}

// Pip the monkey walks along the east beach onto the grenade mine and waits
// on its square: the mine goes off under him, and its blast's first square
// (the mine's own) finds him standing in it.
// The grenade mine linked to the pit as the player links them: used up by
// Pip's step, it sets the pit off before its link goes with it. The pad is
// taken away, so that only the mine can set the pit off.
TEST_F(SampleIslandTest, TheGrenadeMineLinkedToThePitSetsItOffAsItGoes) {
    ASSERT_EQ(Load("Island"), 0);
    auto* pit = dynamic_cast<TEntTrap*>(FindEntity(531));
    auto* mine = dynamic_cast<TEntSensor*>(FindEntity(74001));
    TEntity* pad = FindEntity(530);
    ASSERT_TRUE(pit && mine && pad);
    pad->Destroy();
    ASSERT_TRUE(pit->GetTrapNetworkNode()->GetIncomingLinks().empty());
    ASSERT_TRUE(MayLinkDevices(mine, pit));
    LinkDevices(mine, pit);
    ASSERT_EQ(pit->GetTrapNetworkNode()->GetIncomingLinks().size(), 1u);
    mine->AddRef();
    std::vector<int32_t> phases{pit->GetTrapPhase()};
    PlayFramesWithOrders(900, [&] {
        if (pit->GetTrapPhase() != phases.back()) phases.push_back(pit->GetTrapPhase());
        return mine->IsDestroyed();
    });
    ASSERT_TRUE(mine->IsDestroyed());
    PlayFramesWithOrders(30, [&] {
        if (pit->GetTrapPhase() != phases.back()) phases.push_back(pit->GetTrapPhase());
        return false;
    });
    ASSERT_GE(phases.size(), 2u);
    EXPECT_EQ(phases.front(), 0);
    EXPECT_EQ(phases[1], 1) << "the pit winds up";
    EXPECT_TRUE(pit->GetTrapNetworkNode()->GetIncomingLinks().empty()) << "the mine's link went with it";
    mine->Release();
    DestroyAllEntities();
}

// The grenade mine linked to the pit and that pit to the other pit as the
// player links them: the mine, used up by Pip's step, passes its trigger down the whole
// chain, and both pits go off.
TEST_F(SampleIslandTest, TheGrenadeMineSetsOffThePitThatThePitItIsLinkedToSetsOff) {
    ASSERT_EQ(Load("Island"), 0);
    auto* pit = dynamic_cast<TEntTrap*>(FindEntity(531));
    auto* farPit = dynamic_cast<TEntTrap*>(FindEntity(1601));
    auto* mine = dynamic_cast<TEntSensor*>(FindEntity(74001));
    TEntity* pad = FindEntity(530);
    ASSERT_TRUE(pit && farPit && mine && pad);
    pad->Destroy();
    // The far pit is the player's own; the mine and the first pit, which
    // the level gives nobody, are taken to be too, so that they link.
    ASSERT_NE(farPit->GetPlayer(), nullptr);
    mine->SetPlayer(farPit->GetPlayer());
    pit->SetPlayer(farPit->GetPlayer());
    for (auto [from, to] : {std::pair<TEntObject*, TEntObject*>{mine, pit}, {pit, farPit}}) {
        ASSERT_TRUE(MayLinkDevices(from, to));
        LinkDevices(from, to);
    }
    ASSERT_EQ(pit->GetTrapNetworkNode()->GetIncomingLinks().size(), 1u);
    ASSERT_EQ(farPit->GetTrapNetworkNode()->GetIncomingLinks().size(), 1u);
    ASSERT_EQ(farPit->GetTrapNetworkNode()->GetIncomingLinks().front(), pit->GetTrapNetworkNode());
    mine->AddRef();
    std::set<int32_t> pitPhases, farPhases;
    PlayFramesWithOrders(900, [&] { return mine->IsDestroyed(); });
    ASSERT_TRUE(mine->IsDestroyed());
    PlayFramesWithOrders(90, {}, 30.0f, [&] {
        pitPhases.insert(pit->GetTrapPhase());
        farPhases.insert(farPit->GetTrapPhase());
    });
    EXPECT_GT(*pitPhases.rbegin(), TrapPhaseIdle) << "the mine's own pit";
    EXPECT_GT(*farPhases.rbegin(), TrapPhaseIdle) << "the pit behind it";
    mine->Release();
    DestroyAllEntities();
}

TEST_F(SampleIslandTest, PipWalksOntoTheGrenadeMineAndWaitsInItsSquare) {
    ASSERT_EQ(Load("Island"), 0);
    auto* pip = dynamic_cast<TEntCharacter*>(FindEntity(1903));
    TEntity* mine = FindEntity(74001);
    ASSERT_TRUE(pip && mine);
    TGridTile* square = WorldToTile(mine->GetPosition());
    ASSERT_NE(square, nullptr);
    mine->AddRef();
    struct TLogCopy : TFormatDebugCopy {
        void OutputFDString(const char* text) override { mText += text; }
        std::string mText;
    } log;
    GetFormatDebugCopies().AddCopy(&log);
    PlayFramesWithOrders(900, [&] { return mine->IsDestroyed(); });
    GetFormatDebugCopies().RemoveCopy(&log);
    EXPECT_TRUE(mine->IsDestroyed());
    EXPECT_NE(log.mText.find("Sensor 74001: triggered by 1903\n"), std::string::npos) << log.mText;
    int inSquare = 0;
    PlayFramesWithOrders(30, {}, 30.0f, [&] { inSquare += WorldToTile(pip->GetPosition()) == square; });
    EXPECT_EQ(inSquare, 30) << "he stays in the blast's first square";
    mine->Release();
    DestroyAllEntities();
}

namespace {

// The stacked crates by the south beach wait for three crates: the workers
// buy each at the depot and carry it over; the third completes the stack,
// which then makes its roof (a cut-away). The save re-saves byte for byte.
TEST_F(SampleIslandTest, TheWorkerBuysTheThreeCratesOfTheCrateStackAndBuildsIt) {
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    KeepTheDepotSurplus();
    PauseTheRoomSite();
    UntagTheAgents();
    auto* stack = dynamic_cast<TEntLargeScenery*>(FindEntity(kCrateStackID));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetStatus(), 8);
    ASSERT_NE(stack->GetBuildOrder(), nullptr) << "placed, it asks for its build order";
    EXPECT_EQ(stack->GetUsedTiles().size(), 2u);
    auto* worker = dynamic_cast<TEntMinion*>(FindEntity(600));
    auto* valet = dynamic_cast<TEntMinion*>(FindEntity(kValetID));
    ASSERT_TRUE(worker && valet);
    // Each crate a minion carries is one the depot sold for the stack.
    std::set<uint32_t> crates;
    PlayFramesWithOrders(6000, [&] {
        for (TEntMinion* minion : {worker, valet}) {
            TEntItem* crate = minion->FindInventoryItem(ItemLargeSceneryCrate);
            if (crate && crate->GetEarmarkedForEntityID() == kCrateStackID) crates.insert(crate->GetEntityID());
        }
        return stack->GetStatus() == 0;
    });
    EXPECT_EQ(stack->GetStatus(), 0);
    EXPECT_EQ(stack->GetNumCratesDelivered(), 3);
    EXPECT_EQ(crates.size(), 3u) << "three crates bought and carried over";
    EXPECT_EQ(stack->GetBuildOrder(), nullptr);
    EXPECT_TRUE(stack->IsCounted());
    EXPECT_NE(stack->GetAssociatedCutaway(), nullptr) << "the finished stack makes its roof";

    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/Crates"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Crates.lay");
    EXPECT_NE(first.find("NumCratesDelivered=3\n"), std::string::npos) << first;
    ExpectReloadSavesTheSame("Saves/Crates", first);
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// A crate of the stack put down on the way (its carrier interrupted) is
// still wanted: it is never refunded, and a minion carries it on to the
// stack, which counts it.
TEST_F(SampleIslandTest, ACrateOfTheStackPutDownOnTheWayIsCarriedOnAndNeverRefunded) {
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    KeepTheDepotSurplus();
    PauseTheRoomSite();
    UntagTheAgents();
    auto* stack = dynamic_cast<TEntLargeScenery*>(FindEntity(kCrateStackID));
    ASSERT_NE(stack, nullptr);
    std::vector<TEntMinion*> minions;
    for (uint32_t id : {600u, kValetID})
        if (auto* minion = dynamic_cast<TEntMinion*>(FindEntity(id))) minions.push_back(minion);
    TEntItem* crate = nullptr;
    PlayFramesWithOrders(4000, [&] {
        for (TEntMinion* minion : minions) {
            TEntItem* carried = minion->FindInventoryItem(ItemLargeSceneryCrate);
            if (carried && carried->GetEarmarkedForEntityID() == kCrateStackID) {
                crate = carried;
                minion->DropInventoryItem(crate);
                return true;
            }
        }
        return false;
    });
    ASSERT_NE(crate, nullptr) << "a crate was bought and carried";
    ASSERT_EQ(crate->GetCarrier(), nullptr);
    crate->AddRef();
    bool refunded = false;
    PlayFramesWithOrders(4000, [&] {
        refunded = refunded || crate->HasRefundOrder();
        return crate->IsDestroyed();
    });
    EXPECT_FALSE(refunded);
    EXPECT_TRUE(crate->IsDestroyed()) << "delivered";
    EXPECT_GE(stack->GetNumCratesDelivered(), 1);
    crate->Release();
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// A purchase paid for one crate of the stack's three is still open when the
// game is saved: the reload reads the one record, and saves the same.
TEST_F(SampleIslandTest, ACratePurchaseHalfPaidReloadsAsOneRecord) {
    ASSERT_EQ(Load("Island"), 0);
    ASSERT_NE(FindEntity(kCrateStackID), nullptr);
    TEntDepot::GetPurchases().push_back({14630, int32_t(kCrateStackID), 100, 300, 100});
    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/HalfPaid"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "HalfPaid.lay");
    EXPECT_NE(first.find("NumOngoingPurchases=1\nEntityDescriptionToBuy=14630\nEarmarkedForEntityID=950\n"),
              std::string::npos);
    ExpectReloadSavesTheSame("Saves/HalfPaid", first);
    ASSERT_EQ(TEntDepot::GetPurchases().size(), 1u);
    EXPECT_EQ(TEntDepot::GetPurchases().front().mMoneyAtDepot, 100);
    DestroyAllEntities();
}

// The level's story rule: once a minion has locked the knocked-out agent in
// the cell, the rule tags it for the torture rack the level names for it.
// The cell's door, opened for the knocked-out agent a minion brings, is
// saved open: the loaded cell knows how far it was opened, which its
// closing behind the prisoner plays back.
TEST_F(SampleIslandTest, ACellSavedWithItsDoorOpenKnowsItOpenAfterTheLoad) {
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    PauseTheRoomSite();
    KeepTheDepotSurplus();
    UntagTheAgents();
    TakeAwayTheSpareCrate();
    auto* cell = dynamic_cast<TEntHoldingCell*>(FindEntity(910));
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->GetDoorState(), -1);
    PlayFramesWithOrders(3000, [&] { return cell->GetDoorState() >= 0 || cell->GetPrisoner(); });
    ASSERT_EQ(cell->GetDoorState(), 5) << "opened for the prisoner";
    ASSERT_EQ(cell->GetPrisoner(), nullptr);
    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/CellOpen"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "CellOpen.lay");
    // The door's state, then the countdown to the next clearing of the floor.
    EXPECT_NE(first.find("DoorState=5\nClearTimer="), std::string::npos);
    ExpectReloadSavesTheSame("Saves/CellOpen", first);
    cell = dynamic_cast<TEntHoldingCell*>(FindEntity(910));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetDoorState(), 5);
    auto* agent = dynamic_cast<TEntCharacter*>(FindEntity(912));
    PlayFramesWithOrders(3000, [&] { return cell->GetPrisoner() == agent; });
    EXPECT_EQ(cell->GetPrisoner(), agent) << "locked in after the load";
    LetGoOfQueuedEvents();
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// Money paid for the crate stack while no depot stands (the depot gone
// after the first crate) is kept by the save; a level read next starts with
// no purchase of the old game, even one whose depot writes no list.
TEST_F(SampleIslandTest, APurchasePaidWithNoDepotStandingSurvivesTheSaveAndTheNextLevelHasNone) {
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    KeepTheDepotSurplus();
    PauseTheRoomSite();
    UntagTheAgents();
    PlayFramesWithOrders(6000, [] { return TEntDepot::FindPurchase(kCrateStackID) != nullptr; });
    const TDepotPurchase* paid = TEntDepot::FindPurchase(kCrateStackID);
    ASSERT_NE(paid, nullptr);
    const int32_t money = paid->mMoneyAtDepot;
    ASSERT_GT(money, 0);
    FindEntity(kDepotID)->Destroy();
    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/NoDepot"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "NoDepot.lay");
    EXPECT_NE(first.find("DepotPurchases\nNumOngoingPurchases=1\nEntityDescriptionToBuy=14630\n"), std::string::npos);
    ExpectReloadSavesTheSame("Saves/NoDepot", first);
    paid = TEntDepot::FindPurchase(kCrateStackID);
    ASSERT_NE(paid, nullptr) << "the paid money came back with the load";
    EXPECT_EQ(paid->mMoneyAtDepot, money);

    // The island again, its depot's record without a purchase list.
    std::string bare = ReadWholeFile(Layouts() / "Island.lay");
    const std::string list = "NumOngoingPurchases=0\n";
    ASSERT_NE(bare.find(list), std::string::npos);
    bare.erase(bare.find(list), list.size());
    std::ofstream(Layouts() / "Bare.lay", std::ios::binary) << bare;
    ASSERT_EQ(Load("Bare"), 0);
    EXPECT_TRUE(TEntDepot::GetPurchases().empty());
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// The camera high over solid cut-aways hid the indoor scenery: the level
// read next starts with it shown, so that its indoor minions show their
// order icons and no vehicle hides for the interior.
TEST_F(SampleIslandTest, ALevelReadAfterTheIndoorSceneryWasHiddenStartsWithItShown) {
    ASSERT_EQ(Load("Island"), 0);
    HideIndoorScenery();
    ASSERT_TRUE(AreCutawaysOff());
    ASSERT_EQ(Load("Island"), 0);
    EXPECT_FALSE(AreCutawaysOff());
}

TEST_F(SampleIslandTest, TheStoryRuleSendsTheLockedInAgentToItsRack) {
    CreateMinionOrderManager();
    ReadTheScripts();
    ASSERT_EQ(Load("Island"), 0);
    PauseTheRoomSite();
    KeepTheDepotSurplus();
    UntagTheAgents();
    TakeAwayTheSpareCrate();
    auto* agent = dynamic_cast<TEntAgent*>(FindEntity(912));
    auto* cell = dynamic_cast<TEntHoldingCell*>(FindEntity(910));
    ASSERT_TRUE(agent && cell);
    ASSERT_NE(StoryRule(), nullptr);
    PlayStory(60);
    EXPECT_EQ(agent->GetCharacterTag(), kTagCapture) << "not while it lies outside";
    PlayFramesWithOrders(3000, [&] { return cell->GetPrisoner() == agent; });
    ASSERT_EQ(cell->GetPrisoner(), agent);
    PlayStory(30, [&] { return agent->GetCharacterTag() == kTagSendTo; });
    EXPECT_EQ(agent->GetCharacterTag(), kTagSendTo);
    EXPECT_EQ(agent->GetTortureObject(), FindEntity(911)) << "the rack stays named";
    LetGoOfQueuedEvents();
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

TEST_F(SampleIslandTest, AMinionLocksTheKnockedOutAgentInTheCellAndItsTortureDrawsACheeringCrowd) {
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    PauseTheRoomSite();
    KeepTheDepotSurplus();
    UntagTheAgents();
    TakeAwayTheSpareCrate();
    auto* agent = dynamic_cast<TEntAgent*>(FindEntity(912));
    auto* cell = dynamic_cast<TEntHoldingCell*>(FindEntity(910));
    auto* rack = dynamic_cast<TEntObject*>(FindEntity(911));
    ASSERT_TRUE(agent && cell && rack);
    EXPECT_EQ(agent->GetTortureObject(), rack);
    EXPECT_EQ(agent->GetCharacterTag(), kTagCapture);
    PlayFramesWithOrders(1);
    ASSERT_NE(rack->GetAreaEffect(), nullptr) << "the rack in service keeps its description's area effect";

    // A minion takes the knocked-out agent to the free cell and locks it in.
    PlayFramesWithOrders(3000, [&] { return cell->GetPrisoner() == agent; });
    ASSERT_EQ(cell->GetPrisoner(), agent);
    EXPECT_TRUE(agent->IsCaptured());

    // Awake in its cell, it is sent to the rack (the player's tag, which the
    // level's story rule gives in a run): a minion fetches it out and the
    // torture starts, and idle minions gather round to cheer.
    TTortureOrder* torture = nullptr;
    PlayFramesWithOrders(3000, [&] {
        if (agent->GetCharacterTag() == kTagCapture && agent->GetTortureObject() && agent->IsConscious() &&
            GetImprisoningHoldingCell(agent) && !agent->FindActionOfType(kActionRecoverCapacity))
            agent->SetTag(kTagSendTo);
        torture =
            dynamic_cast<TTortureOrder*>(GetMinionOrderManager()->FindOrder(int32_t(agent->GetIncapacitatedOrderID())));
        return torture && torture->GetPhase() == TTortureOrder::kTorturing;
    });
    ASSERT_NE(torture, nullptr);
    EXPECT_EQ(torture->GetPhase(), TTortureOrder::kTorturing);
    EXPECT_EQ(cell->GetPrisoner(), nullptr);
    ASSERT_NE(torture->GetCheerOrder(), nullptr);
    EXPECT_FLOAT_EQ(rack->GetRating(0), 100.0f);
    // One minion tortures. The guards near the rack are in reach of the
    // cheering, but at 60 it comes after their posts (120) and every other
    // job on the island, so here they stay at work.
    ASSERT_EQ(torture->GetAssignedCount(), 1);
    EXPECT_TRUE(torture->GetAssignedMinions().front()->IsInteracting());
    for (uint32_t id : {601u, 721u}) {
        auto* guard = dynamic_cast<TEntMinion*>(FindEntity(id));
        if (guard != torture->GetAssignedMinions().front()) {
            EXPECT_EQ(torture->GetCheerOrder()->GetSuitability(guard), 0.0f);
        }
    }

    // Saved between two passes of the onlookers' effect on the victim.
    PlayFramesWithOrders(300, [&] { return torture->GetAreaEffect()->GetTimeUntilNextProcess() > 0.5f; });
    ASSERT_EQ(Save("Saves/Tortured"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Tortured.lay");
    EXPECT_NE(first.find("MinionOrderType=18\n"), std::string::npos);
    EXPECT_NE(first.find("MinionOrderType=34\n"), std::string::npos);
    EXPECT_NE(first.find("AreaEffect\nTimeUntilNextProcess="), std::string::npos);
    EXPECT_NE(first.find("AreaEffectTimer="), std::string::npos);
    // Played on from the save and from its load, the effect's passes come in
    // the same frames: the effect made again at the load kept its time (it
    // acted at once, half a second or more early).
    auto passFrames = [&] {
        auto* order =
            dynamic_cast<TTortureOrder*>(GetMinionOrderManager()->FindOrder(int32_t(agent->GetIncapacitatedOrderID())));
        std::vector<int> passes;
        float last = order->GetAreaEffect()->GetTimeUntilNextProcess();
        for (int frame = 0; frame < 45 && order->GetAreaEffect(); ++frame) {
            PlayFramesWithOrders(1);
            const float now = order->GetAreaEffect() ? order->GetAreaEffect()->GetTimeUntilNextProcess() : last;
            if (now > last) passes.push_back(frame);
            last = now;
        }
        return passes;
    };
    const std::vector<int> played = passFrames();
    ASSERT_FALSE(played.empty());
    ExpectReloadSavesTheSame("Saves/Tortured", first);

    // Reloaded mid-torture, the order finds its cheer order and its area
    // effect is made again.
    agent = dynamic_cast<TEntAgent*>(FindEntity(912));
    ASSERT_NE(agent, nullptr);
    torture =
        dynamic_cast<TTortureOrder*>(GetMinionOrderManager()->FindOrder(int32_t(agent->GetIncapacitatedOrderID())));
    ASSERT_NE(torture, nullptr);
    EXPECT_EQ(torture->GetPhase(), TTortureOrder::kTorturing);
    EXPECT_NE(dynamic_cast<TCheerOrder*>(torture->GetCheerOrder()), nullptr);
    ASSERT_NE(torture->GetAreaEffect(), nullptr);
    EXPECT_EQ(passFrames(), played);

    // Played on, the rack's interaction runs out after the load as it would
    // have without it: the torture fails (no scale ran out), the rack's
    // ratings are back and the agent is to be collected into a cell again.
    rack = dynamic_cast<TEntObject*>(FindEntity(911));
    PlayFramesWithOrders(300, [&] { return !agent->GetTortureObject(); });
    EXPECT_EQ(agent->GetTortureObject(), nullptr) << "the torture ended";
    EXPECT_EQ(agent->GetCharacterTag(), kTagCapture);
    EXPECT_FLOAT_EQ(rack->GetRating(0), 5.0f);
    bool failed = false;
    for (const TGameEvent& event : GetATNManager()->GetPendingEvents())
        failed = failed || event.GetEvent().mID == TResource::StrToID("EVENT_TORTURE_FAILED");
    EXPECT_TRUE(failed);
    LetGoOfQueuedEvents();
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

} // namespace

namespace {

// The south beach's structures as the island loads them: the rocket cave is
// the level's current cave, the hotel lift has its entry tile, and the sand
// cliff's textured meshes take their fixed sort values.
// The island gets the five agencies of the sample descriptions, each with
// checks it can make, response times, a swag bag and one agent and mission
// entry naming descriptions the sample has.
TEST_F(SampleIslandTest, TheFiveAgenciesReadTheirSampleDescriptions) {
    ASSERT_EQ(Load("Island"), 0);
    for (int32_t region = 0; region < TEntLawAgency::kAgencyCount; ++region) {
        TEntLawAgency* agency = FindLawAgency(region);
        ASSERT_NE(agency, nullptr) << region;
        EXPECT_EQ(agency->GetPlayer()->GetPlayerID(), region < 2 ? 1002 : 1001) << region;
        const TEntLawAgencyDescription* description = agency->GetAgencyDescription();
        ASSERT_NE(description, nullptr) << region;
        EXPECT_EQ(description->GetDescriptionID(), 1550u + uint32_t(region));
        EXPECT_GT(description->mHyperCheckInterval, 0.0f) << region;
        EXPECT_GT(description->mBaseResponseTime, 0.0f) << region;
        EXPECT_GT(description->mHeatToTimeRatio, 0.0f) << region;
        const TEntityDescription* swagBag = FindEntityDescription(description->mSwagBagID);
        EXPECT_TRUE(swagBag && swagBag->IsOfType(ET_SwagBag)) << region;
        ASSERT_EQ(description->mAgentEntries.size(), 1u) << region;
        const TEntityDescription* agent = FindEntityDescription(description->mAgentEntries[0].mAgentID);
        EXPECT_TRUE(agent && agent->IsOfType(ET_Agent)) << region;
        EXPECT_NE(description->mAgentEntries[0].mPurposes, 0u) << region;
        EXPECT_EQ(description->mMissionEntries.size(), 1u) << region;
    }
}

TEST_F(SampleIslandTest, TheRocketCaveHotelAndSandCliffLoadReady) {
    UseBankFilesForModels();
    ASSERT_EQ(Load("Island"), 0);
    auto* cave = dynamic_cast<TEntRocketCave*>(FindEntity(951));
    ASSERT_NE(cave, nullptr);
    EXPECT_EQ(GetCurrentRocketCave(), cave);
    EXPECT_EQ(cave->GetStatus(), 0);
    EXPECT_TRUE(cave->HasRoomForSlave());
    auto* hotel = dynamic_cast<TEntTouristAttraction*>(FindEntity(952));
    ASSERT_NE(hotel, nullptr);
    EXPECT_NE(hotel->GetEntryTile(), nullptr);
    auto* cliff = dynamic_cast<TEntBeach*>(FindEntity(953));
    ASSERT_TRUE(cliff && cliff->GetClump());
    ASSERT_EQ(cliff->GetClump()->GetNumMeshHeaders(), 2);
    EXPECT_FLOAT_EQ(cliff->GetClump()->GetMeshHeader(0)->GetSortDepth(), 100.0f) << "Desert_CliffSand_A_02.tga";
    EXPECT_FLOAT_EQ(cliff->GetClump()->GetMeshHeader(1)->GetSortDepth(), 10.0f) << "the beach surf";
    TElementClump::SetModelSource(nullptr);
}

// The game's audio open on a recording sound for the scope; the model
// source goes with it.
struct TOpenedGameAudio {
    TOpenedGameAudio() {
        SetGameAudioSound(&mSound);
        GetGameAudio().Open();
    }
    ~TOpenedGameAudio() {
        GetGameAudio().Close();
        SetGameAudioSound(nullptr);
        TElementClump::SetModelSource(nullptr);
    }
    TRecordingSound mSound;
};

// The beach's two sand cliffs are the ground blocks of their tiles: the
// load places the coast's surf over each, down where the ray through the
// tile centre meets the cliff, the north one under the start camera and the
// south one 26 units away (more than 25 apart, so both are kept).
TEST_F(SampleIslandTest, TheLoadPlacesTheSurfOverBothBeachCliffs) {
    UseBankFilesForModels();
    TOpenedGameAudio audio;
    TRecordingSound& sound = audio.mSound;
    ASSERT_EQ(Load("Island"), 0);
    const uint32_t surf = TResource::StrToID("Ambient-Island-Surf"), gulls = TResource::StrToID("Ambient-Island-Gulls");
    std::vector<TVector3> ocean;
    size_t gullEmitters = 0;
    for (const TAmbientSoundscape::TEmitter& emitter : GetGameAudio().GetSoundscape()->GetEmitters()) {
        if (emitter.mKind == TAmbientSoundscape::KindOcean) ocean.push_back(emitter.mPosition);
        if (emitter.mKind == TAmbientSoundscape::KindGull) ++gullEmitters;
    }
    ASSERT_EQ(ocean.size(), 2u);
    EXPECT_EQ(ocean[0].x, 14.0f);
    EXPECT_EQ(ocean[0].y, 2.0f);
    EXPECT_EQ(ocean[1].x, 24.0f);
    EXPECT_EQ(ocean[1].y, 28.0f);
    // The cliff's slope lies 0.15 under the tile centre; the surf sits at a
    // quarter of that.
    for (const TVector3& at : ocean) EXPECT_NEAR(at.z, -0.15f * 0.25f, 1e-4f);
    EXPECT_LE(gullEmitters, 2u);
    EXPECT_EQ(std::count(sound.mPlayed.begin(), sound.mPlayed.end(), surf), 2);
    EXPECT_EQ(size_t(std::count(sound.mPlayed.begin(), sound.mPlayed.end(), gulls)), gullEmitters);
}

// The island read twice in one run with the game's audio open: the second
// load (which reads the trees from their cache) places exactly the first's
// emitters, none of the first load's are left beside them. Clearing the
// level leaves no emitter and lets a level that switched saving off save
// again.
TEST_F(SampleIslandTest, ASecondLoadHasOnlyItsOwnEmittersAndClearingLeavesNone) {
    UseBankFilesForModels(); // the beach's cliffs and the trees stand on their models
    TOpenedGameAudio audio;
    // The gulls over the surf are placed at random; the rest is the level's.
    auto emitters = [] {
        std::vector<std::tuple<int, float, float, float>> found;
        for (const TAmbientSoundscape::TEmitter& emitter : GetGameAudio().GetSoundscape()->GetEmitters())
            if (emitter.mKind != TAmbientSoundscape::KindGull)
                found.emplace_back(int(emitter.mKind), emitter.mPosition.x, emitter.mPosition.y, emitter.mPosition.z);
        return found;
    };
    ASSERT_EQ(Load("Island"), 0);
    const auto first = emitters();
    ASSERT_FALSE(first.empty());
    GetGameSession()->SetGuiFeatures(0x1000, false); // as the level's scripts may
    ASSERT_EQ(Load("Island"), 0);
    EXPECT_EQ(emitters(), first);
    EXPECT_TRUE(GetGameSession()->IsSavingAllowed());
    GetGameSession()->SetGuiFeatures(0x1000, false);
    GetWorldGrid().Clear();
    EXPECT_TRUE(GetGameAudio().GetSoundscape()->GetEmitters().empty());
    EXPECT_TRUE(GetGameSession()->IsSavingAllowed());
}

TEST_F(SampleIslandTest, TheWelcomeRuleCountsInteractionsAndItsSaveSavesAgainTheSame) {
    // The rules' timers are saved against the game clock: it stays still
    // from the save to the re-save.
    Win32FreezePerformanceCounter();
    GetATNManager()->LoadATNData();
    ASSERT_NE(GetATNManager()->FindNetwork(TResource::StrToID("IslandWelcome")), nullptr);
    ASSERT_EQ(Load("Island"), 0);
    ASSERT_EQ(GetWorldGrid().GetGameRuleAgents().size(), 4u)
        << "the welcome, the story, the opposition and the plotting";
    TATNAgent* rule = GetWorldGrid().GetGameRuleAgents()[0];
    GetATNManager()->Process();
    EXPECT_EQ(rule->GetFilingState(), ATNEventWaiter);

    GetATNManager()->ClearEvents();
    PostGameEvent(TGameEvent(TEventID("EVENT_INTERACTION_BEGINS")));
    GetATNManager()->Process();
    const TLibVector<TGameEvent>& posted = GetATNManager()->GetPendingEvents();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].GetEvent().mID, TResource::StrToID("EVENT_ISLAND_WELCOME"));

    ASSERT_EQ(Save("Saves/Welcome"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Welcome.lay");
    EXPECT_NE(first.find("MyNumber=1\n"), std::string::npos);
    EXPECT_NE(first.find("Objectives\nm_objectives=1\nm_id=" +
                         std::to_string(TResource::StrToID("OBJ_SAMPLE_WELCOME")) + "\nm_parentID=0\nm_status=1\n"),
              std::string::npos)
        << "the rule offered its objective";
    EXPECT_NE(first.find("GameRule\nIsAgentActive=true\n"), std::string::npos);
    EXPECT_EQ(first.find("AddGameRule"), std::string::npos);
    ExpectReloadSavesTheSame("Saves/Welcome", first);
    EXPECT_STREQ(GetWorldGrid().GetGameRuleAgents()[0]->GetNetworkName().GetData(), "IslandWelcome");
    GetWorldGrid().Reset(); // the rules go with the level
    GetATNManager()->Shutdown();
}

} // namespace

namespace {

TEST_F(SampleIslandTest, TheDesertCopyDrawsItsGroundWithTheDesertFloor) {
    fs::copy(fs::path(std::getenv("DRAVEX_SOURCE_DIR")) / "data" / "dynamicresources" / "Layouts" / "DesertIsland.lay",
             Layouts() / "DesertIsland.lay");
    // The jungle island first, as before an island transfer: its records
    // must not outlive it.
    ASSERT_EQ(Load("Island"), 0);
    ASSERT_NE(FindEntityDescription(21500)->GetModelInfo(), nullptr);
    EXPECT_EQ(FindEntityDescription(21500)->GetModelInfo()->m_iSkin, kSkinJungle);
    GetWorldGrid().Reset();
    struct TLogCopy : TFormatDebugCopy {
        void OutputFDString(const char* text) override { mText += text; }
        std::string mText;
    } log;
    GetFormatDebugCopies().AddCopy(&log);
    const int loaded = Load("DesertIsland");
    const TModelRecord* ground = FindEntityDescription(21500)->GetModelInfo();
    GetFormatDebugCopies().RemoveCopy(&log);
    ASSERT_EQ(loaded, 0);
    EXPECT_EQ(GetLayoutSkin(), kSkinDesert);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->m_iSkin, kSkinDesert);
    EXPECT_EQ(ground->m_Models, std::vector<std::string>{"Models/desertfloor.gr2"});
    // The log says which textures the desert's records draw with.
    EXPECT_NE(log.mText.find("Desert skin: description 21500 draws "), std::string::npos) << log.mText;
}

TEST_F(SampleIslandTest, TheBeamSensorReachesTheRockAndPutsItsReceiverThere) {
    ASSERT_EQ(Load("Island"), 0);
    TEntSensor* beam = nullptr;
    TEntSensor::GetSensorTable().ForEach([&](TEntSensor* sensor) {
        if (sensor->GetSensorDescription()->mSensorType == SensorLine) beam = sensor;
    });
    ASSERT_NE(beam, nullptr);
    auto* shape = static_cast<TLineSensorShape*>(beam->GetShape());
    ASSERT_NE(shape->GetEndTile(), nullptr);
    EXPECT_EQ(shape->GetEndTile()->mDescription->GetDescriptionID(), 20000u) << "the rock outcrop";
    EXPECT_NE(shape->GetReceiver(), nullptr);
}

// The console's request sends the island's minion abroad: he walks out by
// the spawn point, a world helicopter drops him in the region, the region
// heats up, and the save holds the manager and the regions and saves again
// to the same bytes.
TEST_F(SampleIslandTest, AConsoleRequestSendsTheMinionToARegionWhichHeatsUpAndTheSaveSavesAgain) {
    TEntWorldDominationManager* manager = StillIslandAskingForAGrunt();
    ASSERT_NE(manager, nullptr);
    TEntWorldRegion* region = manager->GetRegion(50000);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(manager->GetCommittedCount(106), 1);

    bool ordered = false;
    uint32_t leftBy = 0;
    PlayFramesWithOrders(30 * 240, [&] {
        ordered = ordered || manager->GetMissionOrder();
        if (uint32_t waiting = enttest::SavedIDOf(manager, "WaitingForSpawn")) leftBy = waiting;
        return region->GetPresentCount(106) == 1;
    });
    EXPECT_TRUE(ordered);
    EXPECT_EQ(leftBy, 800u) << "the boat landing the depot is linked to";
    ASSERT_EQ(region->GetPresentCount(106), 1) << "dropped in the region";
    EXPECT_EQ(manager->GetAwayCount(106), 1);
    EXPECT_EQ(manager->GetCommittedCount(106), 0);
    PlayFramesWithOrders(30 * 120, [&] { return region->GetHeat() > 0; });
    EXPECT_GT(region->GetHeat(), 0);

    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/Abroad"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Abroad.lay");
    EXPECT_NE(first.find("EntityDescriptionID=50021\n"), std::string::npos);
    EXPECT_NE(first.find("EntityDescriptionID=50000\n"), std::string::npos);
    ExpectReloadSavesTheSame("Saves/Abroad", first);
    TEntWorldDominationManager* loaded = FindWorldDominationManager();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetAwayCount(106), 1);
    EXPECT_EQ(loaded->GetCommittedCount(106), 0);
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// The world map's manager cancels the mission order it holds. A save whose
// manager names no mission order (its line dropped) leaves the order read
// from the save held by nobody: it goes at the load, and the request waits
// for an order the manager makes afresh.
TEST_F(SampleIslandTest, AMissionOrderTheWorldMapDoesNotNameGoesAtTheLoad) {
    TEntWorldDominationManager* manager = StillIslandAskingForAGrunt();
    ASSERT_NE(manager, nullptr);
    PlayFramesWithOrders(30 * 10, [&] { return manager->GetMissionOrder() != nullptr; });
    ASSERT_NE(manager->GetMissionOrder(), nullptr);
    const int32_t orderID = manager->GetMissionOrder()->GetOrderID();
    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/Mission"), 0);
    std::string text = ReadWholeFile(Layouts() / "Saves" / "Mission.lay");
    const std::string line = "MissionOrder=" + std::to_string(orderID) + "\n";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos);
    text.erase(at, line.size());
    std::ofstream(Layouts() / "Saves" / "Edited.lay", std::ios::binary) << text;
    ASSERT_EQ(Load("Saves/Edited"), 0);
    manager = FindWorldDominationManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetMinionOrderManager()->FindOrder(orderID), nullptr) << "the order no one holds went";
    PlayFramesWithOrders(30 * 5);
    EXPECT_EQ(manager->GetCommittedCount(106), 1) << "the request still waits";
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// The depot the mission gathers at goes (burnt or sold) while the
// requested minion walks to its point, or once he waits there out of the
// game: the island has no other open spawn point, so the order lets him go
// back to the base, his request stays unfilled and no helicopter leaves.
TEST_F(SampleIslandTest, AMissionWhoseDepotGoesLetsItsMinionGoBackToTheBase) {
    for (bool waiting : {false, true}) {
        SCOPED_TRACE(waiting ? "waiting at the point" : "walking to the point");
        TEntWorldDominationManager* manager = StillIslandAskingForAGrunt();
        ASSERT_NE(manager, nullptr);
        TEntMinion* sent = nullptr;
        PlayFramesWithOrders(30 * 120, [&] {
            TMissionOrder* order = manager->GetMissionOrder();
            if (!order || order->GetAssignedMinions().empty()) return false;
            sent = order->GetAssignedMinions().front();
            return sent->IsInGame() != waiting;
        });
        ASSERT_NE(sent, nullptr);
        ASSERT_EQ(sent->IsInGame(), !waiting);
        auto* spawn = dynamic_cast<TEntSpawn*>(FindEntity(800));
        ASSERT_NE(spawn, nullptr);
        ASSERT_NE(spawn->GetLinkedDepotEntity(), nullptr);
        spawn->GetLinkedDepotEntity()->Destroy();

        PlayFramesWithOrders(30 * 10);
        EXPECT_TRUE(sent->IsInGame()) << "back in the base";
        EXPECT_EQ(dynamic_cast<TMissionOrder*>(sent->GetOrder()), nullptr) << "no longer on the mission";
        EXPECT_EQ(enttest::SavedIDOf(manager, "WaitingForSpawn"), 0u);
        ASSERT_EQ(manager->GetRequests().size(), 1u);
        EXPECT_EQ(manager->GetRequests().front().mFilledBy, nullptr) << "still wanted";
        EXPECT_EQ(manager->GetCommittedCount(106), 1);
        EXPECT_EQ(manager->GetAwayCount(106), 0);
        DestroyAllEntities();
        DestroyMinionOrderManager();
    }
}

} // namespace

namespace {

// The opposition rule: half a minute in, the first agency's heat rises, its
// group of seven comes through a spawn point, the sample act is locked and
// unlocked, the sample patrol joins the world map and a region plots; a
// save taken while the group is out saves again the same, and a minute
// later the group is sent home.
TEST_F(SampleIslandTest, TheOppositionRuleHeatsTheFirstAgencyAndSendsItsGroupInAndHome) {
    CreateMinionOrderManager();
    ReadTheScripts();
    ASSERT_EQ(Load("Island"), 0);
    // The island's own work and fights stay out of the way of the save.
    PauseTheRoomSite();
    KeepTheDepotSurplus();
    UntagTheAgents();
    TakeAwayTheSpareCrate();
    RemoveTheKnockedOutAgent();
    auto rule = [] {
        for (TATNAgent* agent : GetWorldGrid().GetGameRuleAgents())
            if (std::strcmp(agent->GetNetworkName().GetData(), "IslandOpposition") == 0) return agent;
        return static_cast<TATNAgent*>(nullptr);
    };
    // Slot 2 of the rule holds the group it made, slot 3 the patrol.
    auto slotEntity = [&](int slot) -> TEntity* {
        auto* group =
            dynamic_cast<TCEntityGroupATNResource*>(rule()->GetCursor()->GetNetworkCursor(0)->GetSlot(slot)->GetData());
        return group && group->GetSize() > 0 ? group->GetMember(0) : nullptr;
    };
    ASSERT_NE(rule(), nullptr);
    auto* act = dynamic_cast<TEntActOfInfamy*>(FindEntity(71000));
    ASSERT_NE(act, nullptr);
    struct TLogCopy : TFormatDebugCopy {
        void OutputFDString(const char* text) override { mText += text; }
        std::string mText;
    } log;
    GetFormatDebugCopies().AddCopy(&log);
    PlayStory(1200, [&] { return slotEntity(2) != nullptr; });
    TEntLawAgency* agency = FindLawAgency(0);
    ASSERT_NE(agency, nullptr);
    EXPECT_EQ(agency->GetHeat(), 40) << "the heat the player sees";
    PlayStory(2);
    GetFormatDebugCopies().RemoveCopy(&log);
    EXPECT_NE(log.mText.find("Game rule IslandOpposition: HeatChanged\n"), std::string::npos)
        << "the agency posted its heat change\n"
        << log.mText;
    EXPECT_EQ(log.mText.find(" failed: "), std::string::npos) << "no element threw\n" << log.mText;
    auto* group = dynamic_cast<TEntAgentGroup*>(slotEntity(2));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetMembers().size(), 7u) << "Count 12 makes the largest group";
    EXPECT_EQ(group->GetAgency(), agency);
    EXPECT_FALSE(act->IsLocked());
    EXPECT_EQ(act->GetState(), TEntActOfInfamy::WaitingForThresholds);
    auto* patrol = dynamic_cast<TEntWorldAttrition*>(slotEntity(3));
    ASSERT_NE(patrol, nullptr);
    EXPECT_NE(patrol->GetRegion(), nullptr);
    // The region holds no minions, so it answers Empty; its record keeps the activity.
    EXPECT_NE(enttest::SavedRecord(GetWorldDominationManager()->GetRegion(50001)).find("\nActivity=0\n"),
              std::string::npos);

    PlayStory(30);
    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/Opposition"), 0);
    ExpectReloadSavesTheSame("Saves/Opposition", ReadWholeFile(Layouts() / "Saves" / "Opposition.lay"));
    ASSERT_NE(rule(), nullptr);
    PlayStory(2400, [&] {
        auto* out = dynamic_cast<TEntAgentGroup*>(slotEntity(2));
        return out && out->ShouldLeave();
    });
    group = dynamic_cast<TEntAgentGroup*>(slotEntity(2));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->ShouldLeave());
    EXPECT_EQ(group->GetPreferedRoomType(), 21) << "sent home";
    LetGoOfQueuedEvents();
    GetWorldGrid().Reset();
    DestroyAllEntities();
    DestroyMinionOrderManager();
    GetATNManager()->Shutdown();
}

} // namespace

namespace {

// The second island: the level the game configuration names as the one an
// island transfer goes to.
class SecondIslandTest : public SampleIslandTest {
protected:
    void SetUp() override {
        SampleIslandTest::SetUp();
        mLevelRequest.Keep();
    }
    // A transfer the test left pending would take the next test's level.
    void TearDown() override {
        ResetIslandTransfer();
        mLevelRequest.PutBack();
        SampleIslandTest::TearDown();
    }
    void CopySecondIsland() {
        fs::copy(fs::path(std::getenv("DRAVEX_SOURCE_DIR")) / "data" / "dynamicresources" / "Layouts" /
                     "Island_Two_Objectives.lay",
                 Layouts() / "Island_Two_Objectives.lay");
    }

    leveltest::TKeptLevelRequest mLevelRequest;
};

// Its two guards have fallen out; their fight is soon over, and with it the
// cheering it called for: nobody is left cheering at the empty spot, no
// cheer order is saved, and the save loads and saves again the same.
TEST_F(SecondIslandTest, TheGuardsFightsCheeringEndsWithTheFight) {
    CopySecondIsland();
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island_Two_Objectives"), 0);
    auto* valet = dynamic_cast<TEntMinion*>(FindEntity(1712));
    auto* guard = dynamic_cast<TEntMinion*>(FindEntity(1710));
    ASSERT_TRUE(valet && guard);
    ASSERT_NE(guard->GetOrder(), nullptr);
    EXPECT_EQ(guard->GetOrder()->GetOrderType(), 26) << "the level's conversation order holds the fight";
    auto cheerOrders = [] {
        int count = 0;
        for (TMinionOrder* order : GetMinionOrderManager()->GetOrders()) count += order->GetOrderType() == 34;
        return count;
    };
    auto fighting = [&] { return guard->GetOrder() && guard->GetOrder()->GetOrderType() == 26; };
    PlayFramesWithOrders(30 * 60, [&] { return !fighting(); });
    ASSERT_FALSE(fighting()) << "the fight is over";
    PlayFramesWithOrders(30 * 10);
    EXPECT_EQ(cheerOrders(), 0);
    EXPECT_FALSE(valet->GetOrder() && valet->GetOrder()->GetOrderType() == 34);

    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/Fight"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Fight.lay");
    EXPECT_EQ(first.find("MinionOrderType=34\n"), std::string::npos) << "no cheer order is left to save";
    ExpectReloadSavesTheSame("Saves/Fight", first);
    PlayFramesWithOrders(30 * 10);
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// The console's transfer from the sample island: the level the transfer
// asks for is the second island, and loading it brings every one of the
// keeper's characters and the avatar ashore there.
TEST_F(SecondIslandTest, TheSampleIslandsCharactersArriveOnTheSecondIsland) {
    CopySecondIsland();
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    TPlayer* keeper = GetGameSession()->GetLocalPlayer();
    ASSERT_NE(keeper, nullptr);
    std::multiset<std::string> names;
    EntityHashTable.ForEach([&](TEntity* entity) {
        auto* character = dynamic_cast<TEntCharacter*>(entity);
        if (character && character->IsActive() && character->GetPlayer() == keeper)
            names.insert(character->GetName().GetData() ? character->GetName().GetData() : "");
    });
    ASSERT_FALSE(names.empty());
    // The capture takes the keeper's avatar along too.
    auto* avatar = dynamic_cast<TEntCharacter*>(FindEntity(keeper->GetDravexEntityID()));
    ASSERT_NE(avatar, nullptr);
    if (avatar->GetPlayer() != keeper) names.insert(avatar->GetName().GetData() ? avatar->GetName().GetData() : "");
    TIslandTransfer& transfer = GetIslandTransfer();
    const TCCmd* command = TCCmd::Get("TransferIsland");
    ASSERT_NE(command, nullptr);
    const_cast<TCCmd*>(command)->Execute("Island_Two_Objectives.lay");
    ASSERT_TRUE(transfer.IsPending());
    if (TGameConfig* config = GetGameConfig()) {
        EXPECT_EQ(config->StartLevel, TString("Island_Two_Objectives.lay"));
    }

    LetGoOfQueuedEvents();
    ASSERT_EQ(Load("Island_Two_Objectives"), 0);
    EXPECT_FALSE(transfer.IsPending());
    keeper = GetGameSession()->GetLocalPlayer();
    std::multiset<std::string> arrived;
    EntityHashTable.ForEach([&](TEntity* entity) {
        auto* character = dynamic_cast<TEntCharacter*>(entity);
        const uint32_t id = entity->GetEntityID();
        const bool islanders = id >= 1710 && id <= 1712;
        if (character && character->IsActive() && character->GetPlayer() == keeper && !islanders)
            arrived.insert(character->GetName().GetData() ? character->GetName().GetData() : "");
    });
    EXPECT_EQ(arrived, names);
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

} // namespace

namespace {

// Two guards on the north shore wait in a fight the level holds, and a
// valet beside them is kept out of work: they stay put while the story runs.
// The fight rule the sample run starts from the console lets the guards go
// at each other; once the fight has called for onlookers the valet is let
// go and, with no job waiting, cheers at it. A save in the middle reloads to
// the same bytes, and the level's end takes the valet out of the cheer order
// it cancels.
TEST_F(SampleIslandTest, TheFightRuleSetsTheShoreGuardsFightingAndTheValetCheers) {
    UseBankFilesForModels(); // the fighters' attacks are animations of the model
    RegisterCrateAnimCallbacks();
    RegisterAnimCallbacks();
    CreateMinionOrderManager();
    ReadTheScripts();
    ASSERT_EQ(Load("Island"), 0);
    // As late in the run, when the island's jobs are done or manned: no
    // money to carry, no free work slot and no agents to fight.
    EntityHashTable.ForEach([](TEntity* entity) {
        if (auto* object = dynamic_cast<TEntObject*>(entity))
            for (int32_t i = 0; i < object->GetSlotCount(); ++i)
                if (TInteractionSlot* slot = object->GetInteractionSlot(i)) slot->mBlocked = true;
    });
    PauseTheRoomSite();
    HoldTheCrateStack();
    KeepTheDepotSurplus();
    TakeAwayTheSpareCrate();
    UntagTheAgents();
    RemoveTheKnockedOutAgent();
    auto* rook = dynamic_cast<TEntMinion*>(FindEntity(1900));
    auto* dunn = dynamic_cast<TEntMinion*>(FindEntity(1901));
    auto* nash = dynamic_cast<TEntMinion*>(FindEntity(1902));
    ASSERT_TRUE(rook && dunn && nash);
    ASSERT_NE(rook->GetOrder(), nullptr);
    EXPECT_EQ(rook->GetOrder()->GetOrderType(), 26) << "the level's conversation order holds the fight";
    EXPECT_EQ(dunn->GetOrder(), rook->GetOrder());

    PlayStory(300);
    EXPECT_EQ(rook->GetOrder(), dunn->GetOrder()) << "still in the fight, waiting";
    EXPECT_NE(rook->GetCombatState(), kCombatAttacking);
    EXPECT_TRUE(rook->IsOrderLocked() && dunn->IsOrderLocked() && nash->IsOrderLocked());
    EXPECT_EQ(nash->GetOrder(), nullptr) << "the valet is kept out of work";

    GetWorldGrid().StartGameRule(TResource::StrToID("IslandFight"));
    auto cheering = [&] { return nash->GetOrder() && nash->GetOrder()->GetOrderType() == 34; };
    PlayStory(600, cheering);
    ASSERT_TRUE(cheering()) << "the valet cheers the fight";
    auto* cheer = dynamic_cast<TCheerOrder*>(nash->GetOrder());
    ASSERT_NE(cheer, nullptr);
    EXPECT_TRUE(nash->IsWithinRadius2D(cheer->GetCheerPoint(), 20.0f));
    EXPECT_NEAR(cheer->GetCheerPoint().y, 28.0f, 1.0f) << "at the fight on the shore";
    PlayStory(30);

    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/ShoreFight"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "ShoreFight.lay");
    // The valet's cheer record lists it, beside whoever else joined that cheer.
    bool cheerSaved = false;
    for (size_t at = first.find("MinionOrderType=34\n"); at != std::string::npos && !cheerSaved;
         at = first.find("MinionOrderType=34\n", at + 1)) {
        const size_t next = first.find("MinionOrderType=", at + 1);
        cheerSaved =
            first.substr(at, next == std::string::npos ? std::string::npos : next - at).find("AssignedMinion=1902\n") !=
            std::string::npos;
    }
    EXPECT_TRUE(cheerSaved) << "the cheer is saved";
    ExpectReloadSavesTheSame("Saves/ShoreFight", first);
    nash = dynamic_cast<TEntMinion*>(FindEntity(1902));
    ASSERT_NE(nash, nullptr);
    ASSERT_TRUE(cheering());
    GetMinionOrderManager()->CancelLevelOrders();
    EXPECT_EQ(nash->GetOrder(), nullptr) << "left through the cheer order's cancel";
    GetATNManager()->ClearEvents();
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// The marksman's rule, which the sample run starts from the console late in
// the run, brings a guard out at the boat landing with the rifle in his hands
// and an agent tagged for killing to the spawn point in his range: the
// guard's shots flash at the rifle's muzzle with a tracer towards the agent
// and throw out shells; the level saves and loads again to the same bytes.
TEST_F(SampleIslandTest, TheMarksmansRuleArmsAGuardWhoseShotsFlashAndThrowShells) {
    UseBankFilesForModels();
    RegisterCrateAnimCallbacks();
    RegisterAnimCallbacks();
    CreateMinionOrderManager();
    ReadTheScripts();
    ASSERT_EQ(Load("Island"), 0);
    // Only the marksman's agent is fought.
    UntagTheAgents();
    RemoveTheKnockedOutAgent();
    GetMuzzleFlashes().clear();
    GetEjectedShells().clear();
    GetWorldGrid().StartGameRule(TResource::StrToID("IslandMarksman"));
    PlayStory(3000, [] { return !GetMuzzleFlashes().empty() && !GetEjectedShells().empty(); });
    ASSERT_FALSE(GetMuzzleFlashes().empty()) << "the guard fired";
    EXPECT_GT(GetMuzzleFlashes().front().mTracerLength, 0.0f) << "a tracer towards the agent";
    EXPECT_FALSE(GetEjectedShells().empty());
    GetMuzzleFlashes().clear();
    GetEjectedShells().clear();
    // The level saves and loads again alike: the guard in the middle of his
    // fight keeps his combat phase, the rule that made him its place.
    ASSERT_EQ(Save("Saves/Marksman"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Marksman.lay");
    EXPECT_NE(first.find("EntityDescriptionID=17001\n"), std::string::npos) << "the rifle";
    ExpectReloadSavesTheSame("Saves/Marksman", first);
    GetATNManager()->ClearEvents();
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// The island drawn: its rocks' inner faces take the default light control,
// the lighting manager's own rock-wall lighting (the island lists no special
// light control), its palms and rocks switch to their coarse models far from
// the camera, and the shore seen from close by shows what stands on it
// mirrored in the sea.
TEST_F(SampleIslandTest, ItsMarkedModelsLightReflectAndSwitchDetailWhenDrawn) {
    UseBankFilesForModels();
    ASSERT_EQ(Load("Island"), 0);
    TLightingManager* lighting = GetGameSession()->GetLightingManager();
    ASSERT_NE(lighting, nullptr);
    EXPECT_TRUE(lighting->GetSpecialLights().empty());
    TLightingBase* rockWall = GetGameSession()->GetDefaultLightControl();
    ASSERT_NE(rockWall, nullptr);
    EXPECT_EQ(rockWall, static_cast<TLightingBase*>(lighting->GetRocketCaveLighting()))
        << "the room lighting of RockWall.rlc";
    std::vector<TEntityRenderClump*> switching;
    int rockWalls = 0;
    for (TElementClump* clump : GetWorldGrid().GetScene().GetClumps()) {
        auto* render = dynamic_cast<TEntityRenderClump*>(clump);
        if (!render) continue;
        if (render->GetClumpFlags() & TEntityRenderClump::ClumpDetailSwitching) switching.push_back(render);
        for (int32_t i = 0; i < render->GetNumMeshHeaders(); ++i)
            if (render->GetMeshHeader(i)->GetOverrideLighting() == rockWall) {
                ++rockWalls;
                break;
            }
    }
    EXPECT_GT(rockWalls, 0);
    ASSERT_FALSE(switching.empty());

    const TVector3 from = GetGameCamera().GetFrom(), to = GetGameCamera().GetTo(), up = GetGameCamera().GetUp();
    TScreen::Open3D(nullptr, 0, false);
    AddRenderWorld(&GetWorldGrid().GetScene(), 3.0f);
    const TVector3 shore = GetWorldGrid().GetTile(1, 5)->mCentre;
    GetGameCamera().SetView(TVector3(shore.x + 6.0f, shore.y, 8.0f), shore, TVector3(0.0f, 0.0f, 1.0f));
    // Reflections on, as the options' reflection detail switches them for
    // a camera this low (an earlier test may have left them off).
    const bool reflections = DF_Reflections;
    DF_Reflections = true;
    TGraphicsLog::Get().Clear();
    EXPECT_TRUE(RenderFrame());
    DF_Reflections = reflections;
    int mirrored = 0;
    for (const TGraphicsCall& call : TGraphicsLog::Get().GetCalls())
        if (call.mName == "TElementMeshHeader::Draw" && call.mArgs[3] == float(D3DCULL_CW)) ++mirrored;
    EXPECT_GT(mirrored, 0) << "mirror images over the sea";

    GetGameCamera().SetView(TVector3(shore.x + 80.0f, shore.y, 40.0f), shore, TVector3(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(RenderFrame());
    EXPECT_TRUE(std::all_of(switching.begin(), switching.end(), [](const TEntityRenderClump* clump) {
        return clump->GetDetailLevel() > 0;
    })) << "every switching model is coarse from afar";
    RemoveRenderWorld(&GetWorldGrid().GetScene());
    TScreen::Close3D();
    GetGameCamera().SetView(from, to, up);
}

} // namespace

namespace {

// What counts down in play comes back from the save as it was: the room
// site's periodic step, the camera's and a sentry gun's scans, a pad's
// silence after a character noticed it, a region's justice check (a draw
// from the game's generator) and the wait before the player's first
// recruits. A loaded game steps, scans, arms, rolls and recruits in the
// frames the saved one would.
TEST_F(SampleIslandTest, TheTimersOfSitesWatchersPadsAndRegionsComeBackFromTheSave) {
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    HoldTheCrateStack();
    KeepTheDepotSurplus();
    UntagTheAgents();
    TakeAwayTheSpareCrate();
    RemoveTheKnockedOutAgent();
    // The world map's manager and regions, as the console's world-map
    // commands bring them in.
    ASSERT_NE(GetWorldDominationManager(), nullptr);
    TEntity* gun = CreateEntity(13031, GetWorldGrid().GetTile(6, 6)->mCentre, kIdentityOrientation, NewEntityID());
    ASSERT_NE(dynamic_cast<TEntSentryGun*>(gun), nullptr);
    gun->AddToGame(FindEntity(621)->GetPlayer());
    const uint32_t gunID = gun->GetEntityID();
    auto* pad = dynamic_cast<TEntSensor*>(FindEntity(530));
    ASSERT_NE(pad, nullptr);
    pad->Suppress(); // as a character that notices it does
    // The local player's frame recruits.
    PlayFramesWithOrders(40, {}, 30.0f, [] { GetGameSession()->GetLocalPlayer()->Process(); });

    // Each timer, and what a load that forgot it would start it at.
    struct TTimer {
        const char* what;
        float fresh;
        std::function<float()> read;
    };
    const TTimer timers[] = {
        {"the site's step", 0.0f,
         [] { return dynamic_cast<TEntBuildOrder*>(FindEntity(kRoomSiteID))->GetStepTimer(); }},
        {"the camera's scan", 0.0f, [] { return dynamic_cast<TEntSecurityObject*>(FindEntity(621))->GetScanTimer(); }},
        {"the gun's scan", 0.0f,
         [gunID] { return dynamic_cast<TEntSecurityObject*>(FindEntity(gunID))->GetScanTimer(); }},
        {"the pad's cooldown", 0.0f, [] { return dynamic_cast<TEntSensor*>(FindEntity(530))->GetCooldown(); }},
        {"the region's justice check", -1.0f,
         [] { return FindWorldDominationManager()->GetRegion(50000)->JusticeCheckTicker().GetTimeLeft(); }},
        // A second after a change of the recruitment, and run on below 0.
        {"the recruitment's wait", 1.0f, [] { return GetGameSession()->GetLocalPlayer()->GetRecruitmentTimer(); }},
    };
    std::vector<float> saved;
    for (const TTimer& timer : timers) {
        saved.push_back(timer.read());
        EXPECT_NE(saved.back(), timer.fresh) << timer.what << " runs";
    }
    LetGoOfQueuedEvents();
    ASSERT_EQ(Save("Saves/Timers"), 0);
    ASSERT_EQ(Load("Saves/Timers"), 0);
    ASSERT_NE(FindWorldDominationManager(), nullptr);
    ASSERT_NE(FindEntity(gunID), nullptr);
    for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(timers[i].read(), saved[i]) << timers[i].what;
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

} // namespace

namespace {

constexpr uint32_t kSiteTape = 21512;
constexpr uint32_t kSiteChalk = 21511;
constexpr uint32_t kStoreroom = 1013;

// The pieces of the given description on a tile, and whether all of them
// stand as blueprints.
int CountPieces(TGridTile* tile, uint32_t description, bool* blueprints = nullptr) {
    int count = 0;
    for (TEntity* piece : tile->mScenery)
        if (piece->GetDescription() && piece->GetDescription()->GetDescriptionID() == description) {
            ++count;
            if (blueprints) *blueprints = *blueprints && IsObjectInBlueprintState(piece);
        }
    return count;
}

// A storeroom ordered through the room plan over the given tiles, built at
// once when instant; answers its site (null once built).
TEntBuildOrder* OrderStoreroom(const std::vector<std::pair<int, int>>& tiles, bool instant) {
    TGameGuiController controller;
    SetGameGuiController(&controller);
    TRoomPlan& plan = controller.GetRoomPlan();
    plan.SetRoomDescription(dynamic_cast<TEntRoomDescription*>(FindEntityDescription(kStoreroom)));
    for (const auto& [column, row] : tiles) controller.PaintRoomPlanTile(column, row, false);
    DF_BuildInstant = instant;
    controller.FinishRoomPlan(TGameGuiController::FinishConfirm);
    DF_BuildInstant = false;
    plan.SetRoomDescription(nullptr);
    SetGameGuiController(nullptr);
    const auto& [column, row] = tiles.front();
    return dynamic_cast<TEntBuildOrder*>(FindBuildOrderForTile(GetWorldGrid().GetTile(column, row)));
}

} // namespace

// A storeroom site on the dug-out floor is taped off and chalked out. Once
// built, by the worker through the site's phases or at once, every piece
// is wiped off: wiping the chalk lays the floor again, which takes the
// tape of its tile with it.
TEST_F(SampleIslandTest, ABuiltStoreroomWipesTheChalkAndTapeOffItsFloor) {
    CreateMinionOrderManager();
    const std::vector<std::pair<int, int>> floor{{2, 8}, {3, 8}, {2, 9}, {3, 9}};
    for (bool instant : {false, true}) {
        SCOPED_TRACE(instant ? "built at once" : "built by the worker");
        ASSERT_EQ(Load("Island"), 0);
        KeepTheDepotSurplus();
        HoldTheCrateStack();
        UntagTheAgents();
        PauseTheRoomSite();
        TEntBuildOrder* site = OrderStoreroom(floor, instant);
        TWorldLayout& grid = GetWorldGrid();
        if (!instant) {
            ASSERT_NE(site, nullptr);
            for (const auto& [column, row] : floor) {
                bool blueprints = true;
                EXPECT_EQ(CountPieces(grid.GetTile(column, row), kSiteTape, &blueprints), 1);
                EXPECT_EQ(CountPieces(grid.GetTile(column, row), kSiteChalk, &blueprints), 1);
                EXPECT_TRUE(blueprints);
            }
            const uint32_t siteID = site->GetEntityID();
            site->SetPaused(false);
            auto standing = [siteID] {
                auto* found = dynamic_cast<TEntBuildOrder*>(FindEntity(siteID));
                return found && found->IsActive();
            };
            PlayFramesWithOrders(5000, [&] { return !standing(); });
            ASSERT_FALSE(standing()) << "built";
        }
        for (const auto& [column, row] : floor) {
            TGridTile* tile = grid.GetTile(column, row);
            ASSERT_NE(tile->mRoom, nullptr);
            EXPECT_EQ(tile->mRoom->GetDescription()->GetDescriptionID(), kStoreroom);
            EXPECT_EQ(CountPieces(tile, kSiteTape) + CountPieces(tile, kSiteChalk), 0) << column << "," << row;
        }
    }
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// The dug-out floor widened east: a storeroom ordered across it cuts it in
// two rooms, and the player orders the east one, where a lamp stands,
// demolished. Taken up again and confirmed with rooms built at once, the
// storeroom takes both rooms: the east one's demolition is called off as
// it goes, and its lamp works in the storeroom.
TEST_F(SampleIslandTest, AStoreroomBuiltBetweenTwoRoomsOfItsFloorLeavesOneWorkingRoom) {
    const fs::path level = Layouts() / "Island.lay";
    std::string text = ReadWholeFile(level);
    // Each grid line is 16 fields of 7 characters; row 0 comes first.
    const size_t grid = text.find("GridDimensions=16,16\n");
    ASSERT_NE(grid, std::string::npos);
    const size_t rows = text.find('\n', grid) + 1;
    auto dig = [&](int column, int row) {
        text.replace(rows + size_t(row) * 16 * 7 + size_t(column) * 7, 6, "21510A");
    };
    for (int column = 4; column <= 6; ++column) {
        dig(column, 8);
        dig(column, 9);
    }
    std::ofstream(level, std::ios::binary) << text;
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Lamp\n---\nHealth=100\nIsSlave\n", "05101_Lamp.desc");

    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    KeepTheDepotSurplus();
    HoldTheCrateStack();
    UntagTheAgents();
    TWorldLayout& layout = GetWorldGrid();
    auto room = [&](int column, int row) { return layout.GetTile(column, row)->mRoom; };
    ASSERT_EQ(room(6, 9), room(2, 9)) << "one floor";
    // A lamp stands on the floor's east end (set down as the placement
    // would leave it).
    TGridTile* lampTile = layout.GetTile(6, 9);
    auto* lamp = dynamic_cast<TEntObject*>(CreateEntity(5101, lampTile->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(lamp, nullptr);
    lamp->AddToGame(GetGameSession()->GetLocalPlayer());
    lamp->GetCoveredTiles().push_back(lampTile);
    lampTile->mOccupant = lamp;
    lamp->SetStatus(0);

    TEntBuildOrder* site = OrderStoreroom({{5, 8}, {5, 9}, {4, 8}, {4, 9}}, false);
    ASSERT_NE(site, nullptr);
    TEntRoom* east = room(6, 9);
    ASSERT_NE(east, nullptr);
    ASSERT_NE(room(2, 9), east) << "cut in two";
    east->SetDeletionPending(true); // as the player's demolition order does
    ASSERT_EQ(lamp->GetStatus(), 1) << "switched off for the demolition";

    // The player takes the site's plan up again and confirms it, rooms
    // being built at once.
    TGameGuiController controller;
    SetGameGuiController(&controller);
    controller.GetRoomPlan().SetBuildOrder(site);
    DF_BuildInstant = true;
    controller.FinishRoomPlan(TGameGuiController::FinishConfirm);
    DF_BuildInstant = false;
    SetGameGuiController(nullptr);

    TEntRoom* left = room(2, 9);
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->IsActive());
    EXPECT_EQ(left->GetDescription()->GetDescriptionID(), kStoreroom);
    for (const auto& [column, row] : std::vector<std::pair<int, int>>{{3, 8}, {4, 8}, {5, 9}, {6, 9}, {6, 8}})
        EXPECT_EQ(room(column, row), left) << column << "," << row;
    EXPECT_EQ(std::count(left->GetTiles().begin(), left->GetTiles().end(), lampTile), 1);
    EXPECT_FALSE(left->IsDeletionPending());
    EXPECT_EQ(lamp->GetStatus(), 0) << "the lamp works in the room that took its own";
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

namespace {

// A security door placed across the beach strong room's column, waiting
// for its builder (entity 9, status 8), put into the level file.
void PlaceDoorOnBeachStrongRoom(const fs::path& level) {
    std::string text = ReadWholeFile(level);
    const size_t workbench = text.find("EntityDescriptionID=13000\nEntityID=15\n");
    ASSERT_NE(workbench, std::string::npos);
    text.insert(workbench, "EntityDescriptionID=13021\nEntityID=9\nPosition=27.000000,24.000000,0.000000\n"
                           "Orientation=1.000000,0.000000,0.000000,0.000000\nPlayerID=1\n---\n-----\n"
                           "PatternMatchData\nPatternX=13\nPatternY=12\nPatternFilename=SecurityDoor.pat\n"
                           "PatternIndex=0\nStatus=8\n---\n---\n\n");
    std::ofstream(level, std::ios::binary) << text;
}

} // namespace

// A security door is built across the beach strong room's column: the
// finished door retiles nothing, so the game holds the room whole with the
// door on its corridor. The player orders the room demolished and saves;
// the save, read by the level loader, has the room whole again, its
// demolition pending on every tile, and no room cut off.
TEST_F(SampleIslandTest, ARoomWithADoorFinishedOnItsCorridorLoadsWholeWithItsDemolitionPending) {
    constexpr uint32_t kDoorID = 9, kBeachStrongRoom = 5002;
    PlaceDoorOnBeachStrongRoom(Layouts() / "Island.lay");

    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    TWorldLayout& grid = GetWorldGrid();
    auto* door = dynamic_cast<TEntScenery*>(FindEntity(kDoorID));
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->GetStatus(), 8);
    TEntRoom* room = grid.GetTile(14, 12)->mRoom;
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->GetEntityID(), kBeachStrongRoom);
    ASSERT_EQ(room->GetTiles().size(), 8u);
    std::vector<std::pair<int, int>> tiles; // the grid is made again by the load
    for (TGridTile* tile : room->GetTiles()) {
        int column = 0, row = 0;
        tile->GetCoords(column, row);
        tiles.emplace_back(column, row);
    }
    for (int row : {11, 13}) ASSERT_EQ(grid.GetTile(14, row)->mRoom, room) << "the door's tile lies inside";
    door->SetStatus(0); // built
    ASSERT_NE(grid.GetTile(14, 12)->mFlags & TileFlagFinishedDoor, 0u);
    ASSERT_EQ(room->GetTiles().size(), 8u) << "the game does not cut the room for the door";

    TRoomDetonateCommand demolish;
    demolish.SetRoomID(room->GetEntityID());
    demolish.Execute();
    ASSERT_TRUE(room->IsDeletionPending());
    ASSERT_EQ(Save("Saves/DoorOnCorridor"), 0);

    ASSERT_EQ(Load("Saves/DoorOnCorridor"), 0);
    auto* loaded = dynamic_cast<TEntRoom*>(FindEntity(kBeachStrongRoom));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTiles().size(), 8u);
    for (const auto& [column, row] : tiles)
        EXPECT_EQ(GetWorldGrid().GetTile(column, row)->mRoom, loaded) << column << "," << row;
    EXPECT_TRUE(loaded->IsDeletionPending());
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// The door once built holds its tiles in areas of their own, the corridor's
// and the strong room's, as a load of the game saved then builds them: the
// loaded game walks and counts its strong room's free tiles as the played
// one does.
TEST_F(SampleIslandTest, ADoorBuiltOverARoomsTilesTakesTheAreasALoadGivesIt) {
    PlaceDoorOnBeachStrongRoom(Layouts() / "Island.lay");
    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    auto* door = dynamic_cast<TEntScenery*>(FindEntity(9));
    ASSERT_NE(door, nullptr);
    const std::string waiting = DescribeLinksAndAreas();
    door->SetStatus(0); // built
    GetWorldGrid().Process();
    const std::string built = DescribeLinksAndAreas();
    EXPECT_TRUE(built != waiting) << "the door's tiles leave the areas beside them";
    ASSERT_EQ(Save("Saves/DoorBuilt"), 0);
    ASSERT_EQ(Load("Saves/DoorBuilt"), 0);
    EXPECT_TRUE(DescribeLinksAndAreas() == built) << "the loaded game's areas are the played game's";
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// A work lamp stands in the strong room on the beach, lit while the room
// is staffed. The player orders the room demolished, which puts the lamp
// out, and saves; the save, read by the level loader, has the lamp out
// still. The lamp's record comes before the room's, whose staff line is
// read before its pending demolition.
TEST_F(SampleIslandTest, ARoomSavedWithItsDemolitionPendingLoadsWithItsLampStillOut) {
    constexpr uint32_t kLampID = 9, kBeachStrongRoom = 5002;
    const fs::path level = Layouts() / "Island.lay";
    std::string text = ReadWholeFile(level);
    const size_t workbench = text.find("EntityDescriptionID=13000\nEntityID=15\n");
    ASSERT_NE(workbench, std::string::npos);
    text.insert(workbench, "EntityDescriptionID=13011\nEntityID=9\nPosition=28.000000,24.000000,0.000000\n"
                           "Orientation=1.000000,0.000000,0.000000,0.000000\nPlayerID=1\n---\n-----\n"
                           "PatternMatchData\nPatternX=14\nPatternY=12\nPatternFilename=WorkLamp.pat\n"
                           "PatternIndex=0\nStatus=0\n---\n---\n\n");
    std::ofstream(level, std::ios::binary) << text;

    CreateMinionOrderManager();
    ASSERT_EQ(Load("Island"), 0);
    auto lamp = [] { return dynamic_cast<TEntObject*>(FindEntity(kLampID)); };
    TGridTile* tile = GetWorldGrid().GetTile(14, 12);
    ASSERT_NE(lamp(), nullptr);
    ASSERT_EQ(tile->mOccupant, lamp());
    TEntRoom* room = tile->mRoom;
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->GetEntityID(), kBeachStrongRoom);
    EXPECT_EQ(lamp()->GetStatus(), 0) << "lit in the staffed room";

    // The room's context menu: "detonate", then yes.
    TRoomDetonateCommand demolish;
    demolish.SetRoomID(room->GetEntityID());
    demolish.Execute();
    ASSERT_TRUE(room->IsDeletionPending());
    ASSERT_EQ(lamp()->GetStatus(), 1) << "out for the demolition";
    ASSERT_EQ(Save("Saves/Demolishing"), 0);
    const std::string saved = ReadWholeFile(Layouts() / "Saves" / "Demolishing.lay");
    const size_t lampRecord = saved.find("EntityDescriptionID=13011\n");
    ASSERT_NE(lampRecord, std::string::npos);
    ASSERT_LT(lampRecord, saved.find("EntityID=5002\n")) << "the lamp's record comes first";

    ASSERT_EQ(Load("Saves/Demolishing"), 0);
    ASSERT_NE(lamp(), nullptr);
    TEntRoom* loaded = GetWorldGrid().GetTile(14, 12)->mRoom;
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsDeletionPending());
    EXPECT_EQ(lamp()->GetStatus(), 1) << "still out: the demolition is pending";
    DestroyAllEntities();
    DestroyMinionOrderManager();
}

// A level whose storeroom stands on part of a strip of dug-out floor: a
// line is painted on it where it meets the floor that no room holds yet.
// The load makes the floor's default rooms row by row: the one made beside
// the storeroom takes it, which wipes the line off, and the retile of the
// line's tile lets the room made a row earlier take that new room while its
// merge still runs. The load ends with the floor in one room and no line.
TEST_F(SampleIslandTest, FloorRoomsThatMeetAsTheLoadMakesThemEndInOneRoom) {
    constexpr uint32_t kRoomEdgeLine = 21513;
    const fs::path level = Layouts() / "Island.lay";
    std::string text = ReadWholeFile(level);
    // Each grid line is 16 fields of 7 characters; row 0 comes first.
    const size_t grid = text.find("GridDimensions=16,16\n");
    ASSERT_NE(grid, std::string::npos);
    const size_t rows = text.find('\n', grid) + 1;
    // Row 13: the storeroom's two tiles, then a tile of open floor; row 12:
    // open floor under that tile only.
    const std::vector<std::pair<int, int>> floor{{5, 13}, {6, 13}, {7, 13}, {7, 12}};
    for (const auto& [column, row] : floor) text.replace(rows + size_t(row) * 16 * 7 + size_t(column) * 7, 6, "21510A");
    const size_t workbench = text.find("EntityDescriptionID=13000\nEntityID=15\n");
    ASSERT_NE(workbench, std::string::npos);
    text.insert(workbench, "EntityDescriptionID=1013\nEntityID=5004\nPosition=11.000000,26.000000,0.000000\n"
                           "Orientation=1.000000,0.000000,0.000000,0.000000\nPlayerID=1\n---\n"
                           "TileSet=IslandFloor\nAccessLevel=0\nGridTiles=5,13,6,13\nStaff=0,1\n---\n\n");
    std::ofstream(level, std::ios::binary) << text;

    ASSERT_EQ(Load("Island"), 0);
    TWorldLayout& layout = GetWorldGrid();
    TEntRoom* room = layout.GetTile(7, 12)->mRoom;
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->IsActive());
    EXPECT_EQ(room->GetTiles().size(), floor.size());
    for (const auto& [column, row] : floor) {
        TGridTile* tile = layout.GetTile(column, row);
        EXPECT_EQ(tile->mRoom, room) << column << "," << row;
        EXPECT_EQ(CountPieces(tile, kRoomEdgeLine), 0) << column << "," << row;
    }
    int rooms = 0;
    for (TEntRoom* each : GetAllRooms()) rooms += each->IsActive() && each->GetTileSet() == room->GetTileSet();
    EXPECT_EQ(rooms, 2) << "this floor's and the dug-out floor's: the storeroom went with the room that took it";
    DestroyAllEntities();
}
