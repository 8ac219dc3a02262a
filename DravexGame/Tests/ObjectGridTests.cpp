// Objects on the grid: their computed status in rooms, staffing and
// demolition orders switching slaves, the blocking verdict of touching
// clusters, and the express lane a data bank keeps clear.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>

namespace {

using namespace ordertest;

// Places objects on a floor of 12 by 12 tiles and checks how they and the grid affect each other.
// The fixture registers a few descriptions, puts objects on tiles by hand and reshapes the floor
// with rock, after which rooms and areas are rebuilt. On that ground the tests follow room status
// and demolition orders down to slave objects, judge which objects cut off a way, and watch lanes,
// hotspots, bonuses, links and crushing. Work that an object does in its own frame needs a step of
// the game clock and a call to Process.
constexpr uint32_t kMaster = 5100;
constexpr uint32_t kSlave = 5101;
constexpr uint32_t kPlain = 5102;
constexpr uint32_t kBlock = 5103;
constexpr uint32_t kBank = 5104;

class ObjectGridTest : public TOrderWorldFixture {
protected:
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        // The number that starts each file name is the ID by which the description is asked for:
        // 05100 is kMaster. Tests that add descriptions of their own use the numbers from 05105
        // on.
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Master\n---\nHealth=100\nIsMaster\n", "05100_M.desc");
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Slave\n---\nHealth=100\nIsSlave\n", "05101_S.desc");
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Plain\n---\nHealth=100\n", "05102_P.desc");
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Block\n---\nHealth=100\nBlocksTiles=true\n",
                                      "05103_B.desc");
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Bank\nHotspot\nHotspotName=Work\n"
                                      "HotspotPosition=0,2,0\n---\nHealth=100\nIsResearchDataBank\n",
                                      "05104_D.desc");
    }
    // An in-service object standing on (and occupying) its tile.
    TEntObject* Place(uint32_t description, int x, int y) {
        // Ties object and tile together from both sides: the object lists the tile, and the tile
        // names its occupant and carries the finished flag. Tests that undo a placement by hand
        // have to undo both. Just one tile is covered; a larger object needs its further tiles
        // added in the same way. The ID must belong to an object description, as the cast is used
        // unchecked.
        auto* object = dynamic_cast<TEntObject*>(
            CreateEntity(description, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID()));
        object->AddToGame(Player());
        object->GetCoveredTiles().push_back(Tile(x, y));
        Tile(x, y)->mOccupant = object;
        Tile(x, y)->mFlags |= TileFlagFinishedObject;
        return object;
    }
    // Rock everywhere but one corridor along row 5, rebuilt into areas.
    TEntRoom* Corridor() {
        // Expects the room of tile (0, 0) to hold the whole floor, and the objects to be placed
        // already, since their tiles are found through mOccupant. Tiles leave the room before rock
        // is painted over them.
        TEntRoom* room = Tile(0, 0)->mRoom;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                if (y != 5) room->RemoveTile(Tile(x, y));
        Paint(0, 11, 0, 4, mRock);
        Paint(0, 11, 6, 11, mRock);
        room = Tile(0, 5)->mRoom;
        // The blocking objects' tiles hold no floor to walk on.
        for (int x = 0; x < 12; ++x)
            if (dynamic_cast<TEntObject*>(Tile(x, 5)->mOccupant) &&
                static_cast<TEntObject*>(Tile(x, 5)->mOccupant)->GetObjectDescription()->mBlocksTiles)
                room->RemoveTile(Tile(x, 5));
        // The room is looked up again from the west end, because taking out the blocked tiles may
        // have changed which room holds it. The east end is refreshed too when it belongs to
        // another room. The west room is returned.
        room = Tile(0, 5)->mRoom;
        room->Refresh(true);
        if (Tile(11, 5)->mRoom && Tile(11, 5)->mRoom != room) Tile(11, 5)->mRoom->Refresh(true);
        return room;
    }
    // Rock over a rectangle of the room's floor, the room's areas rebuilt.
    void RockOver(int x0, int x1, int y0, int y1) {
        // The room is found through tile (0, 0), so the rectangle must leave that tile alone. It
        // may include tiles that an earlier call has already taken out, as the hotspot test does.
        TEntRoom* room = Tile(0, 0)->mRoom;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) room->RemoveTile(Tile(x, y));
        Paint(x0, x1, y0, y1, mRock);
        room->Refresh(true);
    }
    // Steps game time by hand; what objects do by the clock stands still until a test moves it.
    enttest::TGameTimeStepper mClock;
};

