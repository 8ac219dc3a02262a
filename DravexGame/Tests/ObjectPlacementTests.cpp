// Placing newly bought objects: the blueprint goes where its pattern fits in
// a room that suits it, and a delivery crate naming it waits at the
// delivery point; the console's AddObject and a spilled swag bag use it.
#include "DravexGame/AI/Agent/AgentActionsObject.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntItem.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/SwagBag.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"
#include "DravexGame/AI/Minion/Orders/MoveItemOrder.h"
#include "DravexGame/GUI/DescriptionList.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/GUI/EntityActions.h"
#include "DravexGame/GUI/Movers.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/MoveObjectState.h"
#include "DravexGame/GUI/PlacingObjectState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/MouseFrameTestSupport.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/WorldMap/LawAgency.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace roomtest;

constexpr uint32_t kBench = 60600;
constexpr uint32_t kCrate = 10003;

class ObjectPlacementTest : public TRoomFixture {
protected:
    void SetUp() override {
        SetGameGuiController(&mController);
        GetGameSession()->SetLocalPlayer(Player());
    }
    void TearDown() override {
        SetGameGuiController(nullptr);
        TRoomFixture::TearDown();
    }
    // An 8 x 8 island of corridor floor; the rooms' tile set is indoor, as
    // is the bench's one-tile pattern (the default of a set), which stands
    // on the corridor's tiles.
    void MakeIsland() {
        MakeGrid(8, 8);
        TPatternSet* corridor = ReadSet("IsIndoorTileSet\n", "Corridor.pat");
        for (uint32_t id : {kRoomDescription, kDefaultRoom}) {
            auto* description = static_cast<TEntRoomDescription*>(FindEntityDescription(id));
            corridor->AcquireRef();
            description->mPatternSet = corridor;
        }
        mFloor->SetPatternSet(corridor);
        worldtest::AddDescription(kBench, "Object", "Bench");
        worldtest::AddDescriptionText("ObjType=Item\nObjName=PackedCrate\n---\nHealth=10\n---\nItemType=PackedCrate\n",
                                      "10003_PackedCrate.desc");
        ReadSet("FriendTileSet=Corridor\nFullRotationSymmetry\nTilePattern=1,1 for 60600\n*\n", "Bench.pat");
    }
    static std::vector<TEntObject*> Benches() {
        std::vector<TEntObject*> found;
        EntityHashTable.ForEach([&](TEntity* entity) {
            if (!entity->IsDestroyed() && entity->GetDescription() &&
                entity->GetDescription()->GetDescriptionID() == kBench)
                if (auto* object = dynamic_cast<TEntObject*>(entity)) found.push_back(object);
        });
        return found;
    }
    static TEntItem* CrateFor(const TEntity* object) {
        TEntItem* crate = nullptr;
        EntityHashTable.ForEach([&](TEntity* entity) {
            auto* item = dynamic_cast<TEntItem*>(entity);
            if (item && item->GetItemData() == int32_t(object->GetEntityID())) crate = item;
        });
        return crate;
    }
    TWorldGuiController mController{true};
};

TEST_F(ObjectPlacementTest, InTheBaseTheBenchStandsInTheCorridorAndItsCrateAtTheDeliveryPoint) {
    MakeIsland();
    TEntRoom* corridor = MakeRoom(0, 3, 0, 7);
    // Walls around the corridor: no free floor that a placement would give
    // a default room (which would take the corridor in).
    Paint(4, 7, 0, 7, mWall);
    const TVector3 delivery(14.0f, 2.0f, 0.0f);
    ASSERT_TRUE(PlaceNewObjectInBase(kBench, delivery));
    std::vector<TEntObject*> benches = Benches();
    ASSERT_EQ(benches.size(), 1u);
    TEntObject* bench = benches[0];
    TGridTile* tile = WorldToTile(bench->GetPosition());
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->mRoom, corridor);
    EXPECT_EQ(bench->GetPlayer(), Player()) << "the local player's";
    EXPECT_EQ(bench->GetStatus(), 7) << "waiting for its delivery";
    TEntItem* crate = CrateFor(bench);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetPosition(), delivery);
    EXPECT_EQ(crate->GetPlayer(), GetGameSession()->GetNeutralPlayer());
    EXPECT_EQ(crate->GetDescription()->GetDescriptionID(), kCrate);
}

