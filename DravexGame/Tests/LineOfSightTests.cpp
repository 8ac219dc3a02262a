// Line of sight over the grid: the short cut for near positions, walls and
// the corner rule, and rays that start or end off the grid.
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/World/LineOfSight.h"

namespace {

using namespace roomtest;

class LineOfSightTest : public TRoomFixture {
protected:
    // Columns and rows run from 0 to 5. Tiles are 2 units wide and centred on even coordinates, so
    // the grid covers -1 to 11 on both axes.
    void SetUp() override { MakeGrid(6, 6); }
    static bool Sees(int c0, int r0, int c1, int r1) {
        return GetWorldGrid().HasLineOfSightBetweenTiles(c0, r0, c1, r1);
    }
};

TEST_F(LineOfSightTest, PositionsWithinTwoUnitsNeedNoWalk) {
    TLineOfSight walker;
    // Off the grid a walk could not even start, so only the short cut
    // makes these clear.
    EXPECT_TRUE(walker.Test(TVector3(-20.0f, -20.0f, 0.0f), TVector3(-18.0f, -20.0f, 0.0f)));
    // Exactly two units apart and no distance at all both count as near; at three units the walk
    // is needed, and off the grid it fails.
    EXPECT_TRUE(walker.Test(TVector3(-20.0f, -20.0f, 0.0f), TVector3(-20.0f, -20.0f, 0.0f)));
    EXPECT_FALSE(walker.Test(TVector3(-20.0f, -20.0f, 0.0f), TVector3(-17.0f, -20.0f, 0.0f)));
}

TEST_F(LineOfSightTest, ADiagonalBetweenTwoWallsIsBlocked) {
    Paint(3, 3, 2, 2, mWall);
    Paint(2, 2, 3, 3, mWall);
    EXPECT_FALSE(Sees(2, 2, 3, 3));
    EXPECT_FALSE(Sees(3, 3, 2, 2));
    Paint(2, 2, 3, 3, mFloor);
    EXPECT_TRUE(Sees(2, 2, 3, 3));
    EXPECT_TRUE(Sees(3, 3, 2, 2));
}

TEST_F(LineOfSightTest, WallsAndSightFlagsBlockButSolidGroundDoesNot) {
    EXPECT_TRUE(Sees(0, 1, 5, 1));
    Paint(2, 2, 1, 1, mRock);
    EXPECT_TRUE(Tile(2, 1)->IsSolid());
    EXPECT_TRUE(Sees(0, 1, 5, 1));
    Paint(2, 2, 1, 1, mWall);
    EXPECT_FALSE(Sees(0, 1, 5, 1));
    Paint(2, 2, 1, 1, mFloor);
    Tile(3, 1)->mFlags |= TileFlagBlocksVision;
    EXPECT_FALSE(Sees(0, 1, 5, 1));
    // With an empty mask no tile flag can stop the line, so the same view that was just blocked is
    // clear.
    EXPECT_TRUE(GetWorldGrid().HasLineOfSightMasked(Tile(0, 1)->mCentre, Tile(5, 1)->mCentre, 0));
    // The end tile itself never blocks.
    EXPECT_TRUE(Sees(0, 1, 3, 1));
}

TEST_F(LineOfSightTest, AnEntityIsSeenInTheOpenButNotBehindAWallNorWhileItHides) {
    agenttest::AddAgentDescription(agenttest::kAgent, "Health=10\n");
    TEntAgent* agent = agenttest::MakeAgent(Tile(5, 1)->mCentre);
    TWorldLayout& grid = GetWorldGrid();
    const TVector3 viewer = Tile(0, 1)->mCentre;
    EXPECT_TRUE(grid.CanSeeEntity(viewer, agent));
    agent->SetAgentFlags(kAgentInvisible);
    EXPECT_FALSE(grid.CanSeeEntity(viewer, agent)) << "an invisible agent is never seen";
    // The agent is made visible again before the wall is built, so the next check can fail only
    // because of the wall.
    agent->ClearAgentFlags(kAgentInvisible);
    // The wall fills column 2 over all rows, so no line can pass beside it.
    Paint(2, 2, 0, 5, mWall);
    EXPECT_FALSE(grid.CanSeeEntity(viewer, agent));
    // The agent is an entity of the game and not a local of this test, so it must be removed
    // explicitly.
    agenttest::DestroyAllEntitiesAndEvents();
}

// Whether a tile can be seen blocks on solid ground and finished doors, not
// on the sight flags that stop a character's line of sight.
TEST_F(LineOfSightTest, ATileIsHiddenBySolidGroundOrADoorButNotBySightFlags) {
    TWorldLayout& grid = GetWorldGrid();
    const TVector3 from = Tile(0, 1)->mCentre;
    EXPECT_TRUE(grid.IsTileVisibleFrom(from, Tile(5, 1)));
    Tile(3, 1)->mFlags |= TileFlagBlocksVision;
    EXPECT_TRUE(grid.IsTileVisibleFrom(from, Tile(5, 1)));
    EXPECT_FALSE(Sees(0, 1, 5, 1)) << "a character's sight stops there";
    // Each obstacle is cleared before the next is placed, so that every check has only one
    // possible cause.
    Tile(3, 1)->mFlags &= ~uint32_t(TileFlagBlocksVision);
    Tile(3, 1)->mFlags |= TileFlagFinishedDoor;
    EXPECT_FALSE(grid.IsTileVisibleFrom(from, Tile(5, 1))) << "a door between";
    EXPECT_FALSE(grid.IsTileVisibleFrom(from, Tile(3, 1))) << "a door is never a visible tile";
    Tile(3, 1)->mFlags &= ~uint32_t(TileFlagFinishedDoor);
    Paint(2, 2, 1, 1, mRock);
    EXPECT_FALSE(grid.IsTileVisibleFrom(from, Tile(5, 1))) << "solid ground between";
    EXPECT_FALSE(grid.IsTileVisibleFrom(from, Tile(2, 1))) << "a solid tile is never a visible tile";
    EXPECT_FALSE(grid.IsTileVisibleFrom(from, nullptr));
}

// The walker needs a start on the grid, but a ray that leaves the grid without meeting a wall
// counts as clear. The grid's own query is stricter and refuses an end off the grid as well.
TEST_F(LineOfSightTest, OffTheGrid) {
    TLineOfSight walker;
    EXPECT_FALSE(walker.Test(TVector3(-5.0f, 2.0f, 0.0f), TVector3(6.0f, 2.0f, 0.0f)));
    EXPECT_TRUE(walker.Test(TVector3(2.0f, 2.0f, 0.0f), TVector3(30.0f, 2.0f, 0.0f)));
    TWorldLayout& grid = GetWorldGrid();
    EXPECT_FALSE(grid.HasLineOfSight(TVector3(-5.0f, 2.0f, 0.0f), TVector3(6.0f, 2.0f, 0.0f)));
    EXPECT_FALSE(grid.HasLineOfSight(TVector3(2.0f, 2.0f, 0.0f), TVector3(60.0f, 2.0f, 0.0f)));
    EXPECT_TRUE(grid.HasLineOfSight(TVector3(2.0f, 2.0f, 0.0f), TVector3(10.0f, 10.0f, 0.0f)));
}

TEST_F(LineOfSightTest, CastRayGivesThePointAndNormalOfAWall) {
    Paint(4, 4, 0, 5, mWall);
    TRayHit hit;
    // The flags are set before the cast, as they tell it which results are wanted.
    hit.mFlags = TRayHit::WantPoint | TRayHit::WantNormal | TRayHit::WantDistance;
    ASSERT_TRUE(GetWorldGrid().CastRay(TVector3(2.0f, 2.0f, 1.0f), TVector3(1.0f, 0.0f, 0.0f), 20.0f, hit));
    EXPECT_NEAR(hit.mPoint.x, 7.0f, 1e-4f); // the wall tile starts at x = 7
    // The normal points back against the ray. The distance is measured from the start: 7 - 2 = 5,
    // well within the range of 20.
    EXPECT_NEAR(hit.mNormal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(hit.mDistance, 5.0f, 1e-4f);
}

} // namespace
