/*
 * Pins down TRectangle and the 2D geometry helpers with small cases that can be worked out by
 * hand. Many of these functions write results through pointers or change their arguments, so the
 * tests check the returned value and the written points together. Variables such as r, p and m are
 * reused from one check to the next, which makes the order of statements matter. Degenerate input,
 * such as zero lengths, empty ranges and infinities, has its own checks because it would otherwise
 * lead to divisions by zero or endless wrapping.
 */
#include "TarnBase/Maths/Geometry2D.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnBase/Tests/MathsTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Hands over the address of XMin as the start of four floats, so the fields must lie in memory as
// XMin, YMin, XMax, YMax. The constructor takes both x values first: TRectangle(0, 10, 2, 5) is
// expected here as 0, 2, 10, 5.
void ExpectRect(const TRectangle& r, float xMin, float yMin, float xMax, float yMax) {
    ExpectFloats(&r.XMin, {xMin, yMin, xMax, yMax});
}
const TRectangle kBox(0, 10, 0, 10);
} // namespace

TEST(TRectangle, ConstructionOrders) {
    ExpectRect(TRectangle(0, 10, 2, 5), 0, 2, 10, 5);
    // With false the two corners are sorted per axis; with true they are stored as given, even
    // when that leaves the rectangle inverted.
    ExpectRect(TRectangle(TVector2(10, 5), TVector2(0, 2), false), 0, 2, 10, 5);
    ExpectRect(TRectangle(TVector2(10, 5), TVector2(0, 2), true), 10, 5, 0, 2);
    ExpectRect(TRectangle::MinRect, 1e15f, 1e15f, -1e15f, -1e15f);
    // MinRect is inverted on purpose: its minima are huge and its maxima hugely negative, so the
    // first point added replaces all four and leaves a rectangle of just that point.
    TRectangle r = TRectangle::MinRect;
    r.IncreaseBounds(TVector2(3, 4));
    ExpectRect(r, 3, 4, 3, 4);
    r.GetTR().x = 7; // the corners are views into the fields
    EXPECT_EQ(r.XMax, 7);
    TRectangle inverted(5, 1, 8, 2);
    inverted.Normalise();
    ExpectRect(inverted, 1, 2, 5, 8);
}

TEST(TRectangle, InsideSectionsAndIntersections) {
    EXPECT_TRUE(kBox.Inside(TVector2(10, 10)));
    EXPECT_FALSE(kBox.Inside(TVector2(10.001f, 5)));
    // The three results fit a column of 0 left, 1 within or 2 right, plus a row of 4 within or 8
    // above: 0 + 4, 2 + 8 and 1 + 4.
    EXPECT_EQ(kBox.GetSection(TVector2(-1, 5)), 4);
    EXPECT_EQ(kBox.GetSection(TVector2(11, 11)), 10);
    EXPECT_EQ(kBox.GetSection(TVector2(5, 5)), 5);

    TRectangle a(0, 1, 0, 1), b(1, 2, 0, 1);
    // Sharing an edge counts as touching, yet the common area has no width and comes back as Null.
    // A positive margin demands a deeper overlap, while -0.1 bridges the gap of 0.05.
    EXPECT_TRUE(a.CheckIntersection(b));
    EXPECT_TRUE(a.GetIntersection(b) == TRectangle::Null);
    EXPECT_FALSE(a.CheckIntersection(b, 0.1f));
    EXPECT_TRUE(a.CheckIntersection(TRectangle(1.05f, 2, 0, 1), -0.1f));
    ExpectRect(kBox.GetIntersection(TRectangle(5, 15, -5, 5)), 5, 0, 10, 5);

    // IsEmpty() also accepts a negative width; IsTrueEmpty() takes a width of 0 but refuses -1.
    EXPECT_TRUE(TRectangle(0, 0, 0, 5).IsEmpty());
    EXPECT_TRUE(TRectangle(0, -1, 0, 5).IsEmpty());
    EXPECT_TRUE(TRectangle(0, 0, 0, 5).IsTrueEmpty());
    EXPECT_FALSE(TRectangle(0, -1, 0, 5).IsTrueEmpty());
    EXPECT_TRUE(TRectangle(0, 4, 0, 2) == TRectangle(0.0005f, 4, 0, 2));
    ExpectVec(kBox.GetCorner(1), 10, 0);
    ExpectVec(kBox.GetCorner(7), 0, 0);
}

