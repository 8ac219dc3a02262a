// Grid areas and access sets: how rooms cut their tiles into areas, doors
// apart, and how areas group into sets per access level.
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/World/ConnectedTiles.h"

#include <algorithm>
#include <functional>

namespace {

using namespace roomtest;

class GridAreaTest : public TRoomFixture {
protected:
    // A finished door standing on one tile, giving it an access level.
    TEntity* PlaceDoor(int column, int row, int level) {
        if (!FindEntityDescription(700)) worldtest::AddDescription(700, "Door", "Door");
        TGridTile* tile = Tile(column, row);
        TEntity* door = CreateEntity(700, tile->mCentre, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
        CoveredTiles(door).push_back(tile);
        tile->mOccupant = door;
        tile->mFlags |= TileFlagFinishedDoor;
        if (auto* real = dynamic_cast<TEntDoor*>(door)) real->SetAccessLevel(level);
        return door;
    }
    static size_t Sets(int level) { return GetWorldGrid().GetAccessSetTable().GetSetList(level).size(); }
};

TEST_F(GridAreaTest, RoomsAreCutIntoBlocksOfEightByEight) {
    MakeGrid(16, 8);
    TEntRoom* square = MakeRoom(0, 7, 0, 7);
    ASSERT_EQ(square->GetSubRooms().size(), 1u);
    EXPECT_EQ(square->GetSubRooms()[0]->mTiles.size(), 64u);
    square->Destroy();
    for (int i = 0; i < 16 * 8; ++i) EXPECT_EQ(GetWorldGrid().GetTileByIndex(i)->mArea, nullptr);

    TEntRoom* wide = MakeRoom(0, 15, 0, 7);
    ASSERT_EQ(wide->GetSubRooms().size(), 2u);
    TGridArea* left = Tile(0, 0)->mArea;
    TGridArea* right = Tile(15, 0)->mArea;
    EXPECT_NE(left, right);
    EXPECT_EQ(Tile(7, 7)->mArea, left);
    EXPECT_EQ(Tile(8, 0)->mArea, right);
    EXPECT_TRUE(left->IsNeighbour(right));
    EXPECT_TRUE(right->IsNeighbour(left));
    EXPECT_FLOAT_EQ(left->GetCentre().x, 8.0f); // nearest the mean (7, 7): the first of equals in tile order
}

TEST_F(GridAreaTest, AUShapeInOneBlockIsOneArea) {
    MakeGrid(8, 8);
    Paint(2, 5, 2, 7, mWall);
    TEntRoom* room = MakeRoom(0, 7, 0, 7);
    EXPECT_EQ(room->GetSubRooms().size(), 1u);
}

TEST_F(GridAreaTest, DoorTilesFormTheirOwnAreaAtTheDoorsLevel) {
    MakeGrid(9, 2);
    Paint(4, 4, 1, 1, mWall);
    PlaceDoor(4, 0, 2);
    TEntRoom* a = MakeRoom(0, 4, 0, 1);
    MakeRoom(5, 8, 0, 1);
    ASSERT_EQ(a->GetSubRooms().size(), 2u);
    TGridArea* door = Tile(4, 0)->mArea;
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->mTiles.size(), 1u);
    EXPECT_EQ(door->mAccessLevel, 2);
    EXPECT_NE(Tile(3, 0)->mArea, door);
    EXPECT_NE(Tile(5, 0)->mArea, door);
    EXPECT_TRUE(door->IsNeighbour(Tile(5, 0)->mArea));

    // Two level-0 rooms joined by a level-2 door.
    EXPECT_EQ(Sets(2), 1u);
    EXPECT_EQ(Sets(1), 3u);
    EXPECT_EQ(Sets(0), 3u);
    TWorldLayout& grid = GetWorldGrid();
    EXPECT_TRUE(grid.AreTilesConnected(Tile(0, 0), Tile(8, 0), 2));
    EXPECT_FALSE(grid.AreTilesConnected(Tile(0, 0), Tile(8, 0), 1));
    EXPECT_TRUE(Tile(0, 0)->mArea->IsReachable(Tile(8, 0)->mArea, 7)); // above 2 reads level 2

