/*
 * Pins down the arithmetic of a GUI clip rectangle: corner naming, point and region hit tests,
 * clipping one region to another, and moving one by a matrix. Region builds a rectangle from two
 * corners and ExpectRect compares its four bounds, so the tests can be stated as plain numbers.
 * The clipping cases are rows of OverlapCase, run by a single loop that checks both the returned
 * flag and the rectangle left behind.
 */
#include <gtest/gtest.h>

#include "TarnGUI/Framework/GuiClipRegion.h"

namespace {

// Takes the low corner and then the high corner, x before y, unlike TRectangle's own constructor,
// which pairs the bounds by axis.
TGuiClipRegion Region(float x0, float y0, float x1, float y1) {
    TGuiClipRegion r;
    r.SetCorners(TVector2(x0, y0), TVector2(x1, y1));
    return r;
}

void ExpectRect(const TGuiClipRegion& r, float x0, float y0, float x1, float y1) {
    EXPECT_FLOAT_EQ(r.mRect.XMin, x0);
    EXPECT_FLOAT_EQ(r.mRect.YMin, y0);
    EXPECT_FLOAT_EQ(r.mRect.XMax, x1);
    EXPECT_FLOAT_EQ(r.mRect.YMax, y1);
}

TEST(TGuiClipRegion, StartsNullAndHugeCoversTheLargeRange) {
    TGuiClipRegion r;
    ExpectRect(r, 0, 0, 0, 0);
    r.SetHuge();
    ExpectRect(r, -1048576, -1048576, 1048576, 1048576);
}

TEST(TGuiClipRegion, CornerNamesTreatYAsGrowingUpward) {
    TGuiClipRegion r = Region(1, 2, 3, 4);
    // Top left pairs XMin with YMax, so corners (1, 2) and (3, 4) give (1, 4).
    EXPECT_EQ(r.GetTL(), TVector2(1, 4));
    EXPECT_EQ(r.GetBR(), TVector2(3, 2));
}

TEST(TGuiClipRegion, PointTestsDifferOnlyAtTheEdges) {
    TGuiClipRegion r = Region(0, 0, 10, 10);
    struct Case {
        TVector2 point;
        bool strict, inclusive;
    } cases[] = {
        {{5, 5}, true, true},  {{0, 5}, false, true},       {{10, 10}, false, true},
        {{5, 0}, false, true}, {{-0.01f, 5}, false, false}, {{5, 10.01f}, false, false},
    };
    for (const Case& c : cases) {
        // Intersect leaves out the border and IntersectI includes it: (0, 5) lies on XMin, so the
        // first is false and the second true.
        EXPECT_EQ(r.Intersect(c.point), c.strict) << c.point.x << "," << c.point.y;
        EXPECT_EQ(r.IntersectI(c.point), c.inclusive) << c.point.x << "," << c.point.y;
    }
}

TEST(TGuiClipRegion, RegionsThatOnlyTouchDoNotOverlap) {
    TGuiClipRegion r = Region(0, 0, 10, 10);
    TGuiClipRegion overlapping = Region(9, 9, 20, 20), touching = Region(10, 0, 20, 10),
                   cornerTouch = Region(10, 10, 20, 20), apart = Region(11, 0, 20, 10), inside = Region(2, 2, 3, 3);
    EXPECT_TRUE(r.Intersect(&overlapping));
    EXPECT_TRUE(r.Intersect(&inside));
    // The two share just the line x = 10, an overlap of zero width, which counts as none.
    EXPECT_FALSE(r.Intersect(&touching));
    EXPECT_FALSE(r.Intersect(&cornerTouch));
    EXPECT_FALSE(r.Intersect(&apart));
}

// expected is what region holds after being clipped by other; changed is what OverlapRegion
// returns.
struct OverlapCase {
    const char* what;
    TRectangle region, other, expected;
    bool changed;
};

// TRectangle's four-number constructor takes both x bounds first.
constexpr TRectangle R(float x0, float y0, float x1, float y1) { return TRectangle(x0, x1, y0, y1); }

TEST(TGuiClipRegion, OverlapRegionClipsToTheIntersection) {
    const OverlapCase cases[] = {
        {"strictly inside", R(5, 5, 10, 10), R(0, 0, 20, 20), R(5, 5, 10, 10), false},
        {"inside touching two edges", R(0, 0, 10, 10), R(0, 0, 20, 20), R(0, 0, 10, 10), false},
        {"equal", R(0, 0, 10, 10), R(0, 0, 10, 10), R(0, 0, 10, 10), false},
        {"contains the other", R(0, 0, 20, 20), R(5, 5, 10, 10), R(5, 5, 10, 10), true},
        {"one corner inside", R(0, 0, 10, 10), R(5, 5, 20, 20), R(5, 5, 10, 10), true},
        {"two corners along the top", R(2, -5, 8, 5), R(0, 0, 10, 10), R(2, 0, 8, 5), true},
        {"other pokes in from the left", R(0, 0, 10, 10), R(-5, 2, 5, 8), R(0, 2, 5, 8), true},
        {"cross", R(0, 5, 20, 10), R(5, 0, 10, 20), R(5, 5, 10, 10), true},
        {"wider, same height", R(0, 0, 10, 10), R(5, 0, 15, 10), R(5, 0, 10, 10), true},
        {"shares an edge", R(0, 0, 10, 10), R(10, 0, 20, 10), R(0, 0, 0, 0), true},
        {"shares a corner", R(0, 0, 10, 10), R(10, 10, 20, 20), R(0, 0, 0, 0), true},
        {"apart", R(0, 0, 10, 10), R(30, 30, 40, 40), R(0, 0, 0, 0), true},
        {"above, x range within", R(2, 20, 8, 30), R(0, 0, 10, 10), R(0, 0, 0, 0), true},
    };
    for (const OverlapCase& c : cases) {
        TGuiClipRegion region(c.region), other(c.other);
        // The region is clipped in place. For "cross", x runs from max(0, 5) to min(20, 10) and y
        // from max(5, 0) to min(10, 20), giving 5 to 10 on both axes. With no area in common the
        // result is the all-zero rectangle, and that still counts as a change.
        EXPECT_EQ(region.OverlapRegion(&other), c.changed) << c.what;
        ExpectRect(region, c.expected.XMin, c.expected.YMin, c.expected.XMax, c.expected.YMax);
        // ExpectRect's own failures don't say which row they came from, so this names it and ends
        // the test at the first bad row.
        if (HasFailure()) FAIL() << c.what;
    }
}

TEST(TGuiClipRegion, TransformCarriesCornersWithoutReordering) {
    TMatrix4 m;
    m.MakeI();
    m.m[0] = 2.0f;
    m.m[5] = -1.0f; // mirrors y
    m.m[12] = 100.0f;
    m.m[13] = 50.0f;
    TGuiClipRegion r = Region(0, 0, 10, 20);
    r.Transform(m);
    // x becomes 2 * 0 + 100 = 100 and 2 * 10 + 100 = 120; y becomes 50 - 0 = 50 and 50 - 20 = 30.
    // YMin ends up above YMax because the mirrored corners are not sorted again.
    ExpectRect(r, 100, 50, 120, 30);
}

} // namespace
