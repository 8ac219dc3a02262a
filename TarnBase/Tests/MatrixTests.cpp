/*
 * Checks the 2x2, 3x3, 4x3 and 4x4 matrix types against hand-worked numbers and against each
 * other. Points are row vectors, so in a product the left operand acts first and a translation
 * sits in the last row; expected arrays are written row by row. Apply transforms a copy of a
 * point, and SampleAffine supplies a matrix with rotation, uneven scale and translation.
 */
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Tests/MathsTestHelpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {
TVector3 Apply(TVector3 p, const TMatrix4& m) {
    p.Mul(m);
    return p;
}

// The axis has unit length (0.2304 + 0.36 + 0.4096 = 1), so the rotation adds no scale and the
// determinant is 1.5 * 0.5 * 2 = 1.5. The translation is written after the product, so the scale
// does not touch it.
TMatrix4 SampleAffine() {
    TMatrix4 a, b;
    a.MakeRotateAxis(TVector3(0.48f, 0.6f, 0.64f), 0.9f);
    b.MakeScale(TVector3(1.5f, 0.5f, 2.0f));
    a.Mul(b);
    a.SetTranslate(TVector3(3, -2, 7));
    return a;
}
} // namespace

// Quarter turns fix the sign of each builder: Z carries x to y, X carries y to z and Y carries z
// to x. A transposed builder would give the negative axis.
TEST(TMatrix4, RotationsFollowRowVectorConvention) {
    TMatrix4 m;
    m.MakeRotateZ(kMathsHalfPi);
    ExpectVec(Apply(TVector3(1, 0, 0), m), 0, 1, 0);
    m.MakeRotateX(kMathsHalfPi);
    ExpectVec(Apply(TVector3(0, 1, 0), m), 0, 0, 1);
    m.MakeRotateY(kMathsHalfPi);
    ExpectVec(Apply(TVector3(0, 0, 1), m), 1, 0, 0);

    TMatrix4 axis, x;
    axis.MakeRotateAxis(TVector3(1, 0, 0), 0.7f);
    x.MakeRotateX(0.7f);
    EXPECT_TRUE(axis.IsEqual(x));

    // PostRotate equals multiplying by the builder on the right.
    TMatrix4 a = SampleAffine(), b = a, r;
    a.PostRotateY(0.4f);
    r.MakeRotateY(0.4f);
    b.Mul(r);
    ExpectMatrixNear(a, b);
}

TEST(TMatrix4, ProductAppliesLeftOperandFirst) {
    TMatrix4 a = SampleAffine(), b, ab;
    b.MakeRotateZ(0.3f);
    b.PostTranslate(TVector3(1, 2, 3));
    ab.SetMul(a, b);
    TVector3 p(0.5f, -1, 2);
    ExpectVec(Apply(p, ab), Apply(Apply(p, a), b).x, Apply(Apply(p, a), b).y, Apply(Apply(p, a), b).z, 1e-4f);
}

TEST(TMatrix4, InverseAdjugateAndDeterminant) {
    TMatrix4 a = SampleAffine(), inv, prod;
    inv.SetInv(a);
    prod.SetMul(a, inv);
    ExpectMatrixNear(prod, TMatrix4::StaticI, 1e-5f);
    TMatrix4 self = a;
    self.Inv(); // the operand may be this
    ExpectMatrixNear(self, inv);

    // A non-affine matrix too.
    TMatrix4 g(2, 1, 0, 3, 0, 1, 4, 1, 1, 0, 1, 0, 5, 2, 0, 1);
    inv.SetInv(g);
    prod.SetMul(inv, g);
    ExpectMatrixNear(prod, TMatrix4::StaticI, 1e-5f);
    TMatrix4 adj;
    adj.SetAdj(g);
    float det = g.GetDet();
    // Dividing the adjugate by the determinant gives the inverse, so this loop ties SetAdj, GetDet
    // and SetInv together.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(adj.m[i] / det, inv.m[i], 1e-5f);
    // Expanding along the third row (1, 0, 1, 0) leaves two 3x3 minors, -20 and -12, which sum to
    // -32.
    EXPECT_FLOAT_EQ(det, -32.0f);
    EXPECT_NEAR(a.GetDet(), 1.5f, 1e-5f);

    // A singular matrix inverts to zero instead of infinities.
    TMatrix4 s;
    s.MakeScale(TVector3(1, 0, 1));
    s.Inv();
    EXPECT_TRUE(s.IsEqual(TMatrix4::StaticZero));
}