TEST_F(ObjectGridTest, ComputedStatusFollowsTheRoomOfMastersAndSlaves) {
    TEntObject* master = Place(kMaster, 3, 3);
    TEntObject* slave = Place(kSlave, 4, 3);
    TEntObject* plain = Place(kPlain, 5, 3);
    TEntObject* outside = Place(kMaster, 6, 3);
    // The object still stands on the room's floor, but with no covered tiles it counts as outside:
    // the status goes by the covered tiles, not by the position.
    outside->GetCoveredTiles().clear();
    TEntRoom* room = Tile(3, 3)->mRoom;
    ASSERT_NE(room, nullptr);

    struct Case {
        const char* name;
        bool staffed, deleting;
        int32_t master, slave, plain;
    };
    // In the last case the room stays staffed, so the pending deletion alone accounts for the 1.
    // Plain objects keep 0 throughout.
    for (const Case& c : {Case{"ready room", true, false, 0, 0, 0}, Case{"switched off", false, false, 1, 1, 0},
                          Case{"being deleted", true, true, 1, 1, 0}}) {
        room->SetStaffed(c.staffed);
        room->SetDeletionPending(c.deleting);
        EXPECT_EQ(master->ComputeStatus(), c.master) << c.name;
        EXPECT_EQ(slave->ComputeStatus(), c.slave) << c.name;
        EXPECT_EQ(plain->ComputeStatus(), c.plain) << c.name;
        EXPECT_EQ(outside->ComputeStatus(), 0) << c.name << ": outside any room";
    }
    room->SetDeletionPending(false);
}

TEST_F(ObjectGridTest, StaffingAndDemolitionOrdersSwitchTheSlaves) {
    TEntObject* master = Place(kMaster, 3, 3);
    TEntObject* slave = Place(kSlave, 4, 3);
    TEntObject* plain = Place(kPlain, 5, 3);
    // A known start, so that each later change comes from the room's orders.
    for (TEntObject* object : {master, slave, plain}) object->SetStatus(0);
    TEntRoom* room = Tile(3, 3)->mRoom;
    room->SetStaffed(false);
    EXPECT_EQ(slave->GetStatus(), 1) << "unstaffed, the slave is switched off";
    // ComputeStatus would give a master 1 in an unstaffed room, but the order itself writes only
    // to the slaves; the master's stored status stays as it was.
    EXPECT_EQ(master->GetStatus(), 0);
    EXPECT_EQ(plain->GetStatus(), 0);
    room->GetStaffing().SetStaffed(true);
    EXPECT_EQ(slave->GetStatus(), 0);

    // Switched off by hand before the order, to show that cancelling a demolition also switches on
    // an object the order had not switched off.
    plain->SetStatus(1);
    room->SetDeletionPending(true);
    room->SetDeletionPending(true);
    EXPECT_EQ(CountEvents(EVENT_ROOM_DEMOLITION_ORDERED), 1u) << "one order, one event";
    EXPECT_EQ(slave->GetStatus(), 1);
    ASSERT_NE(room->GetDeletionTag(), nullptr);
    TTagIcon* tag = room->GetDeletionTag();
    // The room lets go of its tag when the order is cancelled; this reference keeps the tag
    // readable for the check that it is no longer shown.
    tag->AddRef();
    EXPECT_EQ(tag->GetTexture(), TResource::StrToID("Indicator_Tag_Destroy_01.tga"));

    room->SetDeletionPending(false);
    EXPECT_EQ(slave->GetStatus(), 0) << "cancelled, the room works again";
    EXPECT_EQ(plain->GetStatus(), 0) << "a switched-off object is switched back on";
    EXPECT_EQ(master->GetStatus(), 0);
    EXPECT_EQ(room->GetDeletionTag(), nullptr);
    EXPECT_FALSE(tag->IsShown());
    tag->Release();
}