// The delivery crate is earmarked for the object it brings: no crate free
// for the taking, and a thief who carries it off takes the object, whose
// move order goes with it. (A crate naming nothing was stolen alone, and
// the object kept waiting for it: its order took minion after minion, who
// found nothing to pick up.)
TEST_F(ObjectPlacementTest, AThiefWhoTakesADeliveryCrateTakesTheObjectAndItsMoveOrderEnds) {
    MakeIsland();
    MakeRoom(0, 7, 0, 7);
    worldtest::AddDescriptionText("ObjType=SwagBag\nObjName=Bag\n---\nHealth=10\n---\nItemType=SwagBag\n",
                                  "60620_Bag.desc");
    worldtest::AddDescriptionText("ObjType=LawAgency\nObjName=Agency\nSwagBagID=60620\n", "01560_Agency.desc");
    agenttest::AddAgentDescription(agenttest::kAgent, "Health=100\nEndurance=100\n", "GutsLevel=0.6\n");
    agenttest::AddGroupDescription(TEntLawAgency::kAgentGroupDescription, "Agent");
    ASSERT_EQ(GetGameTaskManager(), nullptr);
    CreateGameTaskManager();
    CreateMinionOrderManager(); // the blueprint asks it for its move order
    ASSERT_TRUE(PlaceNewObjectAt(kBench, Tile(6, 6)->mCentre));
    ASSERT_EQ(Benches().size(), 1u);
    TEntObject* bench = Benches()[0];
    const uint32_t benchID = bench->GetEntityID();
    TEntItem* crate = CrateFor(bench);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetEarmarkedForEntityID(), benchID);
    EXPECT_FALSE(crate->IsAvailable()) << "the crate is the bench's";
    ASSERT_NE(bench->GetManipulationOrder(), nullptr);
    TMinionOrder* order = bench->GetManipulationOrder()->mOrder;
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->GetOrderType(), 10);
    order->AddRef();

    auto* agency = dynamic_cast<TEntLawAgency*>(
        CreateEntity(1560, Tile(0, 0)->mCentre, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID()));
    ASSERT_NE(agency, nullptr);
    agency->AddToGame(nullptr);
    TEntAgentGroup* group = agenttest::MakeGroup(TEntLawAgency::kAgentGroupDescription);
    agency->AddAgentGroup(group);
    TEntAgent* thief = agenttest::MakeAgent(crate->GetPosition());
    group->AddMember(thief);
    TAgentActionStealItem steal;
    chartest::ReadText("Object=" + std::to_string(crate->GetEntityID()) + "\nHadToCancel=false\n",
                       [&](TAsciiInFilter& in) { EXPECT_TRUE(bool(steal.Load(in))); });
    ASSERT_TRUE(bool(steal.ResolveReferences()));
    steal.Finish(thief);

    auto* bag = dynamic_cast<TEntSwagBag*>(thief->FindInventoryItem(ItemSwagBag));
    ASSERT_NE(bag, nullptr);
    EXPECT_TRUE(bag->ContainsDescription(kBench)) << "the bench is in the bag, not an empty crate";
    TEntity* left = FindEntity(benchID);
    EXPECT_TRUE(!left || left->IsDestroyed()) << "the bench went with its crate";
    EXPECT_TRUE(order->IsDeleted()) << "no move order stays behind to take minions for a crate that is gone";
    order->Release();
    agenttest::DestroyAllEntitiesAndEvents();
    DestroyMinionOrderManager();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
}

// The level sequence makes the selection manager before the level's layout
// is read (in a run's first level the grid has no squares yet) and readies
// its tile indicator sets as play starts: placing an object then marks its
// footprint on the square under the pointer.
TEST_F(ObjectPlacementTest, InARunsFirstLevelThePlacementFootprintIsMarkedUnderThePointer) {
    selectiontest::UseSelectionManager();
    MakeIsland();
    MakeRoom(0, 7, 0, 7);
    StartSelectionForPlay();
    ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
    {
        mouseframetest::TGameMouse mouse(mController);
        ASSERT_TRUE(mouse.IsStarted());
        mController.PushUIState(&GetPlacingObjectState(), -1);
        mController.GetDescriptionList().SetPreset(FindEntityDescription(kBench));
        mController.GetDescriptionList().SetPlacementActive(true);
        mouse.LookDownAt(6.0f, 4.0f);
        mouse.Frame(mouseframetest::DeviceOfSquare(3, 2));
        TSelectionManager& selection = *GetSelectionManager();
        std::vector<int32_t> marked;
        for (int set : {4, 5})
            for (int32_t square : selection.GetIndicatorSet(set).GetTiles()) marked.push_back(square);
        EXPECT_EQ(marked, (std::vector<int32_t>{3 + 2 * GetWorldGrid().GetWidth()})) << "the bench's one square";
        mController.GetDescriptionList().SetPlacementActive(false);
        mController.GetDescriptionList().SetPreset(nullptr);
    }
    TScreen::Close3D();
    selectiontest::EndSelectionManager();
}

