// Move routes: planning turns through the queue, walking a planned chunk
// with its slot reservations, and go-tos that end at once or fail.
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/World/PathSearch.h"
#include "DravexGame/System/GameConsole.h"
#include "Middleware/TarnGraphics/HWLine.h"

#include <memory>

namespace {

using namespace roomtest;

class MoveRouteTest : public TRoomFixture {
protected:
    void SetUp() override {
        MakeGrid(10, 10);
        MakeRoom(0, 9, 0, 9);
    }
    TTestWalker* AddWalker(int column, int row) {
        auto* walker = new TTestWalker(Tile(column, row)->mCentre, NewEntityID());
        walker->AddToGame(Player());
        return walker;
    }
    // One frame of the game: the walkers, then the planning queue, then
    // half a second of slots.
    void Frame(const std::vector<TTestWalker*>& walkers) {
        for (TTestWalker* walker : walkers) walker->Step();
        AdvancePlanningQueue();
        GetWorldGrid().AdvanceTimeSlots(0.5f);
    }
    // Whether the walker's current chunk has been planned.
    static bool Planned(TTestWalker* walker) {
        TRouteStep* goTo = walker->GetMoveRoute().GetFirstChild();
        TRouteStep* chunk = goTo ? goTo->GetFirstChild() : nullptr;
        return chunk && chunk->GetFirstChild();
    }
};

// The chunks planned a frame follow the machine's clock, as the game task
// reads it at its start: one below 2000 MHz, two above, and a slower
// reading never lowers it again.
TEST_F(MoveRouteTest, ThePlannersAFrameFollowTheMachinesSpeed) {
    // The frame in which each of three walkers sent off together has its
    // first chunk planned.
    auto plannedIn = [this] {
        std::vector<TTestWalker*> walkers = {AddWalker(0, 0), AddWalker(0, 4), AddWalker(0, 8)};
        for (TTestWalker* walker : walkers) walker->MoveTo(Tile(9, 0)->mCentre, 0.0f);
        Frame(walkers); // each go-to makes its first chunk
        std::vector<int> frames(3, -1);
        for (int frame = 1; frame <= 5; ++frame) {
            Frame(walkers);
            for (size_t i = 0; i < walkers.size(); ++i)
                if (frames[i] < 0 && Planned(walkers[i])) frames[i] = frame;
        }
        for (TTestWalker* walker : walkers) walker->Destroy();
        ClearPlanningQueue();
        return frames;
    };
    EXPECT_EQ(plannedIn(), (std::vector<int>{1, 2, 3})) << "one a frame";
    GetMachineSpeedTier(2400.0f);
    EXPECT_EQ(plannedIn(), (std::vector<int>{1, 1, 2})) << "two a frame";
    GetMachineSpeedTier(1000.0f);
    EXPECT_EQ(plannedIn(), (std::vector<int>{1, 1, 2})) << "still two";
}

TEST_F(MoveRouteTest, AGoToOnTheOwnTileEndsAtOnce) {
    TTestWalker* walker = AddWalker(2, 2);
    walker->MoveTo(TVector3(4.5f, 4.0f, 0.0f), 0.0f);
    EXPECT_EQ(walker->GetMoveRoute().Update(*walker), RouteArrived);
    EXPECT_EQ(walker->GetMoveRoute().GetFirstChild(), nullptr);
}

TEST_F(MoveRouteTest, AWalkerFollowsItsPlannedSlotsToTheTarget) {
    TTestWalker* walker = AddWalker(1, 1);
    walker->MoveTo(Tile(6, 1)->mCentre, 0.0f);
    Frame({walker});
    Frame({walker});
    ASSERT_TRUE(Planned(walker));
    // The planned tiles are booked at the slots the walker will enter them.
    EXPECT_TRUE(Tile(6, 1)->IsSlotReserved(10 - 1));
    TVector3 target;
    EXPECT_TRUE(walker->GetMoveRoute().GetMoveTarget(target));
    EXPECT_GT(walker->GetMoveRoute().GetTimeToChunkEnd(), 0.0f);
    for (int frame = 0; frame < 40 && walker->GetMoveRoute().GetFirstChild(); ++frame) Frame({walker});
    EXPECT_EQ(walker->GetMoveRoute().GetFirstChild(), nullptr);
    EXPECT_EQ(WorldToTile(walker->GetPosition()), Tile(6, 1));
}

// "DF_Paths true" draws what is left of a walk in red, one line a tile, each
// tile's centre a unit up; with DF_OnlySelected only selected walkers show.
TEST_F(MoveRouteTest, ThePathDisplayDrawsTheRestOfTheWalk) {
    TTestWalker* walker = AddWalker(1, 1);
    walker->MoveTo(Tile(6, 1)->mCentre, 0.0f);
    Frame({walker});
    Frame({walker});
    ASSERT_TRUE(Planned(walker));
    ExecuteConsoleLine("DF_Paths true");
    for (bool onlySelected : {false, true}) {
        DF_OnlySelected = onlySelected;
        THWLine::ClearDrawnLines();
        Frame({walker});
        const std::vector<THWLine::TRecord>& lines = THWLine::GetDrawnLines();
        if (onlySelected) {
            EXPECT_TRUE(lines.empty()) << "nobody is selected";
            continue;
        }
        ASSERT_FALSE(lines.empty());
        for (const THWLine::TRecord& line : lines) EXPECT_EQ(uint32_t(line.mColour), 0xFFFF0000u);
        const TVector3 last = lines.back().mTo;
        EXPECT_FLOAT_EQ(last.x, Tile(6, 1)->mCentre.x);
        EXPECT_FLOAT_EQ(last.z, Tile(6, 1)->mCentre.z + 1.0f);
    }
    DF_OnlySelected = false;
    ExecuteConsoleLine("DF_Paths false");
    THWLine::ClearDrawnLines();
    Frame({walker});
    EXPECT_TRUE(THWLine::GetDrawnLines().empty());
}

TEST_F(MoveRouteTest, AnUnreachableTargetFailsTheRoute) {
    // A wall across the room leaves its two sides without a way between.
    Paint(5, 5, 0, 9, mWall);
    GetWorldGrid().RefreshRoomsInArea(0, 9, 0, 9);
    ASSERT_FALSE(GetWorldGrid().AreTilesConnected(Tile(1, 1), Tile(8, 1), 2));
    TTestWalker* walker = AddWalker(1, 1);
    walker->MoveTo(Tile(8, 1)->mCentre, 0.0f);
    Frame({walker});
    EXPECT_EQ(walker->GetMoveRoute().GetFirstChild(), nullptr);
}

} // namespace
