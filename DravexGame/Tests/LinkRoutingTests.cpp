// The link overlay's routes: shapes of the arrow tiles, the choice between
// the two ways round with their offsets, shared trunks and the cost of
// running over another network or a linked object.
#include "DravexGame/GUI/LinkRouting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LinkRoutingTest : public testing::Test {
protected:
    void SetUp() override {
        mObjects.Reset(0, 0, 9, 9, 1);
        mArrows.Reset(0, 0, 9, 9, 2);
        mOwn.Reset(0, 0, 9, 9, 2);
    }
    // The routed tiles of one row, '#' for a tile on the line.
    std::string Row(const TLinkBitmap& bitmap, int32_t y) const {
        std::string row;
        for (int32_t x = 0; x < 10; ++x) row += bitmap.HasTile(x, y) ? '#' : '.';
        return row;
    }

    TLinkBitmap mObjects, mArrows, mOwn;
    TLinkRouter mRouter{mObjects, mArrows};
};

TEST_F(LinkRoutingTest, NeighbourMasksNameTheShapesAndTheirClasses) {
    struct TCase {
        uint32_t mMask;
        int32_t mShape, mClass;
    };
    const TCase cases[] = {{0x07, 0, 0}, {0x03, 1, 0},   {0x19, 3, 3},   {0x11, 5, 3},   {0x0B, 6, 6},
                           {0x13, 9, 9}, {0x0F, 10, 10}, {0x1F, 14, 14}, {0x01, 15, 15}, {0x00, 15, 15}};
    for (const TCase& c : cases) {
        EXPECT_EQ(LinkArrowShape(c.mMask), c.mShape) << c.mMask;
        EXPECT_EQ(LinkShapeClass(LinkArrowShape(c.mMask)), c.mClass) << c.mMask;
    }
    mRouter.DrawSegment(mOwn, 1, 1, 3, 1);
    EXPECT_EQ(mOwn.NeighbourMask(1, 1), 0x05u) << "the start steps right";
    EXPECT_EQ(mOwn.NeighbourMask(2, 1), 0x07u);
    EXPECT_EQ(mOwn.NeighbourMask(3, 1), 0x03u);
}

TEST_F(LinkRoutingTest, EqualCostsTakeTheColumnFirstWayAtTheMostNegativeOffset) {
    // Every way round costs the same on an empty grid. The column-first way
    // (its first run along the start's row, then down the target's column
    // moved by the offset) wins the tie at offset -3, whose first run is
    // empty: the line goes down column 0 and along row 3.
    mRouter.FindRoute(mOwn, 0, 0, 3, 3);
    EXPECT_EQ(Row(mOwn, 0), "#.........");
    EXPECT_EQ(Row(mOwn, 1), "#.........");
    EXPECT_EQ(Row(mOwn, 3), "####......");
    EXPECT_TRUE(mArrows.HasTile(0, 2)) << "the shared arrows get the line too";
}

TEST_F(LinkRoutingTest, TwoTargetsOfOneSensorShareTheTrunk) {
    mObjects.Set(0, 0); // the sensor
    mObjects.Set(4, 5); // two traps
    mObjects.Set(6, 5);
    mRouter.FindRoute(mOwn, 0, 0, 4, 5);
    mRouter.FindRoute(mOwn, 0, 0, 6, 5);
    EXPECT_EQ(Row(mOwn, 0), "#######...") << "one trunk along the first row";
    EXPECT_EQ(Row(mOwn, 3), "....#.#...");
    EXPECT_EQ(Row(mOwn, 5), "....#.#...");
    EXPECT_EQ(mOwn.NeighbourMask(4, 0), 0x0Fu) << "the first line branches off the trunk";
}

TEST_F(LinkRoutingTest, ARouteKeepsOffAnotherNetworksLineAndLinkedObjects) {
    // Another network's line along column 2 from row 0 to row 9.
    TLinkBitmap other;
    other.Reset(0, 0, 9, 9, 2);
    mRouter.DrawSegment(other, 2, 0, 2, 9);
    // Running along it costs 20 a tile; crossing it 2.
    EXPECT_EQ(mRouter.SegmentCost(mOwn, 2, 2, 2, 4), 60);
    EXPECT_EQ(mRouter.SegmentCost(mOwn, 1, 3, 3, 3), 4);
    mObjects.Set(5, 3);
    EXPECT_EQ(mRouter.SegmentCost(mOwn, 4, 3, 6, 3), 102);

    // The rubber band leaves the shared arrows alone.
    mRouter.SetRubberBand(true);
    mRouter.FindRoute(mOwn, 0, 8, 8, 8);
    EXPECT_TRUE(mOwn.HasTile(4, 8));
    EXPECT_FALSE(mArrows.HasTile(4, 8));
}

} // namespace