// Of the room's two squares one would face the object's only hotspot into
// a wall: the automatic placement takes the other, whose hotspot is free.
TEST_F(ObjectPlacementTest, AutomaticPlacementPrefersTheSquareWhoseHotspotIsFree) {
    MakeIsland();
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Desk\nHotspot\nHotspotName=Front\n"
                                  "HotspotPosition=0,2,0\n---\nHealth=10\n---\n---\nNumInteractionSlots=1\n"
                                  "InteractionReason=UsingObject\nHotspotName=Front\n",
                                  "60602_Desk.desc");
    TPatternSet* set = ReadSet("FriendTileSet=Corridor\nTilePattern=1,1 for 60602\n*\n", "Desk.pat");
    TEntRoom* room = MakeRoom(2, 3, 2, 2);
    Tile(2, 3)->mFlags |= TileFlagSolid; // in front of (2, 2)
    GetGameRandom().SetSeed(1);
    ASSERT_TRUE(PlaceNewObjectInRoom(room, 60602, set, TVector3(0.0f, 0.0f, 0.0f)));
    TEntity* placed = LastPlacedObject();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(WorldToTile(placed->GetPosition()), Tile(3, 2));
}

TEST_F(ObjectPlacementTest, NothingIsPlacedWithoutAPatternSetARoomOrRoomToSpare) {
    MakeIsland();
    worldtest::AddDescription(60601, "Object", "Patternless");
    const TVector3 delivery(2.0f, 2.0f, 0.0f);
    // One square of floor, walled in.
    Paint(1, 7, 0, 7, mWall);
    Paint(0, 0, 1, 7, mWall);
    EXPECT_FALSE(PlaceNewObjectAt(60601, delivery)) << "no pattern set";
    EXPECT_FALSE(PlaceNewObjectAt(kBench, delivery)) << "no room";
    TEntRoom* room = MakeRoom(0, 0, 0, 0);
    EXPECT_TRUE(PlaceNewObjectInRoom(room, kBench, FindSceneryDescription(kBench)->GetPatternSet(), delivery));
    EXPECT_FALSE(PlaceNewObjectAt(kBench, delivery)) << "its one tile is taken";
    EXPECT_EQ(Benches().size(), 1u);
}

// A line sensor may stand on a tile only where its beam, turned as it is
// placed, reaches a wall: the player's placement, at the rotation chosen,
// puts it there or refuses.
TEST_F(ObjectPlacementTest, ALineSensorIsPlacedOnlyFacingAWall) {
    MakeIsland();
    MakeRoom(0, 3, 0, 7);
    Paint(4, 7, 0, 7, mWall);
    worldtest::AddDescriptionText("ObjType=Sensor\nObjName=Beam\n---\n---\n---\nSensorType=Line\n", "60602_Beam.desc");
    TPatternSet* set = ReadSet("FriendTileSet=Corridor\nTilePattern=1,1 for 60602\n*\n", "Beam.pat");
    auto sensorsOn = [](TGridTile* tile) {
        int count = 0;
        EntityHashTable.ForEach([&](TEntity* entity) {
            if (!entity->IsDestroyed() && entity->IsKindOf(ET_Sensor) && WorldToTile(entity->GetPosition()) == tile)
                ++count;
        });
        return count;
    };
    struct Case {
        const char* name;
        int rotation;
        bool placed;
    };
    for (const Case& c : {Case{"facing open ground to the grid's edge (+y)", 0, false},
                          Case{"facing away from the wall (-x)", 3, false}, Case{"facing the wall (+x)", 1, true}}) {
        mController.SetPlacementRotation(c.rotation);
        EXPECT_EQ(mController.TestPlacement(1, 3, set, true), c.placed) << c.name;
        EXPECT_EQ(mController.TestPlacement(1, 3, set, false), c.placed) << c.name;
        EXPECT_EQ(sensorsOn(Tile(1, 3)), c.placed ? 1 : 0) << c.name;
    }
}

