/*
 * Checks the polynomial root finders, the fast arc tangent, the integer square root, range
 * wrapping and the tolerance comparisons against values worked out by hand or taken from the
 * standard library. The tests share no state. Much of the weight is on degenerate input, such as a
 * zero leading coefficient, repeated roots and empty ranges.
 */
#include "TarnBase/Maths/Cubic.h"
#include "TarnBase/Maths/FastFunctions.h"
#include "TarnBase/Tests/MathsTestHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

TEST(TQuadratic, RootsAndDegenerateCases) {
    // The nines are markers that show whether GetRoots wrote to its output.
    TVector2 roots(9, 9);
    EXPECT_EQ(TQuadratic(1, 0, -4).GetRoots(roots), 2);
    ExpectVec(roots, -2, 2);
    roots.Set(9, 9);
    EXPECT_EQ(TQuadratic(1, 2, 5).GetRoots(roots), 0);
    // With a zero leading coefficient the count is 0, even though x + 1 has the root -1.
    EXPECT_EQ(TQuadratic(0, 1, 1).GetRoots(roots), 0);
    ExpectVec(roots, 9, 9); // nothing written
    // The double root 0 makes q zero: c/q must not become 0/0.
    EXPECT_EQ(TQuadratic(1, 0, 0).GetRoots(roots), 2);
    ExpectVec(roots, 0, 0);

    float r1 = 0, r2 = 0;
    EXPECT_TRUE(SolveQuadratic(r1, r2, 1, -3, 2));
    EXPECT_FLOAT_EQ(r1, 2);
    EXPECT_FLOAT_EQ(r2, 1);
    EXPECT_FALSE(SolveQuadratic(r1, r2, 1e-15f, 1, 1));      // |a| of exactly 1e-15 fails here...
    EXPECT_EQ(TQuadratic(1e-15f, 0, -1).GetRoots(roots), 2); // ...and passes GetRoots
}

TEST(TCubic, Roots) {
    TVector3 roots;
    ASSERT_EQ(TCubic(1, -6, 11, -6).GetRoots(roots), 3);
    // The roots of (x - 1)(x - 2)(x - 3) come back as 1, 3, 2, so callers cannot rely on sorted
    // order.
    ExpectVec(roots, 1, 3, 2, 1e-4f);
    ASSERT_EQ(TCubic(1, 0, 0, -8).GetRoots(roots), 1);
    EXPECT_NEAR(roots.x, 2, 1e-5f);
    EXPECT_EQ(TCubic(0, 1, 1, 1).GetRoots(roots), 0);
    EXPECT_NEAR(TCubic(1, 0, 0, -8).ZoomInToRoot(3), 2, 1e-5f);
    EXPECT_NEAR(TCubic(2, 0, 2, 0).GetEvaluateDeriv(1), 8, 1e-6f);
}

TEST(TCubic, MultipleRootsStayFinite) {
    // (x - 1)^3: Q = R = 0, and the derivative vanishes at the root.
    TVector3 roots;
    ASSERT_EQ(TCubic(1, -3, 3, -1).GetRoots(roots), 3);
    ExpectVec(roots, 1, 1, 1, 1e-3f);
    // (x - 1)^2 (x + 2): a double root where rounding may push acos past 1.
    ASSERT_EQ(TCubic(1, 0, -3, 2).GetRoots(roots), 3);
    // Each root is put back into the polynomial, so the check does not depend on their order.
    for (float r : {roots.x, roots.y, roots.z}) {
        EXPECT_TRUE(std::isfinite(r));
        EXPECT_NEAR(TCubic(1, 0, -3, 2).GetEvaluate(r), 0, 1e-3f);
    }
}

TEST(TFastAtan, Atan2SpecialCasesAndAccuracy) {
    const float pi = kMathsPi;
    // The origin gives pi here, where std::atan2(0, 0) gives 0.
    struct Case {
        float y, x, want;
    } cases[] = {
        {1, 1, pi / 4},   {1, 0, pi / 2},        {0, 1, 0},           {0, -1, pi},      {0, 0, pi},
        {-1, 0, -pi / 2}, {-1, -1, -3 * pi / 4}, {1, -1, 3 * pi / 4}, {-1, 1, -pi / 4},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(TFastAtan::Atan2(c.y, c.x), c.want) << c.y << "," << c.x;
    // Every octant agrees with the library arc tangent within the table's error.
    for (float a = -3.1f; a < 3.14f; a += 0.05f) {
        float y = 3.0f * std::sin(a), x = 3.0f * std::cos(a);
        EXPECT_NEAR(TFastAtan::Atan2(y, x), std::atan2(y, x), 2e-6f) << a;
    }
    // Dividing infinity by infinity would give NaN, so equal infinities must still come out as the
    // diagonal.
    float inf = INFINITY;
    EXPECT_NEAR(TFastAtan::Atan2(inf, inf), pi / 4, 1e-6f);
    EXPECT_FLOAT_EQ(TFastAtan::AtanO8(1024), 0.125f);
    EXPECT_FLOAT_EQ(TFastAtan::Atan(1024), pi / 4);
}

TEST(FastFunctions, IntegerSquareRootAndWrap) {
    const uint32_t n[] = {0, 1, 2, 4, 9, 10, 15, 16, 17, 0xFFFFFFFFu};
    // Results round down: 15 gives 3. The largest input gives 65535, since 65536 squared no longer
    // fits in 32 bits.
    const uint32_t r[] = {0, 1, 1, 2, 3, 3, 3, 4, 4, 65535};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(FastSqrt(n[i]), r[i]) << n[i];

    // Both bounds belong to the range, so 0..4 has five values and 7 wraps to 2. In 32 bits, hi -
    // lo + 1 is 0 for both the full range and 3..2, which would make a modulo divide by zero;
    // there the value is returned unchanged.
    struct Case {
        int32_t v, lo, hi, want;
    } cases[] = {
        {7, 0, 4, 2},
        {-1, 0, 4, 4},
        {3, 0, 4, 3},
        {-5, 0, 4, 0},
        {12, 10, 12, 12},
        {9, 10, 12, 12},
        {INT_MIN, INT_MIN, INT_MAX, INT_MIN},
        {5, 3, 2, 5}, // full range, empty range
    };
    for (const Case& c : cases) EXPECT_EQ(WithinRange(c.v, c.lo, c.hi), c.want) << c.v << " " << c.lo << ".." << c.hi;
}

TEST(FastFunctions, ToleranceComparisonsAreStrict) {
    EXPECT_TRUE(FloatIsZero(0.05f, 0.1f));
    EXPECT_FALSE(FloatIsZero(0.1f, 0.1f));
    // The tolerance widens the ordered comparisons: -0.05 passes as greater than zero because it
    // lies above -0.1. A value exactly on the widened edge fails.
    EXPECT_TRUE(FloatGreaterThanZero(-0.05f, 0.1f));
    EXPECT_FALSE(FloatLessThanZero(0.1f, 0.1f));
    EXPECT_TRUE(FloatEquals(1.0f, 1.05f, 0.1f));
    EXPECT_TRUE(FloatLessThan(1.05f, 1.0f, 0.1f));
    EXPECT_FALSE(FloatGreaterThan(0.9f, 1.0f, 0.1f));
}