TEST(TRectangle, Distances) {
    EXPECT_FLOAT_EQ(kBox.MinDistanceSq(TVector2(13, 14)), 25);
    EXPECT_FLOAT_EQ(kBox.MinDistanceSq(TVector2(5, -2)), 4);
    EXPECT_FLOAT_EQ(kBox.MinDistanceSq(TVector2(-3, 5)), 9);
    EXPECT_FLOAT_EQ(kBox.MinDistanceSq(TVector2(5, 5)), 0);
    EXPECT_FLOAT_EQ(kBox.MaxDistanceSq(TVector2(5, 5)), 50);
    // The farthest corner from (1, 9) is (10, 0), 9 away on both axes.
    EXPECT_FLOAT_EQ(kBox.MaxDistanceSq(TVector2(1, 9)), 81 + 81);
}

TEST(TRectangle, FitsAndConstrain) {
    TRectangle r;
    // The outer fit grows the short side about the centre: 4 by 2 at aspect 1 becomes 4 by 4, so y
    // runs from -1 to 3. The inner fit shrinks the long side to 2 instead.
    r.OuterAspectFit(TRectangle(0, 4, 0, 2), 1);
    ExpectRect(r, 0, -1, 4, 3);
    r.InnerAspectFit(TRectangle(0, 4, 0, 2), 1);
    ExpectRect(r, 1, 0, 3, 2);
    r.OuterAspectFit(TRectangle(0, 4, 0, 2), 0); // no rectangle has aspect 0
    ExpectRect(r, 0, 0, 4, 2);

    r = TRectangle(8, 12, 0, 2);
    // A rectangle that fits is shifted with its size kept, here by -2. One wider than the box,
    // such as the 20 units below, is centred on it instead and sticks out equally on both sides.
    r.Constrain(kBox);
    ExpectRect(r, 6, 0, 10, 2);
    r = TRectangle(-6, 14, 0, 2);
    r.Constrain(kBox);
    ExpectRect(r, -5, 0, 15, 2);

    EXPECT_FLOAT_EQ(TRectangle(0, 4, 0, 2).GetAspect(), 2);
    // Without width the quotient is undefined, so the aspect falls back to 1 and
    // NormalisePosition() returns 0 on both axes, even though the height is valid.
    EXPECT_FLOAT_EQ(TRectangle(0, 0, 0, 2).GetAspect(), 1);
    ExpectVec(TRectangle(0, 0, 0, 2).NormalisePosition(TVector2(3, 3)), 0, 0);
    ExpectVec(TRectangle(2, 6, 0, 2).NormalisePosition(TVector2(3, 1)), 0.25f, 0.5f);

    // The divisor number selects a quarter of the box: 0 is the lower left, and both bits together
    // are the upper right.
    r.SetDivide(1 | 2, kBox);
    ExpectRect(r, 5, 5, 10, 10);
    r.SetDivide(0, kBox);
    ExpectRect(r, 0, 0, 5, 5);
    r = TRectangle(0, 2, 0, 1);
    TMatrix2 rot;
    rot.MakeRotate(kMathsHalfPi);
    // A quarter turn sends (x, y) to (-y, x), so (2, 1) lands on (-1, 2). The result is the
    // upright box around the turned corners.
    r.Mul(rot);
    ExpectRect(r, -1, 0, 0, 2);
}

