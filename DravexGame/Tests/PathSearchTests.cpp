// Tile path search and area routes: costs and slots of steps, waiting for a
// reserved tile, the pool limit, and the pre-checks that answer -1 at once.
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/World/PathSearch.h"

namespace {

using namespace roomtest;

// Runs each tile search on a fresh 8 by 8 grid and owns the heap-allocated steps a search hands
// back: Find empties mSteps before searching, and TearDown frees the last batch.
class PathSearchTest : public TRoomFixture {
protected:
    void SetUp() override { MakeGrid(8, 8); }
    int Find(TGridTile* from, TGridTile* to, bool timed, bool half, int level = 0) {
        ClearSteps();
        return GetWorldGrid().FindTilePath(from, to, mSteps, false, timed, half, level);
    }
    void ClearSteps() {
        for (TTimedTile* step : mSteps) delete step;
        mSteps.clear();
    }
    void TearDown() override {
        ClearSteps();
        TRoomFixture::TearDown();
    }
    std::vector<TTimedTile*> mSteps;
};

TEST_F(PathSearchTest, OneStraightStepByDurationMode) {
    MakeRoom(0, 7, 0, 7);
    struct Case {
        bool timed, half;
        int slot;
    } cases[] = {{true, false, 2}, {true, true, 1}, {false, false, 0}};
    for (const Case& c : cases) {
        // One step costs two slots at full length, one at half length and none when untimed, so
        // the arrival slot equals the cost.
        EXPECT_EQ(Find(Tile(1, 1), Tile(2, 1), c.timed, c.half), c.slot);
        ASSERT_EQ(mSteps.size(), 1u);
        EXPECT_EQ(mSteps[0]->mTile, Tile(2, 1));
        EXPECT_EQ(mSteps[0]->mSlot, c.slot);
    }
    // Start and goal being the same tile counts as success: slot 0 with no steps, unlike the -1 of
    // a failure.
    EXPECT_EQ(Find(Tile(3, 3), Tile(3, 3), true, false), 0);
    EXPECT_TRUE(mSteps.empty());
}

TEST_F(PathSearchTest, AReservedGoalIsWaitedFor) {
    MakeRoom(0, 7, 0, 7);
    Tile(2, 1)->SetSlotReserved(2, true);
    // The direct step would arrive in reserved slot 2. Two waits of one slot plus a full step of
    // two give 4, and the steps come back goal first.
    EXPECT_EQ(Find(Tile(1, 1), Tile(2, 1), true, false), 4);
    ASSERT_EQ(mSteps.size(), 3u);
    EXPECT_EQ(mSteps[0]->mTile, Tile(2, 1));
    EXPECT_EQ(mSteps[1]->mTile, Tile(1, 1));
    EXPECT_EQ(mSteps[1]->mSlot, 2);
    EXPECT_EQ(mSteps[2]->mTile, Tile(1, 1));
    EXPECT_EQ(mSteps[2]->mSlot, 1);
}

TEST_F(PathSearchTest, TheSlotAfterArrivalBlocksOnlyFullLengthSteps) {
    MakeRoom(0, 7, 0, 7);
    Tile(2, 1)->SetSlotReserved(2, true); // new slot + 1 of a half step
    EXPECT_EQ(Find(Tile(1, 1), Tile(2, 1), true, true), 1);
    Tile(2, 1)->SetSlotReserved(2, false);
    Tile(2, 1)->SetSlotReserved(3, true); // new slot + 1 of a full step
    EXPECT_GT(Find(Tile(1, 1), Tile(2, 1), true, false), 2);
}

TEST_F(PathSearchTest, MissingSolidOrUnconnectedEndsGiveMinusOne) {
    MakeRoom(0, 3, 0, 7);
    Paint(4, 4, 0, 7, mWall);
    MakeRoom(5, 7, 0, 7);
    EXPECT_EQ(Find(Tile(1, 1), Tile(4, 1), false, false), -1); // solid goal
    EXPECT_EQ(Find(Tile(1, 1), Tile(6, 1), false, false), -1); // other side of the wall
    EXPECT_EQ(Find(nullptr, Tile(6, 1), false, false), -1);
    // Find clears mSteps each time, so this checks only the call with the null start.
    EXPECT_TRUE(mSteps.empty());
}

TEST_F(PathSearchTest, ASearchNeedingMoreThan999NodesFails) {
    MakeGrid(40, 40);
    // A long wall with the goal just behind it: the way round is far.
    Paint(20, 20, 0, 38, mWall);
    MakeRoom(0, 39, 0, 39);
    // The only gap is at row 39, so this route must go down 39 rows and back up, though the goal
    // is two columns away.
    EXPECT_EQ(Find(Tile(19, 0), Tile(21, 0), false, false), -1);
    EXPECT_EQ(GetTileSearch().GetNodesInUse(), kTileSearchNodes - 1);
    // The same wall can be rounded when starting near the gap, so the failure above came from the
    // node limit. An untimed route may cost 0, hence the comparison with -1.
    EXPECT_GT(Find(Tile(19, 37), Tile(21, 37), false, false), -1);
}

TEST_F(PathSearchTest, AreaRoutesAndConnections) {
    MakeGrid(24, 8);
    TEntRoom* room = MakeRoom(0, 23, 0, 7);
    const std::vector<TGridArea*>& areas = room->GetSubRooms();
    ASSERT_EQ(areas.size(), 3u);
    TWorldLayout& grid = GetWorldGrid();
    std::vector<TTimedArea*> route;
    EXPECT_EQ(grid.FindAreaRoute(areas[0], areas[0], route, false, false, false, 0), 0);
    EXPECT_TRUE(route.empty());
    EXPECT_EQ(grid.FindAreaRoute(Tile(0, 0)->mArea, Tile(23, 0)->mArea, route, false, false, false, 0), 0);
    // The start area is left out: the middle area and the goal make two steps, goal first.
    ASSERT_EQ(route.size(), 2u);
    EXPECT_EQ(route[0]->mArea, Tile(23, 0)->mArea);
    for (TTimedArea* step : route) delete step;
    EXPECT_TRUE(grid.AreTilesConnected(Tile(0, 0), Tile(23, 7), 7));
    EXPECT_TRUE(grid.FindAreaRoute2(Tile(0, 0), Tile(23, 0), {}));
    // The last argument lists areas the route may not use. The middle area is the only link, and
    // barring the start area fails as well.
    EXPECT_FALSE(grid.FindAreaRoute2(Tile(0, 0), Tile(23, 0), {Tile(12, 0)->mArea}));
    EXPECT_FALSE(grid.FindAreaRoute2(Tile(0, 0), Tile(23, 0), {Tile(0, 0)->mArea}));
}

} // namespace