// A room saved with its demolition pending: its slaves' records hold them
// switched off, and the room's own record, read after them, leaves them so.
TEST_F(ObjectGridTest, ARoomLoadedWithItsDemolitionPendingLeavesItsSlavesOff) {
    TEntObject* slave = Place(kSlave, 4, 3);
    slave->SetStatus(0);
    TEntRoom* room = Tile(4, 3)->mRoom;
    // Read before the room is destroyed, as the new room is made from the same description.
    const uint32_t roomDescription = room->GetDescription()->GetDescriptionID();
    room->SetDeletionPending(true);
    ASSERT_EQ(slave->GetStatus(), 1);
    const std::string record = enttest::SavedRecord(room);
    // Without the order's ID in the record the load below would have no pending demolition to
    // restore, and the test would show nothing.
    ASSERT_NE(record.find("RoomDeletionOrderID="), std::string::npos) << record;
    room->Destroy();
    slave->SetStatus(1); // as the slave's own record holds it

    TEntity* loaded = CreateEntityAtOrigin(roomDescription, NewEntityID());
    ASSERT_NE(loaded, nullptr);
    enttest::TTextSource source(record);
    ASSERT_TRUE(loaded->Load(source.Filter()));
    // A load that treated the room as working would have switched the slave back to 0.
    EXPECT_EQ(slave->GetStatus(), 1) << "still off: the demolition is pending";
    loaded->Destroy();
}

TEST_F(ObjectGridTest, AClusterClosingTheCorridorBlocksUntilOneGoes) {
    TEntObject* west = Place(kBlock, 5, 5);
    TEntObject* east = Place(kBlock, 6, 5);
    TEntObject* plain = Place(kPlain, 9, 5);
    Corridor();
    ASSERT_NE(Tile(4, 5)->mArea, nullptr);
    ASSERT_NE(Tile(7, 5)->mArea, nullptr);
    ASSERT_NE(Tile(4, 5)->mArea, Tile(7, 5)->mArea) << "the objects split the corridor";

    // Asked of one object only, yet the verdict reaches the whole cluster: west and east together
    // part tiles 0 to 4 from tiles 7 to 11.
    west->UpdateBlockingPaths();
    EXPECT_TRUE(west->IsBlockingPaths());
    EXPECT_TRUE(east->IsBlockingPaths()) << "every member of the cluster";
    plain->UpdateBlockingPaths();
    EXPECT_FALSE(plain->IsBlockingPaths()) << "only blocking descriptions are judged";
    std::vector<TEntObject*> adjacent;
    west->CollectAdjacentObjects(adjacent);
    // Neither the object itself nor the plain one three tiles further on is listed.
    EXPECT_EQ(adjacent, (std::vector<TEntObject*>{east}));

    // Deleting one recomputes its neighbours.
    east->Destroy();
    EXPECT_FALSE(west->IsBlockingPaths());
}

// A blocking object standing in the corridor's room keeps its tile solid
// and unlinked; destroyed, it leaves the corridor passable again at once.
TEST_F(ObjectGridTest, ADestroyedBlockingObjectOpensItsCorridorAgain) {
    TEntObject* block = Place(kBlock, 5, 5);
    TEntRoom* room = Corridor();
    // Corridor took the object's tile out of the room. It is put back here, and the links and
    // areas are rebuilt, so that the object alone keeps the tile shut.
    room->AddTile(Tile(5, 5));
    GetWorldGrid().UpdateNeighbourLinks(0, 11, 0, 11);
    room->Refresh(true);
    ASSERT_TRUE(Tile(5, 5)->IsSolid());
    ASSERT_FALSE(GetWorldGrid().AreTilesConnected(Tile(4, 5), Tile(6, 5), 2)) << "the object cuts the corridor";
    // No refresh follows in the test: Destroy itself has to relink the tile and rejoin the two
    // halves.
    block->Destroy();
    EXPECT_FALSE(Tile(5, 5)->IsSolid());
    bool linked = false;
    // A missing link is a null entry, so one entry that is not null is enough.
    for (TGridTile* neighbour : Tile(5, 5)->mNeighbours) linked = linked || neighbour;
    EXPECT_TRUE(linked);
    EXPECT_TRUE(GetWorldGrid().AreTilesConnected(Tile(4, 5), Tile(6, 5), 2));
}

