// The island grid: world-to-tile rounding, neighbours, quads, time-slot
// reservations and the bucket grids.
#include "DravexGame/World/WorldLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Runs each test on a fresh shared grid of 4 columns and 3 rows. Tiles are 2 units wide with their
// centres at twice the column and row, so tile (0, 0) is centred on the origin and the grid spans
// -1 to 7 in x and -1 to 5 in y. The grid is global, hence the release before and after.
class WorldGridTest : public testing::Test {
protected:
    void SetUp() override {
        ReleaseWorldGrid();
        GetWorldGrid().CreateGrid(4, 3);
    }
    void TearDown() override { ReleaseWorldGrid(); }
    TWorldLayout& Grid() { return GetWorldGrid(); }
};

TEST_F(WorldGridTest, WorldToTileRoundsTiesToEven) {
    struct Case {
        float x;
        // The column is x / 2 rounded, with halves going to the even number: 1.0 gives 0.5 and so
        // 0, 3.0 gives 1.5 and so 2, 5.0 gives 2.5 and so 2. At 7.1 the quotient 3.55 rounds to 4,
        // which is off the grid and yields -1.
        int index;
    } cases[] = {{1.0f, 0}, {3.0f, 2}, {-1.0f, 0}, {-1.1f, -1}, {5.0f, 2}, {6.9f, 3}, {7.1f, -1}, {2.99f, 1}};
    for (const Case& c : cases) EXPECT_EQ(WorldToTileIndex(TVector3(c.x, 0.0f, 0.0f)), c.index) << "x " << c.x;
    EXPECT_EQ(WorldToTileIndex(TVector3(0.0f, 3.0f, 0.0f)), 2 * 4); // row round(1.5) = 2
    EXPECT_EQ(WorldToTile(TVector3(0.0f, -1.1f, 0.0f)), nullptr);
    // These two clamp to the edge instead of reporting a miss: 100 / 2 = 50 becomes the last
    // column, 3.
    EXPECT_EQ(Grid().WorldXToColumn(100.0f), 3);
    EXPECT_EQ(Grid().WorldYToRow(-100.0f), 0);
}