TEST_F(ObjectPlacementTest, AddObjectPlacesAtTheDepotOfTheAcceptingSpawnPoint) {
    MakeIsland();
    MakeRoom(0, 7, 0, 7);
    worldtest::AddDescriptionText("ObjType=Vehicle\nObjName=Boat\n---\n---\nVehicleMovementSpeed=10\n---\n",
                                  "60610_Boat.desc");
    worldtest::AddDescriptionText("ObjType=Spawn\nObjName=Jetty\n---\n---\nVehicleDescriptionID=60610\n"
                                  "AcceptsEscapees=true\n",
                                  "60611_Jetty.desc");
    worldtest::AddDescription(60612, "Object", "Depot");
    auto* spawn = dynamic_cast<TEntSpawn*>(
        CreateEntity(60611, TVector3(0.0f, 0.0f, 0.0f), TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID()));
    ASSERT_NE(spawn, nullptr);
    spawn->AddToGame(GetGameSession()->GetNeutralPlayer());
    TEntity* depot =
        CreateEntity(60612, TVector3(6.0f, 8.0f, 0.0f), TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
    spawn->SetLinkedDepot(depot);
    consoletest::TConsoleTyping console;
    const std::string name = FindEntityDescription(kBench)->GetShortName().GetData();
    EXPECT_EQ(console.TypeOne("AddObject 2 60600"), "2 of " + name + " placed. 0 could not be placed");
    std::vector<TEntObject*> benches = Benches();
    ASSERT_EQ(benches.size(), 2u);
    for (TEntObject* bench : benches) {
        ASSERT_NE(CrateFor(bench), nullptr);
        EXPECT_EQ(CrateFor(bench)->GetPosition(), TVector3(6.0f, 8.0f, 0.0f));
    }
    spawn->SetLinkedDepot(nullptr);
}

TEST_F(ObjectPlacementTest, ASpilledSwagBagPutsTheObjectBackWhereItStood) {
    MakeIsland();
    MakeRoom(0, 7, 0, 7);
    worldtest::AddDescriptionText("ObjType=SwagBag\nObjName=Bag\n---\nHealth=10\n---\nItemType=SwagBag\n",
                                  "60620_Bag.desc");
    TEntity* stolen = CreateEntity(kBench, Tile(5, 6)->mCentre, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
    auto* bag = dynamic_cast<TEntSwagBag*>(
        CreateEntity(60620, Tile(1, 1)->mCentre, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID()));
    ASSERT_NE(bag, nullptr);
    bag->AddToGame(GetGameSession()->GetNeutralPlayer());
    bag->AddContent(stolen);
    stolen->Destroy(); // taken away in the bag
    bag->Spill();
    std::vector<TEntObject*> benches = Benches();
    ASSERT_EQ(benches.size(), 1u);
    EXPECT_EQ(WorldToTile(benches[0]->GetPosition()), Tile(5, 6)) << "back where it stood";
    ASSERT_NE(CrateFor(benches[0]), nullptr);
    EXPECT_EQ(CrateFor(benches[0])->GetPosition(), bag->GetPosition()) << "the crate lies where the bag spilled";
}

} // namespace

// --- The placing mode's placements ---

namespace {

constexpr uint32_t kDesk = 61110;
constexpr uint32_t kCamera = 61111;
constexpr uint32_t kTannoy = 61112;

// The cursor in the middle of the screen, the camera straight above a square.
class PlacingModeTest : public ObjectPlacementTest {
protected:
    PlacingModeTest() : mBuffer(&mKeyboard) {}
    void SetUp() override {
        ObjectPlacementTest::SetUp();
        GetGameSession()->SetLocalPlayer(&mLocal);
        MakeIsland();
        MakeRoom(0, 7, 0, 7);
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
    }
    void TearDown() override {
        mController.GetDescriptionList().SetPlacementActive(false);
        mController.GetDescriptionList().SetPreset(nullptr);
        GetWorldGrid().SetTutorialLevel(false);
        TScreen::Close3D();
        ObjectPlacementTest::TearDown();
    }
    static void LookAt(int column, int row) {
        const float x = 2.0f * float(column), y = 2.0f * float(row);
        GetGameCamera().SetView(TVector3(x, y, 20.0f), TVector3(x, y, 0.0f), TVector3(0.0f, 1.0f, 0.0f));
    }
    void HoldShift(bool held) {
        if (held)
            mKeyboard.KeyDown(KEY_LSHIFT);
        else
            mKeyboard.KeyUp(KEY_LSHIFT);
        mBuffer.SetModifierState();
    }
    void Choose(TEntityDescription* description) {
        mController.GetDescriptionList().SetPreset(description);
        mController.GetDescriptionList().SetPlacementActive(true);
    }
    // A bench placed on square (1, 2) over the default state.
    TEntObject* PlaceBench() {
        mController.PushUIState(&GetDefaultUIState(), -1);
        LookAt(1, 2);
        Choose(FindEntityDescription(kBench));
        return dynamic_cast<TEntObject*>(GetPlacingObjectState().PlaceObject());
    }
    // A full player of the test's: it has security networks.
    TPlayer mLocal{61002, true};
    TMouse mMouse;
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer;
};

// Shift keeps the choice for another placement, except for an object that
// is placed once at a time and in a tutorial level.
TEST_F(PlacingModeTest, ShiftKeepsTheChoiceUnlessTheObjectOrTheLevelForbidsIt) {
    auto* bench = static_cast<TEntSceneryDescription*>(FindEntityDescription(kBench));
    const struct {
        bool Shift, NoRepeat, Tutorial, Keeps;
    } cases[] = {
        {false, false, false, false},
        {true, false, false, true},
        {true, true, false, false},
        {true, false, true, false},
    };
    int square = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.Shift << " no repeat " << c.NoRepeat << " tutorial "
                                        << c.Tutorial);
        HoldShift(c.Shift);
        bench->mNoRepeatPlacement = c.NoRepeat;
        GetWorldGrid().SetTutorialLevel(c.Tutorial);
        LookAt(1 + 2 * square++, 2);
        Choose(bench);
        ASSERT_NE(GetPlacingObjectState().PlaceObject(), nullptr);
        EXPECT_EQ(mController.GetDescriptionList().IsPlacementActive(), c.Keeps);
    }
    bench->mNoRepeatPlacement = false;
    HoldShift(false);
}