// The flood joins a diagonal neighbour only when one of the two ring tiles
// beside that corner is open. A 1 x 2 object shows which two those are: for
// the corner before its first column and row, the tile above its first row
// and the tile left of it.
TEST_F(ObjectGridTest, TheClusterFloodJoinsADiagonalOnlyPastAnOpenTileBesideTheCorner) {
    struct Case {
        const char* name;
        int x1, y1;       // the far covered tile; the first is (5, 5)
        int openX, openY; // the one open ring tile near the corner (4, 4)
        bool joins;
    };
    const Case cases[] = {
        {"1x2, open left of the first row", 5, 6, 4, 5, true},
        {"1x2, open left of the last row only", 5, 6, 4, 6, false},
        {"1x2, open above", 5, 6, 5, 4, true},
        {"2x1, open left", 6, 5, 4, 5, true},
        {"2x1, open below the far column only", 6, 5, 6, 4, false},
    };
    // In the first case the object covers (5, 5) and (5, 6). Open floor at (4, 5) touches the
    // corner (4, 4), so the diagonal object joins. In the second the open tile is (4, 6), beside
    // the last row and away from that corner, so it does not.
    for (const Case& c : cases) {
        // Painting the whole block with rock wipes out the open tile of the case before.
        Paint(3, 7, 3, 7, mRock);
        Paint(c.openX, c.openX, c.openY, c.openY, mFloor);
        TEntObject* object = Place(kBlock, 5, 5);
        // Place covers a single tile, so the second one is tied to the object by hand.
        object->GetCoveredTiles().push_back(Tile(c.x1, c.y1));
        Tile(c.x1, c.y1)->mOccupant = object;
        Tile(c.x1, c.y1)->mFlags |= TileFlagFinishedObject;
        TEntObject* diagonal = Place(kBlock, 4, 4);
        std::vector<TEntObject*> cluster;
        object->ComputeBlocking(cluster);
        EXPECT_EQ(std::find(cluster.begin(), cluster.end(), diagonal) != cluster.end(), c.joins) << c.name;
        for (TEntObject* placed : {object, diagonal}) {
            // Both sides of the tie are undone before Destroy, so the next case finds the same
            // tiles without occupants.
            for (TGridTile* tile : placed->GetCoveredTiles()) tile->mOccupant = nullptr;
            placed->GetCoveredTiles().clear();
            placed->Destroy();
        }
    }
}

TEST_F(ObjectGridTest, ADataBankKeepsItsLaneClearUntilItIsDestroyed) {
    TEntObject* bank = Place(kBank, 5, 2);
    bank->SetPosition(Tile(5, 2)->mCentre);
    EXPECT_TRUE(bank->GetExpressLaneTiles().empty());
    // Retiling asks for the lane; the bank's next frame lays it.
    TEntObject::NotifyGridChanged();
    mClock.Step(0.1);
    bank->Process();
    // A copy, since the tiles are checked again after the bank is gone.
    const std::vector<TGridTile*> lane = bank->GetExpressLaneTiles();
    ASSERT_FALSE(lane.empty());
    // The hotspot lies 2 units in front of the bank, and a tile measures 2 units, so from (5, 2)
    // it falls on (5, 3).
    EXPECT_EQ(lane.front(), Tile(5, 3)) << "the hotspot's tile first";
    for (TGridTile* tile : lane) EXPECT_TRUE(tile->IsBlocked());
    bank->Destroy();
    for (TGridTile* tile : lane) EXPECT_FALSE(tile->IsBlocked());
}

