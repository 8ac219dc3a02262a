// Where a frightened character runs and where a thing can be put down: the
// grid's flee tile and nearest empty tile.
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/World/GridPlacement.h"

namespace {

using namespace roomtest;

class GridFleeTest : public TRoomFixture {
protected:
    // A corridor of four 8 x 8 areas whose centres lie at x = 8, 24, 40, 56.
    void MakeCorridor() {
        MakeGrid(32, 8);
        MakeRoom(0, 31, 0, 7);
    }
    static TGridArea* AreaAtX(float x) { return WorldToTile(TVector3(x, 8.0f, 0.0f))->mArea; }
};

TEST_F(GridFleeTest, TheNearestAreaBeyondTheDistanceOrElseTheFarthest) {
    MakeCorridor();
    const TVector3 from(2.0f, 2.0f, 0.0f), threat(0.0f, 8.0f, 0.0f);
    struct {
        float distance;
        float areaX;
    } cases[] = {{20.0f, 24.0f}, {30.0f, 40.0f}, {7.0f, 8.0f}, {100.0f, 56.0f}, {56.0f, 56.0f}};
    for (const auto& c : cases) {
        for (int pick = 0; pick < 4; ++pick) {
            TGridTile* tile = PickFleeTile(from, threat, c.distance, 0);
            ASSERT_NE(tile, nullptr) << c.distance;
            EXPECT_EQ(tile->mArea, AreaAtX(c.areaX)) << "distance " << c.distance;
        }
    }
}

TEST_F(GridFleeTest, NoFleeTileOffTheGridOutsideAreasOrWithoutFreeQuads) {
    MakeGrid(16, 8);
    const TVector3 threat(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(PickFleeTile(TVector3(-9.0f, 2.0f, 0.0f), threat, 10.0f, 0), nullptr) << "off the grid";
    EXPECT_EQ(PickFleeTile(TVector3(2.0f, 2.0f, 0.0f), threat, 10.0f, 0), nullptr) << "no room, no area";
    MakeRoom(0, 7, 0, 7);
    TGridArea* area = Tile(0, 0)->mArea;
    for (TGridTile* tile : area->mTiles) tile->mQuads = 0xF;
    EXPECT_EQ(PickFleeTile(TVector3(2.0f, 2.0f, 0.0f), threat, 10.0f, 0), nullptr) << "every quad taken";
    Tile(5, 6)->mQuads = 0x7;
    EXPECT_EQ(PickFleeTile(TVector3(2.0f, 2.0f, 0.0f), threat, 10.0f, 0), Tile(5, 6)) << "the one free tile";
    for (TGridTile* tile : area->mTiles) tile->mQuads = 0;
}

TEST_F(GridFleeTest, TheNearestEmptyTileSkipsWallsItemsAndUnconnectedTiles) {
    MakeGrid(8, 8);
    Paint(3, 3, 0, 7, mWall);
    MakeRoom(0, 2, 0, 7);
    MakeRoom(4, 7, 0, 7);
    const TVector3 at = Tile(2, 3)->mCentre;
    EXPECT_EQ(FindNearestEmptyTile(at, 1, 0), nullptr) << "a radius of 1 looks nowhere";
    EXPECT_EQ(FindNearestEmptyTile(at, 3, 0), Tile(2, 3)) << "the tile under the position is empty";

    worldtest::AddDescription(710, "Item", "Crate");
    // A new item joins the buckets of the tile it stands on by itself.
    CreateEntity(710, at, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
    EXPECT_EQ(FindNearestEmptyTile(at, 3, 0), Tile(2, 2)) << "the first of the nearest, in row order";

    // Beside the wall, with the whole left room taken, nothing beyond the
    // wall is connected.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 3; ++column) {
            if (column == 2 && row == 3) continue;
            CreateEntity(710, Tile(column, row)->mCentre, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
        }
    EXPECT_EQ(FindNearestEmptyTile(at, 8, 0), nullptr);
}

} // namespace