TEST_F(WorldGridTest, TilesAndBoundsFollowTheGrid) {
    TGridTile* tile = Grid().GetTile(3, 2);
    ASSERT_NE(tile, nullptr);
    // Tiles are numbered row by row, so (3, 2) is tile 3 + 2 * 4 = 11 and its slot index is 44.
    EXPECT_EQ(tile->mSlotIndex, 4 * (3 + 2 * 4));
    EXPECT_FLOAT_EQ(tile->mCentre.x, 6.0f);
    EXPECT_FLOAT_EQ(tile->mCentre.y, 4.0f);
    int column = -1, row = -1;
    tile->GetCoords(column, row);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(row, 2);
    // A tile that is not one of the grid's says where its centre is.
    TGridTile loose;
    // The coordinates are worked out from the centre: 2.0 / 2 = 1, and 3.9 / 2 = 1.95 rounds to 2.
    loose.mCentre = TVector3(2.0f, 3.9f, 0.0f);
    loose.GetCoords(column, row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(Grid().GetTile(4, 0), nullptr);
    EXPECT_FLOAT_EQ(Grid().GetMaxBound().x, 7.0f);
    EXPECT_FLOAT_EQ(Grid().GetMaxBound().y, 5.0f);
    EXPECT_FLOAT_EQ(Grid().GetMinBound().x, -1.0f);
}

TEST_F(WorldGridTest, GeometricNeighboursWorkOnIndices) {
    TGridTile* lastOfRow0 = Grid().GetTile(3, 0);
    // Direction 2 adds one to the tile index without looking at the row's end, so tile 3 leads to
    // tile 4, the start of the next row. An index outside the grid gives null, as 11 + 1 = 12 does
    // below.
    EXPECT_EQ(Grid().GetNeighbourTile(lastOfRow0, 2), Grid().GetTile(0, 1));
    EXPECT_EQ(Grid().GetNeighbourTile(Grid().GetTile(3, 2), 2), nullptr);
    EXPECT_EQ(Grid().GetNeighbourTile(Grid().GetTile(1, 1), 0), Grid().GetTile(1, 2));
    EXPECT_EQ(Grid().GetNeighbourTile(Grid().GetTile(1, 1), 5), Grid().GetTile(0, 0));
    // A direction beyond the eight neighbours returns the tile itself.
    EXPECT_EQ(Grid().GetNeighbourTile(Grid().GetTile(1, 1), 9), Grid().GetTile(1, 1));
    EXPECT_EQ(Grid().GetNeighbourTile(Grid().GetTile(0, 0), 4), nullptr);
}

TEST_F(WorldGridTest, LinkedNeighboursAndStepCosts) {
    TGridTile* a = Grid().GetTile(1, 1);
    TGridTile* b = Grid().GetTile(2, 2);
    TGridTile* c = Grid().GetTile(1, 2);
    // The links are set by hand and in one direction; b and c get no link back to a.
    a->mNeighbours[1] = b;
    a->mNeighbours[0] = c;
    EXPECT_EQ(a->GetNeighbourDirection(b), 1);
    // 8 stands for "not linked" here, while GetNeighbour(8) returns the tile itself. A caller has
    // to test for 8 before following the result.
    EXPECT_EQ(a->GetNeighbourDirection(Grid().GetTile(0, 0)), 8);
    EXPECT_EQ(a->GetNeighbour(8), a);
    EXPECT_EQ(a->CountNeighbours(), 2);
    EXPECT_FLOAT_EQ(a->GetStepCost(a), 1.0f);
    EXPECT_FLOAT_EQ(a->GetStepCost(b), 3.0f);
    EXPECT_FLOAT_EQ(a->GetStepCost(c), 2.0f);
    // The estimate adds both axes, 2 + 2 = 4, where the single diagonal step costs 3.
    EXPECT_FLOAT_EQ(a->GetDistanceEstimate(b), 4.0f);
}

TEST_F(WorldGridTest, QuadsSidesAndEntryQuads) {
    TGridTile* tile = Grid().GetTile(1, 1); // centre (2, 2)
    // Quads run counter-clockwise from the upper right, and a point exactly on the centre counts
    // as quad 0.
    EXPECT_EQ(tile->GetQuadAt(TVector3(2.0f, 2.0f, 0.0f)), 0);
    EXPECT_EQ(tile->GetQuadAt(TVector3(1.5f, 2.5f, 0.0f)), 1);
    EXPECT_EQ(tile->GetQuadAt(TVector3(1.5f, 1.5f, 0.0f)), 2);
    EXPECT_EQ(tile->GetQuadAt(TVector3(2.5f, 1.5f, 0.0f)), 3);
    TVector3 centre = tile->GetQuadCentre(2);
    EXPECT_FLOAT_EQ(centre.x, 2.0f - 0.4999f);
    EXPECT_FLOAT_EQ(centre.y, 2.0f - 0.4999f);

    // Side 2 faces +x and covers quads 0 and 3. Side 0 covers quads 0 and 1 and already counts as
    // reserved with one of them taken; side 6 has both of its quads, 1 and 2, free.
    tile->ReserveSide(2);
    EXPECT_TRUE(tile->IsQuadReserved(0));
    EXPECT_TRUE(tile->IsQuadReserved(3));
    EXPECT_TRUE(tile->IsSideReserved(0));
    EXPECT_FALSE(tile->IsSideReserved(6));
    EXPECT_FALSE(tile->IsSideReserved(1));
    EXPECT_EQ(tile->CountFreeQuads(), 2);
    EXPECT_EQ(tile->PickFreeQuad(6), 1);
    tile->ReleaseSide(2);
    EXPECT_TRUE(tile->IsQuadFree());
    tile->ReserveSide(3); // diagonal: nothing
    EXPECT_TRUE(tile->IsQuadFree());

    // The quad returned lies on the edge being crossed: going up (0) enters at the bottom, going
    // left (6) at the right, going right (2) at the left.
    EXPECT_EQ(TGridTile::GetEntryQuad(0, 0), 3);
    EXPECT_EQ(TGridTile::GetEntryQuad(3, 6), 0);
    EXPECT_EQ(TGridTile::GetEntryQuad(3, 2), 2);
    EXPECT_EQ(TGridTile::GetEntryQuad(0, 9), -1);
}

TEST_F(WorldGridTest, PickFreeQuadFallsBackAndGivesUp) {
    TGridTile* tile = Grid().GetTile(0, 0);
    tile->ReserveQuad(0);
    // Direction 1 points at quad 0, which is taken. Which of the others comes back is left open,
    // so the test accepts 1 to 3.
    int quad = tile->PickFreeQuad(1);
    EXPECT_GE(quad, 1);
    EXPECT_LE(quad, 3);
    for (int q = 0; q < 4; ++q) tile->ReserveQuad(q);
    EXPECT_FALSE(tile->HasFreeQuad());
    EXPECT_EQ(tile->PickFreeQuad(1), -1);
    EXPECT_EQ(tile->PickFreeQuad(8), -1);
}

TEST_F(WorldGridTest, ShortReservationsBookTheCurrentSlotButTestNone) {
    TVector3 at(2.0f, 2.0f, 0.0f);
    // A slot lasts half a second. Booking covers the current slot plus the whole slots in the
    // duration, here 0 + 1, while the test looks at the whole slots alone. For 0.4 s it therefore
    // looks at none and answers false although slot 0 is booked.
    Grid().ReserveTimeSlots(at, 0.4f);
    EXPECT_TRUE(WorldToTile(at)->IsSlotReserved(0));
    EXPECT_FALSE(WorldToTile(at)->IsSlotReserved(1));
    EXPECT_FALSE(Grid().IsTimeSlotReserved(at, 0.4f));
    EXPECT_FALSE(Grid().IsTimeSlotReserved(TVector3(-5.0f, 0.0f, 0.0f), 10.0f));

    Grid().ReserveTimeSlots(at, 1.0f); // slots 0..2
    EXPECT_TRUE(Grid().IsTimeSlotReserved(at, 0.5f));
}

TEST_F(WorldGridTest, AbsoluteSlotsAndTheAdvance) {
    TVector3 at(0.0f, 0.0f, 0.0f);
    TGridTile* tile = WorldToTile(at);
    Grid().ReserveTimeSlotsAt(at, 3, 0.5f); // relative 3, 4
    EXPECT_TRUE(tile->IsSlotReserved(3));
    EXPECT_TRUE(tile->IsSlotReserved(4));
    EXPECT_FALSE(tile->IsSlotReserved(5));

    Grid().AdvanceTimeSlots(0.2f); // still within the slot
    EXPECT_EQ(Grid().GetAbsoluteTimeSlot(), 0u);
    // Time adds up between calls: 0.2 + 0.4 = 0.6 passes the half second and moves on one slot.
    Grid().AdvanceTimeSlots(0.4f);
    EXPECT_EQ(Grid().GetAbsoluteTimeSlot(), 1u);
    EXPECT_EQ(Grid().GetCurrentSlotIndex(), 1);
    EXPECT_TRUE(tile->IsSlotReserved(2)); // the same absolute slot 3

    // Releasing takes the same absolute start as booking, so it still finds slots 3 and 4, now at
    // relative 2 and 3.
    Grid().ReleaseTimeSlotsAt(at, 3, 0.5f);
    EXPECT_FALSE(tile->IsSlotReserved(2));
    EXPECT_FALSE(tile->IsSlotReserved(3));

    // Negative relative slots wrap into 0..127.
    tile->SetSlotReserved(-1, true);
    EXPECT_TRUE(tile->IsSlotReserved(127));
}

TEST_F(WorldGridTest, AHundredAndTwentyEightAdvancesFreeEverySlot) {
    TVector3 at(2.0f, 0.0f, 0.0f);
    Grid().ReserveTimeSlots(at, 63.5f); // all 128 slots
    // A slot is freed as the current position leaves it, so one full turn of the ring clears the
    // tile and brings the index back to 0.
    for (int frame = 0; frame < 128; ++frame) Grid().AdvanceTimeSlots(0.5f);
    for (int k = 0; k < 128; ++k) EXPECT_FALSE(WorldToTile(at)->IsSlotReserved(k)) << k;
    EXPECT_EQ(Grid().GetCurrentSlotIndex(), 0);
}

// A stay's length comes from a save as well as from play: past the ring it
// books the whole ring, below zero or not a number nothing, and a booking
// far ahead of the current slot lands on its slot of the ring.
TEST_F(WorldGridTest, AStayOfAnyLengthBooksWithinTheRing) {
    struct TCase {
        float duration;
        int booked; // slots booked from the current one
    } cases[] = {{1.0f, 3},  {2e11f, 128}, {std::numeric_limits<float>::infinity(), 128},
                 {-0.2f, 1}, {-3.0f, 0},   {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.duration);
        // A new grid drops the bookings of the previous case. Tiles are looked up again
        // afterwards, as pointers into the old grid would no longer hold.
        Grid().CreateGrid(4, 4);
        TVector3 at(2.0f, 2.0f, 0.0f);
        Grid().ReserveTimeSlots(at, c.duration);
        int booked = 0;
        for (int k = 0; k < kTimeSlotsPerTile; ++k) booked += WorldToTile(at)->IsSlotReserved(k) ? 1 : 0;
        EXPECT_EQ(booked, c.booked);
        // The test covers one slot fewer than the booking, so it sees a reservation from two
        // booked slots upwards; -0.2 books one and reads as free.
        EXPECT_EQ(Grid().IsTimeSlotReserved(at, c.duration), c.booked > 1);
    }
    Grid().CreateGrid(4, 4);
    TVector3 at(2.0f, 2.0f, 0.0f);
    // Adding 127 slots to this start passes the largest signed 32-bit number, so the slot
    // arithmetic has to survive that and still reach the whole ring.
    Grid().ReserveTimeSlotsAt(at, 0x7FFFFFF0u, 2e11f);
    for (int k = 0; k < kTimeSlotsPerTile; ++k) EXPECT_TRUE(WorldToTile(at)->IsSlotReserved(k)) << k;
    Grid().ReleaseTimeSlotsAt(at, 0x7FFFFFF0u, 2e11f);
    for (int k = 0; k < kTimeSlotsPerTile; ++k) EXPECT_FALSE(WorldToTile(at)->IsSlotReserved(k)) << k;
    Grid().ReserveTimeSlotsAt(at, 131, 0.0f); // slot 131 is the ring's slot 3
    EXPECT_TRUE(WorldToTile(at)->IsSlotReserved(3));
}

TEST_F(WorldGridTest, BucketsOfAnOddWidthClampTheLastCell) {
    Grid().CreateGrid(5, 4);
    const TBucketGrid& buckets = Grid().GetEntityBuckets();
    EXPECT_EQ(buckets.mColumns, 2);
    EXPECT_EQ(buckets.mRows, 2);
    // Five columns get two cells, so x = 8, the centre of the fifth column, would fall past the
    // last cell and is clamped to 1.
    EXPECT_EQ(TBucketGrid::CellIndex(8.0f, 2), 1);
    EXPECT_EQ(TBucketGrid::CellIndex(-10.0f, 2), 0);
    // Far off the grid (past any int) or not a number: an edge cell.
    const struct {
        float coordinate;
        int cell;
    } far[] = {{1e30f, 1}, {-1e30f, 0}, {INFINITY, 1}, {-INFINITY, 0}, {NAN, 0}};
    for (const auto& c : far) EXPECT_EQ(TBucketGrid::CellIndex(c.coordinate, 2), c.cell) << c.coordinate;

    int a = 0, b = 0;
    // The two ints merely lend their addresses as distinct entities; bucket code must not look
    // inside these pointers. Sensor a spans x 0 to 8 and lands in both cells of the first row, b
    // in the second cell.
    Grid().AddSensorToBuckets(reinterpret_cast<TEntity*>(&a), 0.0f, 8.0f, 0.0f, 1.0f);
    Grid().AddSensorToBuckets(reinterpret_cast<TEntity*>(&b), 6.0f, 6.0f, 0.0f, 0.0f);
    const TBucketGrid& sensors = Grid().GetSensorBuckets();
    EXPECT_EQ(sensors.Cell(0, 0).size(), 1u);
    ASSERT_EQ(sensors.Cell(1, 0).size(), 2u);
    // The bounds choose the cells to search, so a removal passes the ones used when adding.
    Grid().RemoveSensorFromBuckets(reinterpret_cast<TEntity*>(&a), 0.0f, 8.0f, 0.0f, 1.0f);
    ASSERT_EQ(sensors.Cell(1, 0).size(), 1u);
    EXPECT_EQ(sensors.Cell(1, 0)[0], &b);
    Grid().RemoveSensorFromBuckets(reinterpret_cast<TEntity*>(&a), 0.0f, 8.0f, 0.0f, 1.0f); // not there: unchanged
    EXPECT_EQ(sensors.Cell(1, 0).size(), 1u);
}

TEST(LayoutSkin, NamesIgnoreCase) {
    EXPECT_EQ(LayoutSkinFromName("jungle"), 0);
    EXPECT_EQ(LayoutSkinFromName("DESERT"), 1);
    EXPECT_EQ(LayoutSkinFromName("Arctic"), -1);
}

} // namespace