TEST_F(ObjectGridTest, OnlyAnObjectWhoseDescriptionBlocksTilesClosesItsTile) {
    // Both tiles get an occupant and the finished flag from Place; the descriptions alone make the
    // difference.
    Place(kBlock, 3, 3);
    Place(kPlain, 4, 3);
    EXPECT_TRUE(Tile(3, 3)->IsBlockedByObject());
    EXPECT_FALSE(Tile(3, 3)->IsTraversable());
    EXPECT_FALSE(Tile(4, 3)->IsBlockedByObject());
    EXPECT_TRUE(Tile(4, 3)->IsTraversable());
}

TEST_F(ObjectGridTest, AHotspotOnRockUsesTheFreeTileBesideItAndWithoutOneIsUnusable) {
    // The seat lies three tiles in front of the desk, on tile (5, 6).
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Desk\nHotspot\nHotspotName=Seat\nHotspotPosition=0,6,0\n"
                                  "---\nHealth=100\n---\n---\nNumInteractionSlots=1\nInteractionReason=Working\n"
                                  "HotspotName=Seat\n",
                                  "05107_Desk.desc");
    TEntObject* desk = Place(5107, 5, 3);
    TInteractionSlot* slot = desk->GetInteractionSlot(0);
    TEntMinion* minion = Minion(1, 1);
    EXPECT_EQ(slot->GetHotspotTile(true), Tile(5, 6));
    EXPECT_TRUE(slot->IsReachableFrom(minion));
    desk->UpdateOrders();
    ASSERT_NE(slot->GetOrder(), nullptr) << "a standing order while the seat is reached from the depot";

    // With the seat under rock, the four tiles beside it are equally near, and (5, 5) is the first
    // one found.
    RockOver(5, 5, 6, 6);
    EXPECT_EQ(slot->GetHotspotTile(true), Tile(5, 5)) << "the nearest free tile, the first of equals";
    EXPECT_EQ(slot->GetHotspotStandTile(true), Tile(5, 5));
    EXPECT_TRUE(slot->IsHotspotReachable());

    // Now the seat and the full ring around it are rock. Tile (5, 4) is still free, but the search
    // does not reach that far, so the slot has no tile at all.
    RockOver(4, 6, 5, 7);
    EXPECT_EQ(slot->GetHotspotTile(true), nullptr);
    EXPECT_EQ(slot->GetHotspotTile(false), nullptr);
    EXPECT_FALSE(slot->IsHotspotReachable());
    EXPECT_FALSE(slot->IsReachableFrom(minion));
    int32_t index = -1;
    EXPECT_FALSE(desk->FindFreeInteractionSlot(Working, index));
    EXPECT_FALSE(desk->IsAccessible());
    // The standing order made earlier is withdrawn once the seat can no longer be reached.
    desk->UpdateOrders();
    EXPECT_EQ(slot->GetOrder(), nullptr);
}

} // namespace

namespace {

TEST_F(ObjectGridTest, ObjectsInServiceAddTheirPopulationBonusAndTellTheScriptsTheyAreValid) {
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Bunk\n---\nHealth=100\nPopulationBonus=3\n",
                                  "05105_Bunk.desc");
    int32_t before = Player()->GetPopulationBonus();
    // Clears out older events, so the count of one belongs to the bunk alone. The population
    // figure is likewise taken before the bunk exists.
    GetATNManager()->ClearEvents();
    TEntObject* bunk = Place(5105, 3, 3);
    EXPECT_EQ(CountEvents(EVENT_OBJECT_BECOMING_VALID), 1u);
    mClock.Step(0.1);
    bunk->Process();
    EXPECT_EQ(Player()->GetPopulationBonus(), before + 3);
    bunk->Process();
    EXPECT_EQ(Player()->GetPopulationBonus(), before + 3) << "applied once";
    // The event comes with the status change itself, but the bonus is only taken back in the next
    // Process.
    bunk->SetStatus(8);
    EXPECT_EQ(CountEvents(EVENT_OBJECT_BECOMING_INVALID), 1u) << "a blueprint is not counted";
    bunk->Process();
    EXPECT_EQ(Player()->GetPopulationBonus(), before);
    bunk->SetStatus(0);
    // The bonus is in force again here, so the last check shows that Destroy takes it off without
    // a further frame.
    bunk->Process();
    bunk->Destroy();
    EXPECT_EQ(Player()->GetPopulationBonus(), before);
}