// Cameras and tannoys join the player's current network: network 0 of a
// fresh game, then the one a newly placed desk founded and chose. The mode's
// frames leave the remembered network alone while it exists.
TEST_F(PlacingModeTest, CamerasAndTannoysJoinTheCurrentNetwork) {
    const struct {
        uint32_t id;
        const char* type;
    } kinds[] = {{kDesk, "SecurityDesk"}, {kCamera, "SecurityCamera"}, {kTannoy, "SecurityTannoy"}};
    for (const auto& kind : kinds) {
        worldtest::AddDescription(kind.id, kind.type, kind.type);
        const std::string tag = std::string(kind.type) + ".pat";
        ReadSet("FriendTileSet=Corridor\nFullRotationSymmetry\nTilePattern=1,1 for " + std::to_string(kind.id) +
                    "\n*\n",
                tag.c_str());
    }
    TSecurityNetworks* networks = mLocal.GetSecurityNetworks();
    ASSERT_EQ(networks->GetSelectedNetwork(), 0);
    GetPlacingObjectState().Enter(TUIState::EnterPushed);
    for (int frame = 0; frame < 10; ++frame) GetPlacingObjectState().Update();
    auto place = [&](uint32_t id, int column) {
        Choose(FindEntityDescription(id));
        LookAt(column, 1);
        return dynamic_cast<TEntObject*>(GetPlacingObjectState().PlaceObject());
    };
    TEntObject* camera = place(kCamera, 1);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetSecurityID(), 0);
    const auto& cameras = networks->GetNetwork(0)->GetCameras();
    EXPECT_NE(std::find(cameras.begin(), cameras.end(), camera), cameras.end());

    TEntObject* desk = place(kDesk, 3);
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(desk->GetSecurityID(), 1) << "a desk founds the first free network";
    EXPECT_EQ(networks->GetSelectedNetwork(), 1);
    TEntObject* tannoy = place(kTannoy, 5);
    ASSERT_NE(tannoy, nullptr);
    EXPECT_EQ(tannoy->GetSecurityID(), 1);
}

// A camera's ghost brings its view cone into the world just above the
// floor, facing where the camera placed with that turn faces; taking the
// ghost away takes the cone.
TEST_F(PlacingModeTest, ACamerasGhostShowsItsViewConeFacingThePlacement) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "cam.gr2") return false;
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    worldtest::AddDescriptionText("ObjType=SecurityCamera\nObjName=Cam\nFilename=cam.gr2\n---\n---\n---\n---\n",
                                  "61111_Cam.desc");
    TPatternSet* set = ReadSet("FriendTileSet=Corridor\nTilePattern=1,1 for 61111\n*\n", "Cam.pat");
    for (int rotation : {0, 1, 2, 3}) {
        SCOPED_TRACE(rotation);
        LookAt(1 + rotation, 3);
        mController.SetPlacementRotation(rotation);
        mController.PlaceGhost(set);
        ASSERT_NE(mController.GetGhost(), nullptr);
        TSecurityCameraBeam* cone = mController.GetGhostExtra();
        ASSERT_NE(cone, nullptr);
        EXPECT_TRUE(cone->IsShown());
        EXPECT_NEAR(cone->GetOrigin().z, 0.1f, 1e-5f);
        const TVector3 facing = cone->GetFacing();
        EXPECT_FLOAT_EQ(facing.z, 0.0f);

        Choose(FindEntityDescription(61111));
        auto* camera = dynamic_cast<TEntObject*>(GetPlacingObjectState().PlaceObject());
        ASSERT_NE(camera, nullptr);
        TVector3 placed;
        camera->GetOrientation().GetUnitYRotVector(placed);
        EXPECT_NEAR(facing.x, placed.x, 1e-4f);
        EXPECT_NEAR(facing.y, placed.y, 1e-4f);
        const TMatrix4& ghost = mController.GetGhost()->GetWorldTrans();
        const TMatrix4& model = camera->GetClump()->GetWorldTrans();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j) EXPECT_NEAR(ghost[i][j], model[i][j], 1e-4f) << "row " << i << " column " << j;
    }
    mController.RemoveGhost();
    EXPECT_EQ(mController.GetGhostExtra(), nullptr);
    EXPECT_EQ(mController.GetGhost(), nullptr);
    TElementClump::SetModelSource(nullptr);
}