TEST(TRectangle, ClipLineAndLineClips) {
    TVector2 a(-5, 5), b(15, 5);
    // On success both end points are moved onto the box; on failure they keep their values.
    EXPECT_TRUE(kBox.ClipLine(a, b));
    ExpectVec(a, 0, 5);
    ExpectVec(b, 10, 5);

    TVector2 c(-5, -5), d(-1, 20);
    EXPECT_FALSE(kBox.ClipLine(c, d));
    ExpectVec(c, -5, -5);
    ExpectVec(d, -1, 20);

    TVector2 e(-5, -5), f(15, 15); // a diagonal through two corners
    EXPECT_TRUE(kBox.ClipLine(e, f));
    ExpectVec(e, 0, 0);
    ExpectVec(f, 10, 10);
    TVector2 g(5, -10), h(5, 30); // vertical, through bottom and top
    EXPECT_TRUE(kBox.ClipLine(g, h));
    ExpectVec(g, 5, 0);
    ExpectVec(h, 5, 10);
    TVector2 i(-5, 8), j(8, 25); // passes above the corner
    // One end is left of the box and the other above it, so no single side rules the line out. At
    // x = 0 it is already at about y = 14.5.
    EXPECT_FALSE(kBox.ClipLine(i, j));
    ExpectVec(i, -5, 8);

    EXPECT_TRUE(kBox.LineClips(TVector2(-1, -1), TVector2(11, 11)));
    EXPECT_FALSE(kBox.LineClips(TVector2(-1, 11), TVector2(-2, 20)));
    EXPECT_TRUE(kBox.LineClips(TVector2(5, -1), TVector2(5, 20)));
    EXPECT_FALSE(kBox.LineClips(TVector2(-1, 12), TVector2(12, 30)));
}

TEST(Geometry2D, PointToSegment) {
    struct Case {
        TVector2 p;
        float distSq;
        int section;
        TVector2 closest;
    } cases[] = {
        {TVector2(5, 3), 9, 1, TVector2(5, 0)},
        {TVector2(-3, 4), 25, 0, TVector2(0, 0)},
        {TVector2(14, 3), 25, 2, TVector2(10, 0)},
    };
    for (const Case& c : cases) {
        TVector2 closest;
        int section = -1;
        // The segment is given as start, unit direction and length. Section 0 means the projection
        // falls before the start, 1 within and 2 beyond the end; in the outer two the distance is
        // taken to the end point, as in 4^2 + 3^2 = 25 for (14, 3).
        EXPECT_FLOAT_EQ(GetVector2DistSqDirNorm(c.p, TVector2(0, 0), TVector2(1, 0), 10, &closest, &section), c.distSq);
        EXPECT_EQ(section, c.section);
        ExpectVec(closest, c.closest.x, c.closest.y);
    }
    TVector2 closest;
    EXPECT_FLOAT_EQ(GetVector2Dist(TVector2(3, 4), TVector2(0, 0), TVector2(0, 0), &closest), 5);
    ExpectVec(closest, 0, 0);
    // Measures to the endless line, so lying 20 units past the end makes no difference.
    EXPECT_FLOAT_EQ(GetVector2PerpDist(TVector2(30, 4), TVector2(0, 0), TVector2(10, 0)), 4);

    T2DLineSegment seg(TVector2(0, 0), TVector2(0, 0));
    // A segment without length gets a zero direction instead of the result of dividing by 0.
    EXPECT_EQ(seg.length, 0);
    ExpectVec(seg.direction, 0, 0);
    TVector2 onA, onB;
    EXPECT_FLOAT_EQ(GetVector2Dist(TVector2(0, 0), TVector2(10, 0), &onA, TVector2(3, 2), TVector2(20, 5), &onB), 2);
    ExpectVec(onA, 3, 0);
    ExpectVec(onB, 3, 2);
}

