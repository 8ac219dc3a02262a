// The dynamic spawn pool and the level border.
#include "DravexGame/Entities/EntityClasses.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/AI/Agent/AgentEscapeActions.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Entities/EntityPool.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/World/LevelBorder.h"

namespace {

using namespace roomtest;

class EntityPoolTest : public TRoomFixture {
protected:
    void SetUp() override {
        mLocalPlayer = GetGameSession()->GetLocalPlayer();
        MakeGrid(12, 12);
        // The pooled spawn points' descriptions, each with its spawn type.
        const std::pair<uint32_t, int> kinds[] = {{12013, 0}, {12021, 2}, {12038, 5},
                                                  {12039, 6}, {12040, 7}, {12041, 8}};
        for (auto [id, type] : kinds)
            worldtest::AddDescriptionText("ObjType=Spawn\nObjName=Spawn\n---\n---\nSpawnType=" + std::to_string(type) +
                                              "\n",
                                          (std::to_string(id) + "_Spawn.desc").c_str());
        // The open ground: an outdoor room over the whole grid.
        mOutdoors = static_cast<TEntRoomDescription*>(GetEntityDescriptions()->Find(kDefaultRoom));
        mOutdoors->mPatternSet = ReadSet("IsOutdoorTileSet\n", "Grass.pat");
    }
    void TearDown() override {
        GetEntityPool().Clear();
        DestroyAllEntities();
        mOutdoors->mPatternSet = nullptr;
        TRoomFixture::TearDown();
        // The pool hands its spawn points to the local player: it stays who
        // it was for the tests that follow.
        GetGameSession()->SetLocalPlayer(mLocalPlayer);
    }
    static TEntSpawn* DynamicSpawn(int type, uint32_t description = 12021) {
        auto* spawn =
            dynamic_cast<TEntSpawn*>(CreateEntity(description, TVector3(0, 0, 0), kIdentityOrientation, NewEntityID()));
        spawn->AddToGame(GetGameSession()->GetNeutralPlayer());
        EXPECT_EQ(spawn->GetSpawnType(), type) << "the type comes with the description";
        spawn->SetDynamic(true);
        return spawn;
    }
    // A pooled jetty (spawn type 2) whose boat holds two.
    static TEntSpawn* PooledJetty() {
        worldtest::AddDescription(7000, "BuildingBlock", "Boat");
        worldtest::AddDescriptionText("ObjType=Spawn\nObjName=Jetty\n---\n---\nSpawnType=2\nVehicleDescriptionID=7000\n"
                                      "VehicleCapacity=2\n",
                                      "12100_Spawn.desc");
        return DynamicSpawn(2, 12100);
    }
    TEntRoomDescription* mOutdoors = nullptr;
    TPlayer* mLocalPlayer = nullptr;
};

TEST_F(EntityPoolTest, AnEmptyLevelGetsTheWantedSpawnPoints) {
    TEntityPool& pool = GetEntityPool();
    pool.Populate();
    const size_t wanted[TEntityPool::kSpawnTypes] = {0, 0, 10, 0, 0, 2, 2, 2, 2};
    for (int type = 0; type < TEntityPool::kSpawnTypes; ++type) {
        ASSERT_EQ(pool.GetList(type).size(), wanted[type]) << type;
        for (TEntSpawn* spawn : pool.GetList(type)) {
            EXPECT_EQ(spawn->GetDescription()->GetDescriptionID(), TEntityPool::GetRow(type).mDescriptionID);
            EXPECT_TRUE(spawn->IsDynamic());
            EXPECT_TRUE(pool.Contains(spawn));
            EXPECT_FLOAT_EQ(spawn->GetOrientation().w, 1.0f) << "spawned unturned";
        }
    }
    pool.Populate();
    EXPECT_EQ(pool.GetList(2).size(), 10u) << "a second run takes in what it made";
}

TEST_F(EntityPoolTest, SurplusSpawnPointsGoFromTheEnd) {
    std::vector<TEntSpawn*> spawns;
    for (int i = 0; i < 12; ++i) {
        spawns.push_back(DynamicSpawn(2));
        spawns.back()->AddRef();
    }
    GetEntityPool().Populate();
    const std::vector<TEntSpawn*>& list = GetEntityPool().GetList(2);
    ASSERT_EQ(list.size(), 10u);
    EXPECT_TRUE(std::equal(list.begin(), list.end(), spawns.begin()));
    EXPECT_TRUE(spawns[10]->IsDestroyed());
    EXPECT_TRUE(spawns[11]->IsDestroyed());
    EXPECT_FALSE(spawns[9]->IsDestroyed());
    for (TEntSpawn* spawn : spawns) spawn->Release();
}

TEST_F(EntityPoolTest, SpotsAreFreeSquaresOfAnUnoccupiedOutdoorArea) {
    TEntityPool& pool = GetEntityPool();
    EXPECT_EQ(pool.PickRandomSpot(7.0f), nullptr) << "no room yet";
    MakeRoom(0, 11, 0, 11, kDefaultRoom);
    TGridTile* spot = pool.PickRandomSpot(7.0f);
    ASSERT_NE(spot, nullptr);
    ASSERT_NE(spot->mArea, nullptr);
    TVector3 low, high;
    spot->mArea->GetBounds(low, high);
    EXPECT_FLOAT_EQ(spot->mCentre.x, low.x + 4.0f) << "the first square's centre: its corner plus half the side";
    EXPECT_FLOAT_EQ(spot->mCentre.y, low.y + 4.0f);
    EXPECT_EQ(pool.PickRandomSpot(24.0f), nullptr) << "wider than the grid";

    // An object standing there moves the square on; a busy pooled spawn
    // point blocks its whole area.
    TEntity* block = CreateEntity(kFloor, Tile(0, 0)->mCentre, kIdentityOrientation, NewEntityID());
    Tile(0, 0)->mOccupant = block;
    EXPECT_NE(pool.PickRandomSpot(7.0f), spot);
    Tile(0, 0)->mOccupant = nullptr;
    block->Destroy();
    TEntSpawn* busy = DynamicSpawn(2);
    pool.Populate();
    busy->SetPosition(Tile(5, 5)->mCentre);
    busy->AddBooking();
    EXPECT_EQ(pool.PickRandomSpot(7.0f), nullptr);
}

TEST_F(EntityPoolTest, OnlyPooledTypesArePickedFromThePool) {
    MakeRoom(0, 11, 0, 11, kDefaultRoom);
    TEntityPool& pool = GetEntityPool();
    pool.Populate();
    EXPECT_TRUE(pool.HasFreeSpawn());
    EXPECT_EQ(pool.Spawn(nullptr, false, 1, -1, 3, false, false), nullptr) << "type 3 never uses the pool";
    EXPECT_EQ(pool.Spawn(nullptr, false, 1, -1, 2, true, false), nullptr) << "allowing busy ones: placed only";
    TEntSpawn* pooled = pool.Spawn(nullptr, false, 1, -1, 2, false, false);
    ASSERT_NE(pooled, nullptr);
    EXPECT_TRUE(pool.Contains(pooled));
    TGridTile* at = WorldToTile(pooled->GetPosition());
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->mCentre.x, pooled->GetPosition().x) << "moved to a spot's centre";
    EXPECT_NE(at, Tile(0, 0));
    EXPECT_EQ(pool.FindFree(nullptr, -1, 0, false, 1), nullptr) << "no spawn points of type 0";
}