TEST_F(ObjectGridTest, BoostingAndCollectingFollowTheManipulationOrder) {
    TEntObject* object = Place(kPlain, 3, 3);
    // The search starts from tile (6, 6), so the object is found by its description and not by
    // standing at that point.
    TEntObject* found = FindObjectOfDescription(object->GetDescription(), Tile(6, 6)->mCentre, 1);
    EXPECT_EQ(found, object);
    object->SetStatus(8);
    EXPECT_EQ(FindObjectOfDescription(object->GetDescription(), Tile(6, 6)->mCentre, 1), nullptr)
        << "a blueprint is not counted";
    ASSERT_NE(object->GetManipulationOrder(), nullptr);
    TMinionOrder* build = object->GetManipulationOrder()->mOrder;
    ASSERT_NE(build, nullptr);
    object->BoostOrder();
    EXPECT_TRUE(build->IsBoosted());
    TEntMinion* minion = Minion(5, 5);
    // Assigned through the order manager and not through the object: the object has to find the
    // minion by way of its manipulation order.
    GetMinionOrderManager()->AssignMinion(minion, build);
    std::vector<TEntMinion*> minions;
    object->CollectAssignedMinions(minions);
    EXPECT_EQ(minions, (std::vector<TEntMinion*>{minion}));
}

TEST_F(ObjectGridTest, OnlyLinkableObjectsLink) {
    // 5102 is the ID of the plain object, the one description this switch may connect to.
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Switch\n---\nHealth=100\nValidConnection=5102\n",
                                  "05106_Switch.desc");
    TEntObject* light = Place(5106, 3, 3);
    TEntObject* plain = Place(kPlain, 4, 3);
    TEntObject* other = Place(kMaster, 5, 3);
    EXPECT_FALSE(light->CanLinkTo(plain)) << "neither has a node";
    // Loading a record with a link section is what gives an object its node, even though no link
    // is stored in it.
    enttest::TTextSource a("LinkedTo=0\n---\n"), b("LinkedTo=0\n---\n"), c("LinkedTo=0\n---\n");
    light->Load(a.Filter());
    plain->Load(b.Filter());
    other->Load(c.Filter());
    EXPECT_TRUE(light->CanLinkTo(plain));
    EXPECT_FALSE(light->CanLinkTo(other)) << "not a valid connection";
    // The permission runs one way: the plain object's own description names no valid connection.
    EXPECT_FALSE(plain->CanLinkTo(light));
}

} // namespace

namespace {

TEST_F(ObjectGridTest, AnObjectInARoomFilledWithRockIsCrushedEveryFiveSeconds) {
    TEntObject* object = Place(kPlain, 3, 3);
    // A first frame in the open room shows that passing time alone does no harm.
    mClock.Step(0.1);
    object->Process();
    EXPECT_EQ(object->GetScale(TEntBuildingBlock::AttributeHealth), 100.0f) << "the room is open";
    Paint(0, 11, 0, 11, mRock);
    // Each crush takes 3 points: 100 falls to 97 after five seconds. Four more seconds are too
    // few; with another 1.5 s, 5.5 s have passed since the last crush, and health falls to 94.
    mClock.Step(5.0);
    object->Process();
    EXPECT_EQ(object->GetScale(TEntBuildingBlock::AttributeHealth), 97.0f);
    mClock.Step(4.0);
    object->Process();
    EXPECT_EQ(object->GetScale(TEntBuildingBlock::AttributeHealth), 97.0f);
    mClock.Step(1.5);
    object->Process();
    EXPECT_EQ(object->GetScale(TEntBuildingBlock::AttributeHealth), 94.0f);
}

} // namespace