// With Shift held desks are placed one after another, each on a network
// of its own, until the desk that takes the last free network ends it.
TEST_F(PlacingModeTest, TheDeskThatTakesTheLastFreeNetworkClearsTheChoice) {
    worldtest::AddDescription(kDesk, "SecurityDesk", "Desk");
    ReadSet("FriendTileSet=Corridor\nFullRotationSymmetry\nTilePattern=1,1 for 61110\n*\n", "Desk.pat");
    TSecurityNetworks* networks = mLocal.GetSecurityNetworks();
    ASSERT_NE(networks, nullptr);
    int freeNetworks = 0;
    for (int32_t i = 0; i < TSecurityNetworks::kNetworkCount; ++i) freeNetworks += networks->HasNetwork(i) ? 0 : 1;
    ASSERT_GT(freeNetworks, 1);
    HoldShift(true);
    Choose(FindEntityDescription(kDesk));
    GetPlacingObjectState().Enter(TUIState::EnterPushed);
    Choose(FindEntityDescription(kDesk));
    for (int desk = 0; desk < freeNetworks; ++desk) {
        EXPECT_TRUE(mController.GetDescriptionList().IsPlacementActive()) << "desk " << desk;
        LookAt(desk % 4 * 2, desk / 4 * 2 + 1);
        auto* placed = dynamic_cast<TEntObject*>(GetPlacingObjectState().PlaceObject());
        ASSERT_NE(placed, nullptr) << "desk " << desk;
        EXPECT_TRUE(networks->HasNetwork(placed->GetSecurityID()));
    }
    EXPECT_EQ(networks->FindFreeNetwork(), -1);
    EXPECT_FALSE(mController.GetDescriptionList().IsPlacementActive()) << "shift held, but no network is left";
    HoldShift(false);
}

} // namespace

// --- Moving a placed object ---

namespace {

TEST_F(PlacingModeTest, MovingAPlacedObjectPutsItOnTheSquareUnderTheCursor) {
    TEntObject* bench = PlaceBench();
    ASSERT_NE(bench, nullptr);
    const TVector3 before = bench->GetPosition();
    StartMoveObject(bench);
    ASSERT_EQ(mController.GetUIState(-1), &GetMoveObjectState());
    ASSERT_NE(GetMoveObjectState().GetMover(), nullptr);
    EXPECT_EQ(GetTopMoveObjectStateObject(), bench);
    EXPECT_EQ(GetMoveObjectState().GetClickAction(1).mAction, &GetRotatePlacementAction());

    LookAt(5, 5);
    TClickActionChoice move = GetMoveObjectState().GetClickAction(0);
    ASSERT_TRUE(move.mEnabled);
    move.mAction->Execute(&mController);
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState()) << "a move ends the state";
    ASSERT_EQ(Benches().size(), 1u) << "the placement's copy is gone";
    EXPECT_EQ(Benches()[0], bench);
    EXPECT_NE(bench->GetPosition(), before);
    EXPECT_NEAR(bench->GetPosition().x, 10.0f, 2.0f);
    EXPECT_NEAR(bench->GetPosition().y, 10.0f, 2.0f);
}

// A placed object is indexed by the grid's buckets once, follows its moves,
// and leaves them when it leaves the game or is destroyed.
TEST_F(PlacingModeTest, APlacedObjectIsFoundInTheBucketsOfItsSquareUntilItGoes) {
    TWorldLayout& grid = GetWorldGrid();
    auto entries = [&](const TEntity* entity) {
        size_t count = 0;
        for (const std::vector<void*>& cell : grid.GetEntityBuckets().mCells)
            count += size_t(std::count(cell.begin(), cell.end(), entity));
        return count;
    };
    auto foundAt = [&](const TEntity* entity, const TVector3& at) {
        std::vector<TEntity*> found;
        grid.FindEntitiesInBucketAt(at, ET_Object, found);
        return std::count(found.begin(), found.end(), entity);
    };
    TEntObject* bench = PlaceBench();
    ASSERT_NE(bench, nullptr);
    const TVector3 before = bench->GetPosition();
    EXPECT_EQ(foundAt(bench, before), 1);
    const size_t cells = entries(bench);
    EXPECT_GE(cells, 1u);

    StartMoveObject(bench);
    LookAt(5, 5);
    GetMoveObjectState().GetClickAction(0).mAction->Execute(&mController);
    ASSERT_NE(bench->GetPosition(), before);
    EXPECT_EQ(foundAt(bench, bench->GetPosition()), 1) << "found where it was moved to";
    EXPECT_EQ(entries(bench), cells) << "nothing left behind where it stood, nothing added twice";

    bench->MarkRemovedFromGame();
    EXPECT_EQ(entries(bench), 0u) << "out of the game, out of the buckets";
    bench->SetPosition(bench->GetPosition());
    EXPECT_EQ(entries(bench), 0u) << "a move out of the game does not bring it back";
    bench->MarkAddedToGame();
    EXPECT_EQ(foundAt(bench, bench->GetPosition()), 1);
    bench->MarkAddedToGame();
    EXPECT_EQ(entries(bench), cells) << "already in game: no second entry";

    bench->AddRef();
    bench->Destroy();
    EXPECT_EQ(entries(bench), 0u) << "a destroyed object is found nowhere";
    bench->Release();
}

