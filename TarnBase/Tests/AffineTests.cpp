/*
 * Splits matrices into translation, rotation, stretch and sign with TAffineParts, then builds them
 * back and compares. Invertible inputs go from Compose to ExpectRoundTrip, which also checks the
 * inverted parts against the matrix inverse. Singular and non-finite inputs are tried apart, as
 * they have no inverse to compare with. DecompAffine has to fill a parts object before MakeMatrix
 * or InvertAffine reads it.
 */
#include "TarnBase/Maths/Affine.h"
#include "TarnBase/Tests/MathsTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The translation is set after both products, so t ends up in the result exactly as given, neither
// turned nor scaled.
TMatrix4 Compose(const TVector3& axisA, float a, const TVector3& scale, const TVector3& axisB, float b,
                 const TVector3& t) {
    TMatrix4 m, s, r;
    m.MakeRotateAxis(axisA, a);
    s.MakeScale(scale);
    r.MakeRotateAxis(axisB, b);
    m.Mul(s);
    m.Mul(r);
    m.SetTranslate(t);
    return m;
}

// Needs an invertible m: the second half compares with SetInv, which has no meaningful answer when
// a scale factor is zero.
void ExpectRoundTrip(const TMatrix4& m) {
    TAffineParts parts;
    parts.DecompAffine(m);
    TMatrix4 back;
    parts.MakeMatrix(&back);
    ExpectMatrixNear(back, m, 1e-4f);

    TAffineParts inverseParts;
    parts.InvertAffine(&inverseParts);
    TMatrix4 inverse, want;
    inverseParts.MakeMatrix(&inverse);
    want.SetInv(m);
    ExpectMatrixNear(inverse, want, 1e-4f);
}
} // namespace

TEST(TAffineParts, SimpleMatrices) {
    TAffineParts p;
    p.DecompAffine(TMatrix4::StaticI);
    // ExpectQuat takes w first, so a translation of (1, 2, 3) is checked further down as 0, 1, 2,
    // 3.
    ExpectQuat(p.t, 0, 0, 0, 0);
    ExpectQuat(p.q, 1, 0, 0, 0);
    ExpectQuat(p.u, 1, 0, 0, 0);
    ExpectQuat(p.k, 1, 1, 1, 1);
    EXPECT_EQ(p.f, 1.0f);

    TMatrix4 m;
    m.MakeTranslate(TVector3(1, 2, 3));
    p.DecompAffine(m);
    ExpectQuat(p.t, 0, 1, 2, 3);
    ExpectQuat(p.q, 1, 0, 0, 0);

    m.MakeScale(TVector3(-1, 1, 1));
    p.DecompAffine(m);
    // The mirror is held as a sign on the whole block: q is a half turn about x, diag(1, -1, -1),
    // and times f = -1 that gives diag(-1, 1, 1).
    EXPECT_EQ(p.f, -1.0f);
    ExpectQuat(p.q, 0, 1, 0, 0);
    ExpectQuat(p.u, 1, 0, 0, 0);
    ExpectQuat(p.k, 1, 1, 1, 1);
    TMatrix4 back;
    p.MakeMatrix(&back);
    ExpectMatrixNear(back, m);

    m.MakeScale(TVector3(2, 3, 4));
    p.DecompAffine(m);
    ExpectQuat(p.k, 1, 2, 3, 4);
    ExpectQuat(p.q, 1, 0, 0, 0);
    ExpectQuat(p.u, 1, 0, 0, 0);
}

TEST(TAffineParts, ComposesBackAndInverts) {
    const TMatrix4 cases[] = {
        Compose(TVector3(0, 0, 1), 0.3f, TVector3(1, 2, 3), TVector3(1, 0, 0), 0.7f, TVector3(4, 5, 6)),
        // Two equal factors, with a rotation between: the equal-scale branches.
        Compose(TVector3(0, 1, 0), 0.5f, TVector3(2, 1, 2), TVector3(0.6f, 0, 0.8f), 1.1f, TVector3(-1, 0, 2)),
        Compose(TVector3(1, 0, 0), 1.2f, TVector3(3, 3, 0.5f), TVector3(0, 0.6f, 0.8f), -0.4f, TVector3(0, 0, 0)),
        Compose(TVector3(0.48f, 0.6f, 0.64f), 2.0f, TVector3(0.5f, 4, 4), TVector3(0, 0, 1), 0.9f, TVector3(7, 7, 7)),
        // A reflection with a stretch.
        Compose(TVector3(0, 0, 1), 0.8f, TVector3(-1.5f, 2, 0.75f), TVector3(0, 1, 0), 0.3f, TVector3(1, 1, 1)),
        // Uniform scale and a rotation.
        Compose(TVector3(0, 0.6f, 0.8f), 2.5f, TVector3(2, 2, 2), TVector3(1, 0, 0), 0.0f, TVector3(3, 0, 0)),
    };
    for (const TMatrix4& m : cases) ExpectRoundTrip(m);
}

TEST(TAffineParts, SingularMatricesDecomposeWithoutFailing) {
    TMatrix4 flat;
    flat.MakeScale(TVector3(2, 3, 0)); // rank 2
    TAffineParts p;
    p.DecompAffine(flat);
    // The determinant is zero here, and that counts as not reflected.
    EXPECT_EQ(p.f, 1.0f);
    TMatrix4 back;
    p.MakeMatrix(&back);
    ExpectMatrixNear(back, flat, 1e-4f);

    TMatrix4 line = TMatrix4::StaticZero; // rank 1
    line.m[0] = 2;
    // The corner element has to be 1 for an affine matrix; StaticZero left it 0 and the rebuilt
    // matrix would differ there.
    line.m[15] = 1;
    p.DecompAffine(line);
    p.MakeMatrix(&back);
    ExpectMatrixNear(back, line, 1e-4f);

    TAffineParts inverse;
    p.InvertAffine(&inverse); // zero factors invert to 0
    // Two of the three factors are zero, so a plain reciprocal would give infinity.
    for (float v : {inverse.k.x, inverse.k.y, inverse.k.z}) EXPECT_TRUE(std::isfinite(v));

    p.DecompAffine(TMatrix4::StaticZero); // rank 0
    for (float v : {p.q.w, p.q.x, p.q.y, p.q.z}) EXPECT_TRUE(std::isfinite(v));
}

TEST(TAffineParts, NonFiniteInputEnds) {
    TMatrix4 bad = TMatrix4::StaticI;
    bad.m[0] = INFINITY;
    bad.m[5] = NAN;
    bad.m[12] = 1.0f;
    bad.m[13] = 2.0f;
    bad.m[14] = 3.0f;
    TAffineParts p;
    p.DecompAffine(bad); // returns rather than iterating for ever
    // What does not depend on the broken block is still decomposed.
    EXPECT_EQ(p.t.x, 1.0f);
    EXPECT_EQ(p.t.y, 2.0f);
    EXPECT_EQ(p.t.z, 3.0f);
    EXPECT_EQ(p.t.w, 0.0f);
    // Either sign will do, since a determinant made from NaN has none; a NaN in f itself would
    // fail both comparisons.
    EXPECT_TRUE(p.f == 1.0f || p.f == -1.0f);
}
