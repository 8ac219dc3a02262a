/*
 * Fixes the exact behaviour of the vector and polar types where callers could easily assume
 * something else: ties, signed zeros, NaN, aliased operands, reversed bounds, zero divisors and
 * rounding. The matrix cases settle the order of multiplication and when a result is divided by w.
 * The expected values are small enough to work out by hand. The last test writes a vector through
 * TIOAdapter and reads it back, first as raw bytes and then as named text.
 */
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/Maths/FastFunctions.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnBase/Tests/FileTestSupport.h"
#include "TarnBase/Tests/MathsTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

TEST(TVector, NormReturnsFormerLengthOrZeroVectorBelowThreshold) {
    TVector2 v(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.Norm(), 5.0f);
    ExpectVec(v, 0.6f, 0.8f);

    TVector3 zero(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(zero.Norm(), 0.0f);
    EXPECT_EQ(zero, TVector3::Zero);

    // Below the threshold the squared length comes back and the vector is zeroed.
    TVector3 tiny(1e-16f, 0.0f, 0.0f);
    float r = tiny.Norm();
    EXPECT_NEAR(r, 1e-32f, 1e-34f);
    EXPECT_EQ(tiny, TVector3::Zero);

    TVector3 out;
    // The source is left alone: its length is returned and the unit vector goes into the target.
    EXPECT_FLOAT_EQ(out.SetNorm(TVector3(0.0f, 0.0f, -2.0f)), 2.0f);
    ExpectVec(out, 0.0f, 0.0f, -1.0f);
}

TEST(TVector, IndexQueriesBreakTiesByClass) {
    // TVector2 and TVector3 give ties to the later component, TVector4 to the earlier.
    EXPECT_EQ(TVector3(1, 1, 0).GetMaxIdx(), 1);
    EXPECT_EQ(TVector3(5, 0, 5).GetMaxIdx(), 2);
    EXPECT_EQ(TVector3(5, 7, 1).GetMaxIdx(), 1);
    // Ties go to the later component for the minimum as well: x and y are both 0, so the index is
    // 1.
    EXPECT_EQ(TVector3(0, 0, 3).GetMinIdx(), 1);
    EXPECT_EQ(TVector3(-4, 1, 4).GetAbsMaxIdx(), 2);
    EXPECT_EQ(TVector3(-4, 1, -1).GetAbsMinIdx(), 2);
    EXPECT_EQ(TVector2(2, 2).GetMaxIdx(), 1);
    EXPECT_EQ(TVector2(3, 2).GetMaxIdx(), 0);
    // Here x and y tie at 1 and the earlier index wins, the reverse of the TVector3 case above
    // with the same leading values.
    EXPECT_EQ(TVector4(1, 1, 0, 0).GetMaxIdx(), 0);
    EXPECT_EQ(TVector4(0, 2, 2, 1).GetMaxIdx(), 1);
    EXPECT_EQ(TVector4(0, -3, 3, 1).GetAbsMaxIdx(), 1);
    EXPECT_FLOAT_EQ(TVector3(-4, 1, 2).GetAbsMax(), 4.0f);
    EXPECT_FLOAT_EQ(TVector3(-4, 1, 2).GetMin(), -4.0f);
}

TEST(TVector, SignsAndExactEquality) {
    // Bit 0 stands for x, bit 1 for y and so on. Negative zero sets no bit, so the test is a
    // comparison with zero and not a look at the sign bit.
    EXPECT_EQ(TVector3(-1, 0, -0.0f).GetSigns(), 1);
    EXPECT_EQ(TVector4(1, -1, 1, -1).GetSigns(), 2 | 8);
    EXPECT_EQ(TVector3(0, 0, 0), TVector3(-0.0f, 0, 0));
    float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN equals nothing, itself included, so a vector holding one differs even from an identical
    // one.
    EXPECT_NE(TVector3(nan, 0, 0), TVector3(nan, 0, 0));
}

TEST(TVector, ArithmeticMayAliasItsOperands) {
    TVector3 v(1, 2, 3);
    v.SetAddMul(v, v, 2.0f);
    ExpectVec(v, 3, 6, 9);
    v.SetInterpolate(v, TVector3(5, 6, 7), 0.5f);
    ExpectVec(v, 4, 6, 8);
    // All inputs must be read before any component is written. From (4, 6, 8) the new y is 8*0 -
    // 4*1 = -4; with x already overwritten by 6 it would come out as -6.
    v.SetCross(v, TVector3(0, 0, 1));
    ExpectVec(v, 6, -4, 0);
    TVector2 p(1, 2);
    // A quarter turn from +X towards +Y: (x, y) becomes (-y, x).
    p.Perp();
    ExpectVec(p, -2, 1);
    EXPECT_FLOAT_EQ(TVector2(1, 0).GetCross(TVector2(0, 1)), 1.0f);
}

TEST(TVector, ClipTestsLowerBoundFirst) {
    // The last three cases have the lower bound above the upper. 0.5 is below 1 and becomes 1
    // without being held to the upper bound of 0 afterwards; 2 passes the lower test and is then
    // cut to 0.
    struct Case {
        float lo, hi, in, out;
    } cases[] = {
        {0, 1, -0.5f, 0}, {0, 1, 0.5f, 0.5f}, {0, 1, 1, 1}, {0, 1, 2, 1}, {1, 0, 0.5f, 1}, {1, 0, -1, 1}, {1, 0, 2, 0},
    };
    for (const Case& c : cases) {
        TVector2 v(c.in, c.in);
        v.Clip(c.lo, c.hi);
        EXPECT_EQ(v.x, c.out) << c.lo << ".." << c.hi << " " << c.in;
    }
    TVector3 v(-5, 5, 0.5f);
    v.Clip(TVector3(0, 0, 0), TVector3(1, 2, 3));
    ExpectVec(v, 0, 2, 0.5f);
}

TEST(TVector, RoundOffSnapsHalvesUpAndIgnoresZeroStep) {
    // 0.375 is 1.5 steps of 0.25 and goes up to 2 steps, 0.5. -0.125 is -0.5 steps and also goes
    // up, to 0, not away from zero.
    TVector2 v(0.375f, -0.125f);
    v.RoundOff(0.25f);
    ExpectVec(v, 0.5f, 0.0f);
    TVector2 w(0.3f, -7.0f);
    w.RoundOff(0.0f);
    ExpectVec(w, 0.3f, -7.0f);
}

TEST(TVector, MinMaxAndDistances) {
    TVector3 v(1, 5, 3);
    v.Min(TVector3(2, 4, 3));
    ExpectVec(v, 1, 4, 3);
    v.Max(TVector3(0, 9, 4));
    ExpectVec(v, 1, 9, 4);
    // Only x and y count, 9 + 16; the 100 in z is ignored.
    EXPECT_FLOAT_EQ(TVector3::GetDistSq2d(TVector3(0, 0, 0), TVector3(3, 4, 100)), 25.0f);
    EXPECT_FLOAT_EQ(TVector3::GetDist(TVector3(1, 1, 1), TVector3(1, 4, 5)), 5.0f);
    // The tolerance applies to the length: 0.999 passes although its square is off by nearly
    // 0.002.
    EXPECT_TRUE(TVector3(0, 0.999f, 0).IsUnit(0.001f));
    EXPECT_FALSE(TVector3(0, 0.99f, 0).IsUnit(0.001f));
}

TEST(TVector, DegenerateDivisionsGiveZero) {
    TVector3 v(1, 2, 3);
    v.Div(0.0f);
    EXPECT_EQ(v, TVector3::Zero);
    TVector3 w(2, 4, 6);
    w.Div(2.0f);
    ExpectVec(w, 1, 2, 3);

    TVector3 avg(9, 9, 9);
    // An empty set gives the zero vector, replacing the old contents, and the array may then be
    // null.
    avg.SetAverage(nullptr, 0);
    EXPECT_EQ(avg, TVector3::Zero);
    const TVector3 pts[3] = {TVector3(0, 0, 0), TVector3(3, 0, 0), TVector3(0, 6, 3)};
    avg.SetAverage(pts, 3);
    ExpectVec(avg, 1, 2, 1);

    TVector3 h;
    // A negative w gives the zero vector and not a mirrored point; with w of 2 the same components
    // are halved.
    h.SetHomogeneous(TVector4(2, 4, 6, -2));
    EXPECT_EQ(h, TVector3::Zero);
    h.SetHomogeneous(TVector4(2, 4, 6, 2));
    ExpectVec(h, 1, 2, 3);
}

TEST(TVector, ProductsWithMatrices) {
    TMatrix4 m = TMatrix4::StaticI;
    TVector3 v(1, 2, 3);
    v.Mul(m);
    ExpectVec(v, 1, 2, 3);
    m.m[3] = m.m[7] = m.m[11] = m.m[15] = 0.0f; // w of every point is 0
    v.Mul(m);
    EXPECT_EQ(v, TVector3::Zero);

    TMatrix4 proj;
    // The origin becomes (2, 4, 6) with w 2. A TVector3 is divided by that w and ends at (1, 2,
    // 3), while the TVector4 below keeps all four values undivided.
    proj.MakeScale(TVector4(1, 1, 1, 2));
    proj.SetTranslate(TVector3(2, 4, 6));
    TVector3 p(0, 0, 0);
    p.Mul(proj);
    ExpectVec(p, 1, 2, 3);
    TVector4 q;
    q.SetMul(TVector3(0, 0, 0), proj);
    ExpectFloats(&q.x, {2, 4, 6, 2});

    TMatrix3 r;
    r.MakeRotateZ(kMathsHalfPi);
    TVector3 row(1, 0, 0), col;
    row.Mul(r); // row vector: +X turns to +Y
    ExpectVec(row, 0, 1, 0);
    col.SetMul(r, TVector3(1, 0, 0)); // matrix first: the transpose
    ExpectVec(col, 0, -1, 0);

    TMatrix43 a;
    a.MakeRotateZ(kMathsHalfPi);
    a.SetTranslate(TVector3(10, 0, 0));
    TVector3 s(1, 0, 0), t(1, 0, 0);
    s.Mul(a);
    // Applies the rotation alone: both vectors turn to (0, 1, 0), and only s also gets the
    // translation of 10.
    t.MulRot(a);
    ExpectVec(s, 10, 1, 0);
    ExpectVec(t, 0, 1, 0);

    TMatrix3 h2(2, 0, 0, 0, 2, 0, 4, 6, 2); // homogeneous 2D: scale 2, translate, w 2
    TVector2 p2(1, 1);
    // x is 2 + 4 = 6, y is 2 + 6 = 8 and w is 2, which gives (3, 4). The all-zero matrix further
    // down makes w 0, and the result is zero instead of a division by it.
    p2.Mul(h2);
    ExpectVec(p2, 3, 4);
    TMatrix3 flat = TMatrix3::StaticZero;
    p2.Mul(flat);
    ExpectVec(p2, 0, 0);
}

TEST(TVector3, GetPolarsOctants) {
    const float t512 = TFastAtan::AtanO8(512);
    // u is the angle around Z as a fraction of a full turn from +X: (1, -1) lies at 315 degrees,
    // 0.875. h maps z from -1..1 to 0..1, so a flat vector has 0.5. The zero vector has no angle
    // and gets the same answer as (0, -1, 0).
    struct Case {
        TVector3 v;
        float u, h;
        int octant;
    } cases[] = {
        {TVector3(1, 0, 0), 0.0f, 0.5f, 0},
        {TVector3(0, 1, 1), 0.25f, 1.0f, 1},
        {TVector3(-1, 0, -1), 0.5f, 0.0f, 4},
        {TVector3(0, -1, 0), 0.75f, 0.5f, 5},
        {TVector3(0, 0, 0), 0.75f, 0.5f, 5},
        {TVector3(1, -1, 0), 0.875f, 0.5f, 6},
        {TVector3(1, -0.5f, 0), 1.0f - t512, 0.5f, 7},
    };
    for (const Case& c : cases) {
        TVector2 out;
        EXPECT_EQ(c.v.GetPolars(&out), c.octant) << c.v.x << "," << c.v.y;
        ExpectVec(out, c.u, c.h);
    }
    // Infinite components have no ratio: no index outside the table.
    TVector2 out;
    float inf = std::numeric_limits<float>::infinity();
    TVector3(inf, inf, 0).GetPolars(&out);
    EXPECT_TRUE(std::isfinite(out.x));
}

TEST(TVector3, DirAndTriplet) {
    // These results fit twice the index of the largest component by magnitude, plus one if it
    // isn't negative: -2 in x gives 0, and the tie in (1, -1, 0) goes to y and gives 2. The zero
    // vector ends at z, so 5.
    EXPECT_EQ(TVector3(0, 0, 0).GetDir(), 5);
    EXPECT_EQ(TVector3(-2, 1, 1).GetDir(), 0);
    EXPECT_EQ(TVector3(1, -1, 0).GetDir(), 2);

    TVector3 a, b;
    TVector3(0, 0, 1).GetTriplet(&a, &b);
    ExpectVec(a, 0, -1, 0);
    ExpectVec(b, 1, 0, 0);
    TVector3(0, 0, 1).GetTripletRHS(&a, &b);
    ExpectVec(a, 0, -1, 0);

    TVector3 n(0.6f, 0.0f, -0.8f);
    n.GetTripletRHS(&a, &b);
    EXPECT_NEAR(a.GetDot(n), 0.0f, 1e-6f);
    EXPECT_NEAR(b.GetDot(n), 0.0f, 1e-6f);
    TVector3 c;
    // Being perpendicular doesn't settle the handedness; a cross b must also point along n, not
    // against it.
    c.SetCross(a, b);
    EXPECT_GT(c.GetDot(n), 0.0f);
}

TEST(TPolar2, ConversionsAndShortestAngle) {
    TPolar2 accurate(TVector2(0.5f, 1.0f));
    TPolar2 fast;
    fast.ConstructFast(TVector2(0.5f, 1.0f));
    EXPECT_FLOAT_EQ(fast.length, accurate.length);
    EXPECT_NEAR(fast.angle, accurate.angle, 1e-6f);
    ExpectVec(accurate.GetVector2(), 0.5f, 1.0f);

    TPolar2 p(1, 0.5f);
    // The factor applies to the angle too, so this is scaling of both components and not of the
    // length alone.
    p.Mul(2);
    EXPECT_FLOAT_EQ(p.angle, 1.0f);

    struct Case {
        // Differences are brought into the range from -pi up to but not including pi. 3 - (-3) is
        // 6, which wraps to about -0.28, and a difference of exactly pi comes out as -pi.
        float a, b, want;
    } cases[] = {{3.0f, -3.0f, 6.0f - kMathsTwoPi}, {0.1f, 0.3f, -0.2f}, {kMathsPi, 0.0f, -kMathsPi}};
    for (const Case& c : cases) {
        TPolar2 x(5, c.a);
        x.ComponentSubToShortestAng(TPolar2(2, c.b));
        EXPECT_NEAR(x.angle, c.want, 1e-5f) << c.a << " " << c.b;
        // Only the angle wraps; the lengths are simply subtracted, 5 - 2.
        EXPECT_FLOAT_EQ(x.length, 3.0f);
    }
}

TEST(TVector3, StreamRoundTripsAsBinaryAndAsNamedText) {
    TVector3 v(1.5f, -2.25f, 1e-3f);

    TMemorySink binary;
    TIOAdapter writer(binary.Get(), true);
    v.Stream(writer);
    std::string bytes = binary.Text();
    ASSERT_EQ(bytes.size(), 12u);
    float raw[3];
    std::memcpy(raw, bytes.data(), 12);
    EXPECT_EQ(raw[0], v.x); // x, y, z in that order, as plain floats
    EXPECT_EQ(raw[2], v.z);
    TMemoryText binaryIn(bytes);
    TIOAdapter reader(binaryIn.Get(), false);
    TVector3 back(0.0f, 0.0f, 0.0f);
    back.Stream(reader);
    EXPECT_FALSE(reader.IsBad());
    EXPECT_EQ(back, v);

    TMemorySink text;
    TAsciiOutFilter out;
    ASSERT_TRUE(out.Open(text.Get()));
    TIOAdapter textWriter(&out);
    v.Stream(textWriter);
    out.CloseLayer();
    std::string lines = text.Text();
    size_t first = lines.find("Component[0]="), second = lines.find("Component[1]="),
           third = lines.find("Component[2]=");
    ASSERT_NE(third, std::string::npos) << lines;
    // A name that isn't found gives npos, the largest size_t, so with third known to be found this
    // order also proves that the other two are there.
    EXPECT_TRUE(first < second && second < third) << lines;
    TMemoryText textIn(lines);
    TAsciiInFilter in;
    ASSERT_TRUE(in.Open(textIn.Get()));
    TIOAdapter textReader(&in);
    TVector3 fromText(0.0f, 0.0f, 0.0f);
    fromText.Stream(textReader);
    EXPECT_FALSE(textReader.IsBad());
    ExpectVec(fromText, v.x, v.y, v.z);
}