// An item is moved with the right button (the left one leaves) to a free
// square; a square with another item on it takes none. The pointer and the
// buttons go through the controller's mouse pass.
TEST_F(PlacingModeTest, AnItemGoesToAFreeSquareByAMoveOrderAndTheRightButton) {
    using namespace mouseframetest;
    CreateGameTaskManager();
    CreateMinionOrderManager();
    TGameMouse mouse(mController);
    ASSERT_TRUE(mouse.IsStarted());
    auto* crate = dynamic_cast<TEntItem*>(
        CreateEntity(kCrate, GetWorldGrid().GetTile(1, 2)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(crate, nullptr);
    crate->AddToGame(Player());
    auto* other = dynamic_cast<TEntItem*>(
        CreateEntity(kCrate, GetWorldGrid().GetTile(3, 3)->mCentre, kIdentityOrientation, NewEntityID()));
    other->AddToGame(Player());
    StartMoveObject(crate);
    ASSERT_EQ(mController.GetUIState(-1), &GetMoveObjectState());
    ASSERT_TRUE(GetMoveObjectState().IsItem());
    ASSERT_NE(dynamic_cast<TItemMover*>(GetMoveObjectState().GetMover()), nullptr);
    EXPECT_EQ(GetMoveObjectState().GetClickAction(0).mAction, &GetPopStateAction());

    LookAt(4, 4);
    mouse.Frame(TVector2(0.5f, 0.5f)); // the scene takes the camera's view
    mouse.Click(DeviceOfSquare(3, 3), 1);
    EXPECT_EQ(mController.GetCursorRecord().mGridX, 3);
    EXPECT_EQ(mController.GetUIState(-1), &GetMoveObjectState()) << "another item lies there";
    EXPECT_EQ(crate->GetStoreOrder(), nullptr);
    mouse.Click(DeviceOfSquare(5, 5), 1);
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState());
    auto* order = dynamic_cast<TMoveItemOrder*>(crate->GetStoreOrder());
    ASSERT_NE(order, nullptr) << "the item's new move order";
    DestroyAllEntities();
    DestroyMinionOrderManager();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
}

// A blueprint that is placed again is gone and the placing mode opens over
// the default state with the furniture of its square's room.
TEST_F(PlacingModeTest, ReplacingABlueprintDestroysItAndOpensThePlacingModeForItsRoom) {
    TEntObject* bench = PlaceBench();
    ASSERT_NE(bench, nullptr);
    mController.GetDescriptionList().SetPlacementActive(false);
    bench->SetStatus(8);
    ReplaceBlueprintObject(bench);
    EXPECT_TRUE(bench->IsDestroyed());
    EXPECT_EQ(mController.GetUIState(-1), &GetPlacingObjectState());
    EXPECT_EQ(mController.GetUIState(0), &GetDefaultUIState());
    EXPECT_EQ(mController.GetDescriptionList().GetCategory(), TEntityDescriptionList::CategoryFurniture);
}

// An object in delivery is placed again as a new blueprint that takes over
// the delivery: an object being moved is linked with the new blueprint and
// its old blueprint goes; an object waiting for its crate hands the crate
// to the new blueprint and goes; one built at once is only moved.
TEST_F(PlacingModeTest, AnObjectInDeliveryIsPlacedAgainAsANewBlueprintThatTakesOverTheDelivery) {
    CreateGameTaskManager();
    CreateMinionOrderManager();
    mController.PushUIState(&GetDefaultUIState(), -1);
    auto* description = static_cast<TEntSceneryDescription*>(FindEntityDescription(kBench));
    auto place = [&](int column, int row) {
        LookAt(column, row);
        Choose(description);
        auto* object = dynamic_cast<TEntObject*>(GetPlacingObjectState().PlaceObject());
        mController.GetDescriptionList().SetPlacementActive(false);
        return object;
    };
    auto crateAt = [&](int column, int row) {
        auto* crate = dynamic_cast<TEntItem*>(
            CreateEntity(kCrate, GetWorldGrid().GetTile(column, row)->mCentre, kIdentityOrientation, NewEntityID()));
        crate->AddToGame(Player());
        return crate;
    };
    // Moves the object in delivery to the square and gives the new blueprint.
    auto moveTo = [&](TEntObject* object, int column, int row) -> TEntObject* {
        StartMoveObject(object);
        EXPECT_NE(dynamic_cast<TDeliveryMover*>(GetMoveObjectState().GetMover()), nullptr);
        LookAt(column, row);
        TClickActionChoice move = GetMoveObjectState().GetClickAction(0);
        EXPECT_TRUE(move.mEnabled);
        if (!move.mEnabled) return nullptr;
        move.mAction->Execute(&mController);
        EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState());
        TEntObject* found = nullptr;
        for (TEntObject* bench : Benches())
            if (WorldToTile(bench->GetPosition()) == GetWorldGrid().GetTile(column, row)) found = bench;
        return found;
    };

    // A greenprint moved again whose partner is the object it replaces: the
    // old greenprint gives way, unless the partner is in build state 8, when
    // the partner goes and the blueprint takes its state.
    struct TPartnerCase {
        const char* what;
        int row;
        int32_t partnerStatus;
        int targetRow;
        bool partnerGoes;
    };
    for (const TPartnerCase& c : {TPartnerCase{"an object being moved", 2, 2, 5, false},
                                  TPartnerCase{"an object whose partner is in build state 8", 6, 8, 3, true}}) {
        SCOPED_TRACE(c.what);
        TEntObject* old = place(1, c.row);
        TEntObject* greenprint = place(3, c.row);
        ASSERT_TRUE(old && greenprint);
        greenprint->SetMovePartner(old);
        old->SetMovePartner(greenprint);
        greenprint->SetStatus(7);
        old->SetStatus(c.partnerStatus);
        ASSERT_EQ(TDeliveryMover::HeldFor(greenprint), old) << "the mover works on the partner";
        TEntObject* blueprint = moveTo(greenprint, 5, c.targetRow);
        ASSERT_NE(blueprint, nullptr);
        EXPECT_NE(blueprint, old);
        TEntObject* gone = c.partnerGoes ? old : greenprint;
        TEntObject* kept = c.partnerGoes ? greenprint : old;
        EXPECT_TRUE(gone->IsDestroyed());
        EXPECT_FALSE(kept->IsDestroyed());
        EXPECT_EQ(blueprint->GetStatus(), c.partnerGoes ? 8 : 7);
        if (!c.partnerGoes) {
            EXPECT_EQ(old->GetStatus(), 2);
            EXPECT_EQ(blueprint->GetMovePartner(), old);
            EXPECT_EQ(old->GetMovePartner(), blueprint);
        }
        kept->Destroy();
        blueprint->Destroy();
    }
    {
        SCOPED_TRACE("an object waiting for its crate");
        TEntObject* waiting = place(1, 4);
        ASSERT_NE(waiting, nullptr);
        TEntItem* crate = crateAt(0, 0);
        waiting->SetMovePartner(crate);
        waiting->SetStatus(7);
        ASSERT_EQ(TDeliveryMover::HeldFor(waiting), waiting);
        TEntObject* blueprint = moveTo(waiting, 5, 1);
        ASSERT_NE(blueprint, nullptr);
        EXPECT_NE(blueprint, waiting);
        EXPECT_TRUE(waiting->IsDestroyed());
        EXPECT_EQ(blueprint->GetStatus(), 7);
        EXPECT_EQ(blueprint->GetMovePartner(), crate);
        EXPECT_EQ(crate->GetEarmarkedForEntityID(), blueprint->GetEntityID());
        blueprint->Destroy();
    }
    {
        SCOPED_TRACE("an object built at once");
        description->mBuiltInstantly = true;
        TEntObject* waiting = place(6, 2);
        ASSERT_NE(waiting, nullptr);
        TEntItem* crate = crateAt(0, 1);
        waiting->SetMovePartner(crate);
        waiting->SetStatus(7);
        TEntObject* moved = moveTo(waiting, 2, 6);
        description->mBuiltInstantly = false;
        EXPECT_EQ(moved, waiting) << "the same object, moved";
        EXPECT_EQ(waiting->GetMovePartner(), crate);
        EXPECT_EQ(Benches().size(), 1u) << "no copy is left";
    }
    DestroyAllEntities();
    DestroyMinionOrderManager();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
}

} // namespace