    // Removing one area dissolves its whole set at every level.
    grid.RemoveFromAccessSets({door});
    EXPECT_EQ(Sets(2), 0u);
    EXPECT_EQ(Tile(8, 0)->mArea->mAccessSets[2], nullptr);
    EXPECT_NE(Tile(8, 0)->mArea->mAccessSets[0], nullptr);
    EXPECT_TRUE(door->IsReachable(door, 0));
}

// A door in a wall gap between two rooms gives the level in effect to its
// tiles in both rooms, as a level built from scratch (a load) has it, when
// its level changes and when it is broken.
TEST_F(GridAreaTest, ADoorBetweenTwoRoomsGivesItsLevelInEffectToItsTilesInBoth) {
    MakeGrid(10, 2);
    Paint(4, 5, 1, 1, mWall);
    auto* door = dynamic_cast<TEntDoor*>(PlaceDoor(4, 0, 2));
    ASSERT_NE(door, nullptr);
    CoveredTiles(door).push_back(Tile(5, 0));
    Tile(5, 0)->mOccupant = door;
    Tile(5, 0)->mFlags |= TileFlagFinishedDoor;
    door->SetStatus(0);
    MakeRoom(0, 4, 0, 1);
    MakeRoom(5, 9, 0, 1);
    TWorldLayout& grid = GetWorldGrid();
    ASSERT_FALSE(grid.AreTilesConnected(Tile(0, 0), Tile(9, 0), 0));
    const std::function<void()> steps[] = {[door] { door->SetAccessLevel(0); }, [door] { door->SetAccessLevel(2); },
                                           [door] { door->DisableFor(1.0f); }};
    const int levels[] = {0, 2, 0};
    for (int step = 0; step < 3; ++step) {
        steps[step]();
        for (int column : {4, 5})
            EXPECT_EQ(Tile(column, 0)->mArea->mAccessLevel, levels[step]) << "step " << step << " column " << column;
        EXPECT_EQ(grid.AreTilesConnected(Tile(0, 0), Tile(9, 0), 0), levels[step] == 0) << "step " << step;
    }
}

TEST_F(GridAreaTest, FreeTilesNeedFreeQuads) {
    MakeGrid(2, 1);
    MakeRoom(0, 1, 0, 0);
    TGridArea* area = Tile(0, 0)->mArea;
    for (int quad = 0; quad < 4; ++quad) {
        Tile(0, 0)->ReserveQuad(quad);
        Tile(1, 0)->ReserveQuad(quad);
    }
    EXPECT_FALSE(area->HasFreeTile(1));
    EXPECT_EQ(area->PickFreeTile(1), nullptr);
    EXPECT_TRUE(area->HasFreeTile(0));
    EXPECT_EQ(GetWorldGrid().GetAccessSetTable().GetSetList(0)[0]->FindNearestAreaWithFreeTile(TVector3(0, 0, 0)),
              nullptr);
    Tile(1, 0)->mQuads = 0;
    EXPECT_EQ(area->PickFreeTile(1), Tile(1, 0));
}

TEST_F(GridAreaTest, SetAccessRefusesLevelsAboveTwoAndTestAccessChecksTheSets) {
    consoletest::TConsoleTyping console;
    EXPECT_EQ(console.TypeOne("SetAccess 1"), "Access level 1 now active");
    for (const char* bad : {"SetAccess 3", "SetAccess -1", "SetAccess", "TestAccess 3"})
        EXPECT_EQ(console.TypeOne(bad), "Invalid Access Level") << bad;
    EXPECT_EQ(GetActiveAccessLevel(), 1) << "the old level stays";
    SetActiveAccessLevel(0);

    MakeGrid(16, 8);
    MakeRoom(0, 15, 0, 7);
    std::vector<std::string> lines = console.Type("TestAccess 0");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Checking that no subrooms overlap");
    EXPECT_EQ(lines[1], "Success! No Subrooms overlapped");
    EXPECT_EQ(lines[2], "This access level has 1 sets. Total subroom count for world = 2");
    EXPECT_EQ(lines[3].rfind("Testing Access Set with 2 subrooms - coords ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "Success! No Subrooms existed in duplicate sets");
}

// The tiles reachable from a tile: its whole access set at the level asked,
// through a level-2 door only at level 2 or above; none from a wall.
TEST_F(GridAreaTest, ConnectedTilesFollowTheAccessSetOfTheLevel) {
    MakeGrid(9, 2);
    Paint(4, 4, 1, 1, mWall);
    PlaceDoor(4, 0, 2);
    MakeRoom(0, 4, 0, 1);
    MakeRoom(5, 8, 0, 1);
    struct Case {
        int level;
        size_t tiles;
        bool beyondDoor;
    } cases[] = {{0, 8, false}, {1, 8, false}, {2, 17, true}, {5, 17, true}};
    for (const Case& c : cases) {
        std::vector<TGridTile*> reachable;
        CollectConnectedTiles(Tile(0, 0), c.level, reachable);
        EXPECT_EQ(reachable.size(), c.tiles) << "level " << c.level;
        EXPECT_EQ(std::count(reachable.begin(), reachable.end(), Tile(8, 1)), c.beyondDoor ? 1 : 0)
            << "level " << c.level;
        EXPECT_EQ(std::count(reachable.begin(), reachable.end(), Tile(4, 1)), 0) << "the wall";
    }
    std::vector<TGridTile*> none;
    CollectConnectedTiles(Tile(4, 1), 2, none);
    EXPECT_TRUE(none.empty());
}

// A door standing as a room of its own between two rooms: the neighbour a
// character reaches is the door's room. The border of an area is the linked tiles just outside it.
TEST_F(GridAreaTest, RoomsBeyondADoorAndTheTilesBorderingAnArea) {
    MakeGrid(9, 2);
    Paint(4, 4, 1, 1, mWall);
    PlaceDoor(4, 0, 2);
    TEntRoom* a = MakeRoom(0, 3, 0, 1);
    TEntRoom* door = MakeRoom(4, 4, 0, 0);
    MakeRoom(5, 8, 0, 1);
    const TVector3 inA = Tile(1, 0)->mCentre;
    std::vector<TEntRoom*> rooms;
    a->FindReachableNeighbourRooms(inA, rooms, 2);
    EXPECT_EQ(rooms, std::vector<TEntRoom*>{door});

    std::vector<TGridTile*> border;
    Tile(4, 0)->mArea->CollectBorderTiles(border);
    EXPECT_EQ(border, (std::vector<TGridTile*>{Tile(5, 0), Tile(3, 0)})) << "+x before -x; the wall holds no link";
    border.clear();
    Tile(0, 0)->mArea->CollectBorderTiles(border);
    EXPECT_EQ(border, std::vector<TGridTile*>{Tile(4, 0)});
}

} // namespace