TEST(TMatrix4, ViewAndProjection) {
    TMatrix4 v;
    // The eye looks along +z with y up, so the view axes match the world's and only the move by
    // minus the eye position is left.
    v.MakeView(TVector3(0, 0, -10), TVector3(0, 0, 0), TVector3(0, 1, 0));
    TMatrix4 want = TMatrix4::StaticI;
    want.SetTranslate(TVector3(0, 0, 10));
    ExpectMatrixNear(v, want);

    TMatrix4 p;
    // A half angle of pi/4 and an aspect of 1 make m0 and m5 equal to 1. m10 is far / (far - near)
    // = 101 / 100 = 1.01, and m14 is -near * m10 = -1.01. The 1 in m11 copies z into w.
    p.MakeProjection(1, 101, kMathsHalfPi, 1);
    ExpectFloats(p.m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0});
    float n, f;
    p.GetPlanes(n, f);
    EXPECT_NEAR(n, 1, 1e-5f);
    // The far plane follows from m14 / (1 - m10) = -1.01 / -0.01 = 101. The small difference
    // enlarges rounding errors, which the wider tolerance allows for.
    EXPECT_NEAR(f, 101, 1e-2f);
    TMatrix4 q = p;
    q.NudgeProjPlanes(1, 1);
    EXPECT_NEAR(q.m[10], p.m[10], 1e-5f);
    EXPECT_NEAR(q.m[14], p.m[14], 1e-5f);
    // The factors multiply the planes, 1 to 0.5 and 101 to 202, while the field of view held in m0
    // must not change.
    q.NudgeProjPlanes(0.5f, 2);
    q.GetPlanes(n, f);
    EXPECT_NEAR(n, 0.5f, 1e-5f);
    EXPECT_NEAR(f, 202, 2e-2f);
    EXPECT_EQ(q.m[0], p.m[0]);

    TMatrix4 o;
    // Width 4 and height 2 give 2 / 4 = 0.5 and 2 / 2 = 1; the depth range 0 to 10 gives 1 / 10 =
    // 0.1. With the near plane at 0, m14 is 0.
    o.MakeProjectionOrthographic(0, 10, 4, 2);
    ExpectFloats(o.m, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1});
}

TEST(TMatrix4, DegenerateProjectionsStayFinite) {
    TMatrix4 p;
    p.MakeProjection(5, 5, 0, 0); // equal planes, no field of view, no aspect
    for (float e : p.m) EXPECT_TRUE(std::isfinite(e));
    p.MakeProjectionOrthographic(1, 1, 0, 0);
    for (float e : p.m) EXPECT_TRUE(std::isfinite(e));
    float n = 1, f = 1;
    TMatrix4::StaticI.GetPlanes(n, f); // m10 = 1: no far plane
    EXPECT_TRUE(std::isfinite(n) && std::isfinite(f));
    TMatrix4 z = TMatrix4::StaticZero;
    z.NudgeProjPlanes(2, 2);
    EXPECT_TRUE(z.IsEqual(TMatrix4::StaticZero));
}