TEST(Geometry2D, Intersections) {
    TVector2 p;
    bool onA = false, onB = false;
    // The return value speaks of the endless lines, the two flags of the segments themselves.
    // Parallel lines that are apart return false and clear both flags.
    EXPECT_TRUE(Vector2Intersect(TVector2(0, 0), TVector2(2, 2), TVector2(0, 2), TVector2(2, 0), &p, &onA, &onB));
    ExpectVec(p, 1, 1);
    EXPECT_TRUE(onA && onB);
    EXPECT_FALSE(Vector2Intersect(TVector2(0, 0), TVector2(1, 0), TVector2(0, 1), TVector2(1, 1), &p, &onA, &onB));
    EXPECT_FALSE(onA || onB);
    EXPECT_TRUE(Vector2Intersect(TVector2(0, 0), TVector2(2, 0), TVector2(1, 0), TVector2(3, 0), &p, &onA, &onB));
    // Collinear segments have no single crossing, so the middle of the shared part from 1 to 2 is
    // returned.
    ExpectVec(p, 1.5f, 0);
    EXPECT_TRUE(onA && onB);
    // Collinear and apart: the middle of the gap, flags false.
    EXPECT_TRUE(Vector2Intersect(TVector2(0, 0), TVector2(1, 0), TVector2(3, 0), TVector2(5, 0), &p, &onA, &onB));
    EXPECT_FALSE(onA || onB);
    ExpectVec(p, 2, 0);
    // Crossing lines, segments too short.
    EXPECT_TRUE(Vector2Intersect(TVector2(0, 0), TVector2(1, 1), TVector2(0, 4), TVector2(4, 0), &p, &onA, &onB));
    ExpectVec(p, 2, 2);
    EXPECT_FALSE(onA);
    EXPECT_TRUE(onB);

    T2DLineSegment seg(TVector2(0, 0), TVector2(10, 0));
    // The other segment comes within 1 unit, so a limit of 1.5 accepts it and 0.5 does not. When
    // the two cross, the gap is 0 and even 0.1 is enough.
    EXPECT_TRUE(seg.GetNearest(TVector2(5, 1), TVector2(5, 3), &p, 1.5f));
    ExpectVec(p, 5, 0);
    EXPECT_FALSE(seg.GetNearest(TVector2(5, 1), TVector2(5, 3), &p, 0.5f));
    EXPECT_TRUE(seg.GetNearest(TVector2(5, -1), TVector2(5, 3), &p, 0.1f));
    ExpectVec(p, 5, 0);
}

TEST(Geometry2D, EqualityAndParallelism) {
    // The last argument acts as a number of decimal places relative to the magnitude: 0.5 in 100
    // is 0.005, below 10^-2 but above 10^-3.
    EXPECT_TRUE(Vector2EqualMag(TVector2(100, 0), TVector2(100.5f, 0), 2));
    EXPECT_FALSE(Vector2EqualMag(TVector2(100, 0), TVector2(100.5f, 0), 3));
    EXPECT_TRUE(Vector3EqualMag(TVector3(1000, 0, 0), TVector3(1000, 0.5f, 0), 3));
    EXPECT_FALSE(Vector3EqualMag(TVector3(1000, 0, 0), TVector3(1000, 0.5f, 0), 4));
    EXPECT_TRUE(Vector2EqualMag(TVector2(0, 0), TVector2(0, 0), 6)); // magnitude 0 counts as 1
    EXPECT_TRUE(Vector2ParallelNorm(TVector2(1, 0), TVector2(-1, 0), 3));
    EXPECT_TRUE(Vector2Parallel(TVector2(0, 0), TVector2(2, 2), TVector2(5, 5), TVector2(1, 1), 4));
    EXPECT_FALSE(Vector2Parallel(TVector2(0, 0), TVector2(2, 2), TVector2(5, 5), TVector2(1, 2), 4));
    EXPECT_TRUE(Vector2Near(TVector2(0, 0), TVector2(3, 4), 5.01f));
    // The limit itself is excluded: a distance of exactly 5 is not near for a limit of 5.
    EXPECT_FALSE(Vector2Near(TVector2(0, 0), TVector2(3, 4), 5));
}