// The purpose is the size of the arriving group: a pooled point whose
// vehicle holds two takes two, never four.
TEST_F(EntityPoolTest, APooledPointTakesOnlyAGroupItsVehicleHolds) {
    MakeRoom(0, 11, 0, 11, kDefaultRoom);
    TEntSpawn* jetty = PooledJetty();
    TEntityPool& pool = GetEntityPool();
    pool.Populate(); // the others carry no vehicle: they take no agent
    auto* agent = new TTestWalker(Tile(1, 1)->mCentre, NewEntityID());
    agent->AddToGame(Player());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pool.Spawn(agent, false, 4, -1, 2, false, false), nullptr) << i;
    EXPECT_EQ(pool.FindFree(agent, -1, 2, false, 4), nullptr);
    EXPECT_EQ(pool.Spawn(agent, false, 2, -1, 2, false, false), jetty);
}

// A group that must leave and finds no spawn point in the level takes a
// pooled one whose boat holds it, booked while the group holds it.
TEST_F(EntityPoolTest, ALeavingGroupTakesItsWayOutFromThePoolAndBooksIt) {
    MakeRoom(0, 11, 0, 11, kDefaultRoom);
    TEntSpawn* jetty = PooledJetty();
    TEntityPool& pool = GetEntityPool();
    pool.Populate();
    agenttest::AddAgentDescription(agenttest::kAgent, "Health=100\n");
    agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
    TEntAgentGroup* group = agenttest::MakeGroup();
    TEntAgent* leader = agenttest::MakeAgent(Tile(1, 1)->mCentre);
    group->AddMember(leader);
    EXPECT_EQ(group->GetBehaviourKind(leader), kBehaviourStandard);
    EXPECT_EQ(group->GetEscapeSpawn(), nullptr) << "staying, it needs no way out";
    group->ForceLeave();
    EXPECT_EQ(group->GetBehaviourKind(leader), kBehaviourEscape);
    EXPECT_EQ(group->GetEscapeSpawn(), jetty);
    EXPECT_EQ(jetty->GetBookings(), 1);
    EXPECT_TRUE(WorldToTile(jetty->GetPosition())) << "put on a spot of the open ground";
    group->Destroy();
    EXPECT_EQ(jetty->GetBookings(), 0) << "given back with the group";
}