TEST(TMatrix4, RotationBetweenUnitVectors) {
    TMatrix4 m;
    m.MakeRotationBetweenUnitVectors(TVector3(1, 0, 0), TVector3(0, 1, 0));
    ExpectFloats(m.m, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // Under p*M it carries `to` onto `from`.
    ExpectVec(Apply(TVector3(0, 1, 0), m), 1, 0, 0);
    m.MakeRotationBetweenUnitVectors(TVector3(0, 0, 1), TVector3(0, 0, 1));
    EXPECT_TRUE(m.IsEqual(TMatrix4::StaticI));
    TMatrix4 x;
    x.MakeRotateX(kMathsPi);
    // Opposite vectors have a zero cross product and so define no axis; for this pair the result
    // must be the half turn about x.
    m.MakeRotationBetweenUnitVectors(TVector3(0, 1, 0), TVector3(0, -1, 0));
    EXPECT_TRUE(m.IsEqual(x));
}

TEST(TMatrix4, IsGoodWorldTrans) {
    auto scaled = [](const TVector3& v) {
        TMatrix4 m;
        m.MakeScale(v);
        return m;
    };
    TMatrix4 m3 = TMatrix4::StaticI;
    m3.m[3] = 0.5f;
    TMatrix4 huge = TMatrix4::StaticI;
    huge.m[13] = 2e15f;
    TMatrix4 signedNan = TMatrix4::StaticI;
    // bit_cast sets the exact bits: the two NaNs differ only in the sign bit, and the table
    // expects different answers for them.
    signedNan.m[12] = std::bit_cast<float>(0xFFC00000u);
    TMatrix4 otherNan = TMatrix4::StaticI;
    otherNan.m[12] = std::bit_cast<float>(0x7FC00000u);
    TMatrix4 rowZero = TMatrix4::StaticI;
    rowZero.m[0] = 0;
    TMatrix4 scalarZero;
    scalarZero.MakeScale(0.0f);
    struct Case {
        const char* name;
        TMatrix4 m;
        bool good;
    } cases[] = {
        {"identity", TMatrix4::StaticI, true},
        {"zero", TMatrix4::StaticZero, false},
        {"mirror", scaled(TVector3(-1, 1, 1)), false},
        {"m3", m3, false},
        {"huge", huge, false},
        {"signed quiet NaN", signedNan, false},
        {"other NaN", otherNan, true},
        {"scale 0", scalarZero, false},
        {"row 0 zero", rowZero, true},
        {"sample", SampleAffine(), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.m.IsGoodWorldTrans(), c.good) << c.name;
}

TEST(TMatrix4, ScalesTranslationsAndQueries) {
    TMatrix4 m = TMatrix4::StaticI;
    m.PostTranslate(TVector3(1, 2, 3));
    ExpectFloats(m.m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
    // With a 1 in the fourth column of row 0, the translation is added to that row too: (1, 0, 0)
    // becomes (2, 1, 1).
    m.m[3] = 1;
    m.PostTranslate(TVector3(1, 1, 1));
    ExpectFloats(m.m, {2, 1, 1, 1});

    TMatrix4 s, rs;
    s.MakeScale(TVector3(1, 2, 3));
    rs.MakeRotateZ(0.5f);
    rs.Mul(s); // a rotation first keeps the column lengths
    ExpectVec(rs.GetScale(), 1, 2, 3);
    s.MakeScale(TVector3(1, 2, 3));
    EXPECT_FLOAT_EQ(s.GetMaxScale(), 3);
    s.PreScale(TVector3(2, 2, 2));
    ExpectFloats(s.m, {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 6, 0, 0, 0, 0, 1});
    EXPECT_FLOAT_EQ(s.GetTrace(), 13);

    // Each element holds its own index, so an expected value names the place it was read from: 1,
    // 5, 9, 13 are column 1.
    TMatrix4 z(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), t;
    ExpectVec(z.GetTranslate(), 12, 13, 14);
    t.SetTranspose(z);
    ExpectFloats(t.m, {0, 4, 8, 12});
    TVector4 column = z.GetColumn(1);
    ExpectFloats(&column.x, {1, 5, 9, 13});
    EXPECT_EQ(z.GetDifference(z), 0.0f);
    TMatrix4 negZero = TMatrix4::StaticZero;
    // -0.0f equals 0.0f as a number but has other bits, so a bytewise comparison would fail here.
    negZero.m[5] = -0.0f;
    EXPECT_TRUE(negZero.IsEqual(TMatrix4::StaticZero));
}

TEST(TMatrix43, AffineProductsAndInverse) {
    TMatrix43 a, b, ab;
    a.MakeRotateAxis(TVector3(0, 0.6f, 0.8f), 1.1f);
    a.PostScale(TVector3(2, 1, 0.5f));
    a.PostTranslate(TVector3(1, -3, 2));
    b.MakeRotateX(0.4f);
    b.SetTranslate(TVector3(5, 5, 5));
    ab.SetMul(a, b);
    TVector3 p(0.3f, 0.7f, -1.2f), viaAb = p, viaAThenB = p;
    viaAb.Mul(ab);
    viaAThenB.Mul(a);
    viaAThenB.Mul(b);
    ExpectVec(viaAb, viaAThenB.x, viaAThenB.y, viaAThenB.z, 1e-5f);

    TMatrix43 inv;
    inv.SetInv(a);
    TVector3 back = p;
    back.Mul(a);
    back.Mul(inv);
    ExpectVec(back, p.x, p.y, p.z, 1e-5f);

    // The adjugate is the inverse scaled by the determinant, translation included.
    TMatrix43 adj;
    adj.SetAdj(a);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(adj.m[i], inv.m[i] * a.GetDet(), 1e-5f);

    TMatrix43 zero = TMatrix43::StaticZero;
    zero.Inv();
    EXPECT_TRUE(zero.IsEqual(TMatrix43::StaticZero));
    // The corner 1 of the implied fourth column is counted: 3 + 1 = 4.
    EXPECT_FLOAT_EQ(TMatrix43::StaticI.GetTrace(), 4);

    float out[12];
    TMatrix43::StaticI.MakeTranspose(out);
    ExpectFloats(out, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});

    TMatrix4 wide;
    wide.MakeAffine(ab);
    TVector3 viaWide = p;
    viaWide.Mul(wide);
    ExpectVec(viaWide, viaAb.x, viaAb.y, viaAb.z, 1e-5f);
    TMatrix43 narrow;
    // Widening supplies the fourth column (0, 0, 0, 1) and narrowing drops it, so the round trip
    // must return the elements of ab.
    narrow.MakeAffine(wide);
    EXPECT_TRUE(narrow.IsEqual(ab));

    TMatrix43 v;
    v.MakeView(TVector3(0, 0, -10), TVector3(0, 0, 0), TVector3(0, 1, 0));
    ExpectFloats(v.m, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 10});
}

TEST(TMatrix2, InverseRotateAndScale) {
    // For (1, 2, 3, 4) the determinant is 1 * 4 - 2 * 3 = -2, so the inverse is (4, -2, -3, 1) /
    // -2. A determinant as small as the last one counts as singular and gives zero.
    struct Case {
        TMatrix2 in, want;
    } cases[] = {
        {TMatrix2(2, 0, 0, 4), TMatrix2(0.5f, 0, 0, 0.25f)},
        {TMatrix2(1, 2, 3, 4), TMatrix2(-2, 1, 1.5f, -0.5f)},
        {TMatrix2(1e-8f, 0, 0, 1e-8f), TMatrix2(0, 0, 0, 0)}, // determinant 1e-16
    };
    for (const Case& c : cases) {
        TMatrix2 inv;
        inv.SetInv(c.in);
        ExpectFloats(inv.m, {c.want.m[0], c.want.m[1], c.want.m[2], c.want.m[3]});
    }
    TMatrix2 r;
    r.MakeRotate(kMathsHalfPi);
    TVector2 p(1, 0);
    p.Mul(r);
    ExpectVec(p, 0, 1);
    TMatrix2 m(1, 2, 3, 4);
    m.PostRotate(0.8f);
    m.PostRotate(-0.8f);
    ExpectFloats(m.m, {1, 2, 3, 4});
    m.PostScale(TVector2(2, 3));
    ExpectFloats(m.m, {2, 6, 6, 12});
}

TEST(TMatrix3, EulerAnglesRoundTrip) {
    TMatrix3 m;
    m.MakeEuler(TVector3(0.3f, 0.5f, 0.7f));
    ExpectVec(m.GetEuler(), 0.3f, 0.5f, 0.7f);
    TMatrix3 x, y, z, composed;
    // MakeEuler equals turns about x, y and z in that order, with the x and z angles negated.
    x.MakeRotateX(-0.3f);
    y.MakeRotateY(0.5f);
    z.MakeRotateZ(-0.7f);
    composed.SetMul(x, y);
    composed.Mul(z);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(composed.m[i], m.m[i], 1e-6f);

    // At a pitch of pi/2 alpha is reported as 0 and the rotation still holds.
    m.MakeRotateY(kMathsHalfPi);
    // At this pitch the first and last turns share an axis, so only their combination is fixed.
    // The rebuilt matrix is therefore compared, and not the third angle.
    TVector3 e = m.GetEuler();
    EXPECT_NEAR(e.x, 0, 1e-6f);
    EXPECT_NEAR(e.y, kMathsHalfPi, 1e-3f);
    TMatrix3 back;
    back.MakeEuler(e);
    EXPECT_LT(back.GetDifference(m), 1e-5f);

    // Rounding past 1 in m2 must not give NaN.
    TMatrix3 over(0, 0, -1.0000001f, 0, 1, 0, 1, 0, 0);
    EXPECT_TRUE(std::isfinite(over.GetEuler().y));
}

TEST(TMatrix3, InverseUnitAndScale) {
    TMatrix3 s, inv;
    s.MakeScale(2);
    inv.SetInv(s);
    ExpectFloats(inv.m, {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f});
    TMatrix3 singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    inv.SetInv(singular);
    EXPECT_TRUE(inv.IsEqual(TMatrix3::StaticZero));

    TMatrix3 g(2, 1, 0, 0, 1, 3, 1, 0, 1), prod;
    inv.SetInv(g);
    prod.SetMul(g, inv);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(prod.m[i], TMatrix3::StaticI.m[i], 1e-6f);

    TMatrix3 u;
    s.MakeScale(3);
    // SetUnit stores the matrix without its scale and returns that scale, 3 here. A zero matrix
    // has none to divide out, so it returns 0 and stores zero.
    EXPECT_FLOAT_EQ(u.SetUnit(s), 3);
    EXPECT_TRUE(u.IsEqual(TMatrix3::StaticI));
    EXPECT_EQ(u.SetUnit(TMatrix3::StaticZero), 0);
    EXPECT_TRUE(u.IsEqual(TMatrix3::StaticZero));

    // The two MakeUnit3 forms measure different columns.
    TMatrix4 m4;
    m4.MakeScale(TVector3(2, 1, 1));
    // The 4x4 form measures a column of length 2 and divides by it, so m[0] is 2 / 2 = 1. The 4x3
    // form measures one of length 1, which leaves m[0] at 2.
    EXPECT_FLOAT_EQ(u.MakeUnit3(m4), 2);
    EXPECT_FLOAT_EQ(u.m[0], 1);
    TMatrix43 m43;
    m43.MakeScale(TVector3(2, 1, 1));
    EXPECT_FLOAT_EQ(u.MakeUnit3(m43), 1);
    EXPECT_FLOAT_EQ(u.m[0], 2);

    TMatrix3 t = TMatrix3::StaticI;
    t.PostTranslate(TVector2(5, 6));
    ExpectFloats(t.m, {1, 0, 0, 0, 1, 0, 5, 6, 1});
    s.MakeScale(TVector3(1, 2, 3));
    ExpectVec(s.GetScale(), 1, 2, 3);
    EXPECT_FLOAT_EQ(s.GetMaxScale(), 3);
}