TEST(Geometry2D, Angles) {
    const float pi = kMathsPi;
    // Angle() counts anticlockwise from the +Y axis and stays non-negative, while FastAngle()
    // below counts from +X and may be negative. The zero vector has no direction but still gives a
    // fixed value in both.
    EXPECT_NEAR(Angle(TVector2(0, 1)), 0, 1e-6f);
    EXPECT_NEAR(Angle(TVector2(-1, 0)), pi / 2, 1e-6f);
    EXPECT_NEAR(Angle(TVector2(0, -1)), pi, 1e-6f);
    EXPECT_NEAR(Angle(TVector2(1, 0)), 3 * pi / 2, 1e-6f);
    EXPECT_NEAR(Angle(TVector2(0, 0)), pi / 2, 1e-6f);
    EXPECT_NEAR(FastAngle(TVector2(-1, 0)), pi, 1e-6f);
    EXPECT_NEAR(FastAngle(TVector2(0, 0)), -pi / 2, 1e-6f);
    EXPECT_NEAR(FastAngle(TVector2(-1, -1)), -3 * pi / 4, 1e-6f);
    EXPECT_NEAR(Vector2Angle(TVector2(1, 0), TVector2(0, 1)), pi / 2, 1e-6f);
    EXPECT_NEAR(Vector2Angle(TVector2(1, 0), TVector2(0, -1)), 3 * pi / 2, 1e-6f);
    EXPECT_EQ(Vector2Angle(TVector2(2, 0), TVector2(3, 0)), 0);
    EXPECT_EQ(GetClockDir(TVector2(0, 0), TVector2(1, 0), TVector2(0, 1)), TClockDir_Anticlockwise);
    EXPECT_EQ(GetClockDir(TVector2(0, 0), TVector2(1, 0), TVector2(2, 0)), TClockDir_None);

    TClockDir dir;
    float dist;
    // From 0.1 to 6.2 the short way leads back through 0: about 0.18 clockwise instead of 6.1 the
    // other way.
    GetCircularDistance(0.1f, 6.2f, &dir, &dist);
    EXPECT_EQ(dir, TClockDir_Clockwise);
    EXPECT_NEAR(dist, 0.1f + 2 * pi - 6.2f, 1e-5f);
    GetCircularDistance(0.1f, 1.1f, &dir, &dist);
    EXPECT_EQ(dir, TClockDir_Anticlockwise);
    EXPECT_NEAR(dist, 1.0f, 1e-6f);
    GetCircularDistance(0.1f + 4 * pi, 0.1f, &dir, &dist); // whole turns are wrapped away
    EXPECT_NEAR(dist, 0.0f, 1e-5f);
    GetCircularDistance(2.0f, 2.0f, &dir, &dist);
    EXPECT_EQ(dir, TClockDir_None);
    EXPECT_EQ(dist, 0.0f);

    // AngleDiff() runs anticlockwise from the first angle to the second, about 0.78 here.
    // SmallAngleDiff() gives the shorter arc, so the swapped arguments reach the same value.
    EXPECT_NEAR(AngleDiff(6.0f, 0.5f), 0.5f + 2 * pi - 6.0f, 1e-5f);
    EXPECT_NEAR(SmallAngleDiff(0.5f, 6.0f), 0.5f + 2 * pi - 6.0f, 1e-5f);
    // The mean is taken across the wrap: 0.5 counts as 6.78, the middle is 6.39, and one turn less
    // gives about 0.11.
    EXPECT_NEAR(AngleAverage(6.0f, 0.5f), (6.5f + 2 * pi) / 2 - 2 * pi, 1e-5f);
    EXPECT_NEAR(AngleAverage(1.0f, 2.0f), 1.5f, 1e-6f);
    EXPECT_NEAR(WithinRange(7.5f, 0.0f, 2.0f), 1.5f, 1e-6f);
    EXPECT_NEAR(WithinRange(-0.5f, 0.0f, 2.0f), 1.5f, 1e-6f);

    TVector2 q;
    // The angle is measured from +X here, so pi / 2 moves the point up by 2, unlike the convention
    // of Angle().
    PointProject(TVector2(1, 1), &q, 2, pi / 2);
    ExpectVec(q, 1, 3);
}