// A pooled point the pool has placed keeps its place and its ID over a save
// once it is idle again, as the saved game's pool kept it; one still at the
// origin it was made at is made again there by the loaded game's pool.
TEST_F(EntityPoolTest, APlacedPooledPointKeepsItsPlaceOverASave) {
    MakeRoom(0, 11, 0, 11, kDefaultRoom);
    TEntSpawn* jetty = PooledJetty();
    TEntityPool& pool = GetEntityPool();
    pool.Populate();
    agenttest::AddAgentDescription(agenttest::kAgent, "Health=100\n");
    agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
    TEntAgentGroup* group = agenttest::MakeGroup();
    group->AddMember(agenttest::MakeAgent(Tile(1, 1)->mCentre));
    group->ForceLeave();
    group->GetBehaviourKind(group->GetMembers().front());
    ASSERT_EQ(group->GetEscapeSpawn(), jetty);
    group->Destroy();
    ASSERT_FALSE(jetty->IsBusy());
    const uint32_t id = jetty->GetEntityID();
    const TVector3 placed = jetty->GetPosition();
    ASSERT_FALSE(placed == TVector3(0.0f, 0.0f, 0.0f));
    const TQuaternion turned = jetty->GetOrientation();

    levelsave::TLevelFiles files;
    ASSERT_EQ(files.SaveAndLoad("Pool"), 0) << files.Debug();
    // The load reads the players afresh: the one this test began with may be gone.
    mLocalPlayer = GetGameSession()->GetLocalPlayer();
    auto* loaded = dynamic_cast<TEntSpawn*>(FindEntity(id));
    ASSERT_NE(loaded, nullptr) << "the placed point was not saved";
    EXPECT_TRUE(pool.Contains(loaded));
    EXPECT_TRUE(loaded->IsDynamic());
    EXPECT_FLOAT_EQ(loaded->GetPosition().x, placed.x);
    EXPECT_FLOAT_EQ(loaded->GetPosition().y, placed.y);
    EXPECT_NEAR(loaded->GetOrientation().w, turned.w, 1e-5f) << "the record's precision";
    EXPECT_NEAR(loaded->GetOrientation().z, turned.z, 1e-5f);
    size_t atOrigin = 0;
    for (TEntSpawn* spawn : pool.GetList(2)) atOrigin += spawn->GetPosition() == TVector3(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(pool.GetList(2).size(), 10u);
    EXPECT_EQ(atOrigin, 9u) << "the unplaced ones are made again at the origin";
}

// The pool hands out the first free point of its list: a loaded game's list
// holds the placed points where the saved game's held them, with the idle
// ones made again in the places between, whatever order the save wrote.
TEST_F(EntityPoolTest, ALoadKeepsThePoolsOrder) {
    MakeRoom(0, 11, 0, 11, kDefaultRoom);
    TEntityPool& pool = GetEntityPool();
    pool.Populate();
    const std::vector<TEntSpawn*> list = pool.GetList(2);
    ASSERT_EQ(list.size(), 10u);
    // Two points placed as the pool places them, out of the list's order.
    list[7]->SetPosition(Tile(3, 3)->mCentre);
    list[2]->SetPosition(Tile(8, 8)->mCentre);
    const uint32_t second = list[2]->GetEntityID(), seventh = list[7]->GetEntityID();

    levelsave::TLevelFiles files;
    ASSERT_EQ(files.SaveAndLoad("PoolOrder"), 0) << files.Debug();
    mLocalPlayer = GetGameSession()->GetLocalPlayer();
    const std::vector<TEntSpawn*>& loaded = pool.GetList(2);
    ASSERT_EQ(loaded.size(), 10u);
    EXPECT_EQ(loaded[2]->GetEntityID(), second);
    EXPECT_EQ(loaded[7]->GetEntityID(), seventh);
    for (size_t i : {0u, 1u, 3u, 4u, 5u, 6u, 8u, 9u})
        EXPECT_TRUE(loaded[i]->GetPosition() == TVector3(0.0f, 0.0f, 0.0f)) << "place " << i;
    EXPECT_EQ(pool.IndexOf(loaded[7]), 7);
}

// A captured super agent held indoors whose way out lies outdoors crawls
// out under the base; an ordinary agent walks.
TEST_F(EntityPoolTest, ACapturedSuperAgentIndoorsCrawlsToAnOutdoorWayOut) {
    MakeRoom(0, 5, 0, 11);
    MakeRoom(6, 11, 0, 11, kDefaultRoom);
    worldtest::AddDescription(7000, "BuildingBlock", "Boat");
    worldtest::AddDescriptionText("ObjType=Spawn\nObjName=Jetty\n---\n---\nSpawnType=0\nVehicleDescriptionID=7000\n"
                                  "VehicleCapacity=2\n",
                                  "12101_Spawn.desc");
    auto* jetty =
        dynamic_cast<TEntSpawn*>(CreateEntity(12101, Tile(9, 5)->mCentre, kIdentityOrientation, NewEntityID()));
    jetty->AddToGame(Player());
    agenttest::AddAgentDescription(agenttest::kAgent, "Health=100\n");
    worldtest::AddDescriptionText("ObjType=SuperAgent\nObjName=Super\n---\nHealth=100\n---\n---\n---\n",
                                  "03101_Super.desc");
    agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
    struct Row {
        uint32_t description;
        bool captured, crawls;
    } rows[] = {{3101, true, true}, {3101, false, false}, {agenttest::kAgent, true, false}};
    for (const Row& row : rows) {
        TEntAgentGroup* group = agenttest::MakeGroup();
        auto* agent = dynamic_cast<TEntAgent*>(
            CreateEntity(row.description, Tile(2, 5)->mCentre, kIdentityOrientation, NewEntityID()));
        ASSERT_NE(agent, nullptr);
        agent->AddToGame(nullptr);
        group->AddMember(agent);
        if (row.captured) {
            agent->SetCaptured(true);
            agent->SetCaptured(false); // escaped again
        }
        group->ForceLeave();
        ASSERT_EQ(group->GetBehaviourKind(agent), kBehaviourEscape);
        ASSERT_EQ(group->GetEscapeSpawn(), jetty);
        TAgentActionEscapeToSpawn escape;
        EXPECT_GT(escape.Evaluate(agent), 0.0f);
        escape.IsFinished(agent);
        EXPECT_EQ(agent->FindActionOfType(kActionCrawlTo) != nullptr, row.crawls)
            << row.description << (row.captured ? " captured" : "");
        EXPECT_EQ(escape.GetState() == TAgentActionEscapeToSpawn::StateCrawling, row.crawls);
        agent->ClearActions(2);
        group->Destroy();
    }
}

TEST_F(EntityPoolTest, TheBorderClosesTheFourSides) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        text = "Radius=1\nMesh=strip\nVertex=0,0,0,0,0,1\n";
        return std::string(name) == "border.gr2";
    });
    worldtest::AddDescriptionText("ObjType=BaseEntity\nObjName=Border\nFilename=border.gr2\n---\n---\n",
                                  "21000_Border.desc");
    TWorldLayout& grid = GetWorldGrid();
    grid.BuildLevelBorder();
    grid.BuildLevelBorder(); // the earlier strips go first
    TElementClump::SetModelSource(nullptr);
    ASSERT_NE(grid.GetLevelBorder(), nullptr);
    const auto& strips = grid.GetLevelBorder()->GetStrips();
    ASSERT_EQ(strips.size(), 4u);
    const TVector3& low = grid.GetMinBound();
    const TVector3& high = grid.GetMaxBound();
    const float expected[4][4] = {
        // position x, y; scale x, y
        {(low.x + high.x) / 2, low.y - 75, (high.x - low.x + 300) / 2, 75},
        {high.x + 75, (low.y + high.y) / 2, 75, (high.y - low.y) / 2},
        {(low.x + high.x) / 2, high.y + 75, (high.x - low.x + 300) / 2, 75},
        {low.x - 75, (low.y + high.y) / 2, 75, (high.y - low.y) / 2},
    };
    for (size_t i = 0; i < 4; ++i) {
        const float* m = strips[i]->GetWorldTrans().m;
        EXPECT_FLOAT_EQ(m[12], expected[i][0]) << i;
        EXPECT_FLOAT_EQ(m[13], expected[i][1]) << i;
        EXPECT_FLOAT_EQ(m[0], expected[i][2]) << i;
        EXPECT_FLOAT_EQ(m[5], expected[i][3]) << i;
        EXPECT_TRUE(strips[i]->IsInWorld());
        EXPECT_EQ(strips[i]->GetRenderState(), TLevelBorder::GetRenderState());
    }
    grid.Clear();
    EXPECT_EQ(grid.GetLevelBorder(), nullptr);
}

} // namespace