TEST(Geometry2D, AngleWrapsNeverHang) {
    // Values far away, infinite or with an empty range return promptly.
    EXPECT_EQ(WithinRange(5.0f, 3.0f, 3.0f), 5.0f);
    EXPECT_EQ(WithinRange(5.0f, 3.0f, 1.0f), 5.0f);
    EXPECT_TRUE(std::isinf(WithinRange(INFINITY, 0.0f, 1.0f)));
    // Near 1e9 neighbouring floats are 64 apart, so subtracting one turn at a time would leave the
    // value unchanged and never finish. Rounding may land on the upper end, hence the inclusive
    // limit.
    float far = WithinRange(1e9f, 0.0f, kMathsTwoPi);
    EXPECT_GE(far, 0.0f);
    EXPECT_LE(far, kMathsTwoPi);
    float d = AngleDiff(0.0f, 1e12f);
    EXPECT_GE(d, 0.0f);
    EXPECT_LE(d, kMathsTwoPi);
    EXPECT_FALSE(std::isfinite(AngleDiff(-INFINITY, 0.0f)));
    TClockDir dir;
    float dist;
    GetCircularDistance(1e30f, -1e30f, &dir, &dist);
    EXPECT_TRUE(std::isfinite(dist));
    EXPECT_TRUE(std::isfinite(AngleAverage(3e20f, 1.0f)));
}

TEST(Geometry2D, TransformBuilders) {
    TVector2 uv[3] = {TVector2(1, 1), TVector2(2, 1), TVector2(1, 2)};
    TVector3 pos[3] = {TVector3(0, 0, 5), TVector3(3, 0, 5), TVector3(0, 3, 8)};
    TMatrix43 m;
    // The matrix takes each texture point, with z = 0, to its position. Both input arrays are
    // overwritten with differences from their first element, so a caller must not go on using them
    // as points.
    DeformTriShearZ(uv, pos, &m);
    TVector3 p(1, 1, 0), q(1, 2, 0), r(2, 1, 0);
    p.Mul(m);
    q.Mul(m);
    r.Mul(m);
    ExpectVec(p, 0, 0, 5);
    ExpectVec(q, 0, 3, 8);
    ExpectVec(r, 3, 0, 5);
    ExpectVec(uv[1], 1, 0); // the differences are written back
    ExpectVec(pos[2], 0, 3, 3);

    TVector2 line[3] = {TVector2(0, 0), TVector2(1, 1), TVector2(2, 2)};
    TVector3 pts[3] = {TVector3(1, 2, 3), TVector3(4, 5, 6), TVector3(7, 8, 9)};
    DeformTriShearZ(line, pts, &m); // collinear texture points
    // Points on one line span no area to invert. The test asks for finite entries and leaves their
    // values open.
    for (float e : m.m) EXPECT_TRUE(std::isfinite(e));

    const TVector3 quad[4] = {TVector3(0, 0, 0), TVector3(4, 0, 0), TVector3(0, 2, 0), TVector3(5, 3, 0)};
    TMatrix4 first, second;
    // The corners are listed as (0, 0), (1, 0), (0, 1), (1, 1). Adding the two sides would put the
    // last at (4, 2), but it is (5, 3), so one affine map can't meet all four; the second matrix
    // is the one checked at that corner.
    DeformUnitSquare(quad, &first, &second);
    // Takes the vector by value because Mul() changes it in place.
    auto at = [](TVector3 v, const TMatrix4& x) {
        v.Mul(x);
        return v;
    };
    ExpectVec(at(TVector3(1, 0, 0), first), 4, 0, 0);
    ExpectVec(at(TVector3(0, 1, 0), first), 0, 2, 0);
    ExpectVec(at(TVector3(1, 0, 0), second), 4, 0, 0);
    ExpectVec(at(TVector3(0, 1, 0), second), 0, 2, 0);
    ExpectVec(at(TVector3(1, 1, 0), second), 5, 3, 0);

    // The unit X model laid along the segment.
    TMatrix43 place;
    // The segment is sqrt(3^2 + 4^2) = 5 long, so the unit model is stretched five times as well
    // as turned and moved.
    GetLineTrans(TVector3(1, 1, 1), TVector3(1, 4, 5), TVector2(1, 1), &place);
    TVector3 end(1, 0, 0), start(0, 0, 0);
    end.Mul(place);
    start.Mul(place);
    ExpectVec(start, 1, 1, 1, 1e-5f);
    ExpectVec(end, 1, 4, 5, 1e-4f);
}
