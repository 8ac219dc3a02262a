/*
 * Pins down the conventions of the quaternion class by checking results that can be worked out by
 * hand. The components run w, x, y, z, and operator* on a vector rotates it as a column vector.
 * The tests move from construction and interpolation through matrix, axis and heading conversions,
 * and give special attention to inputs where a formula would divide by zero or has no unique
 * answer.
 */
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Tests/MathsTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(TQuaternion, FromAxisAngleAndRotatedAxes) {
    // A quaternion holds half the angle: a quarter turn about z has w = cos 45° and z = sin 45°,
    // both 0.7071.
    TQuaternion q(TVector3(0, 0, 1), kMathsHalfPi);
    ExpectQuat(q, 0.7071f, 0, 0, 0.7071f);
    TVector3 x, y, z;
    q.GetUnitXRotVector(x);
    q.GetUnitYRotVector(y);
    q.GetUnitZRotVector(z);
    ExpectVec(x, 0, 1, 0);
    ExpectVec(y, 1, 0, 0); // row 1 of R: the inverse rotation of Y
    ExpectVec(z, 0, 0, 1);
    ExpectVec(q * TVector3(1, 0, 0), 0, 1, 0);

    TQuaternion p;
    p.FromAngleAxis(kMathsHalfPi, TVector3(0, 0, 1));
    EXPECT_EQ(p, q);
}

TEST(TQuaternion, SlerpHalfWayAndParallelInputs) {
    // The second input is a half turn about z, so the midpoint is a quarter turn.
    TQuaternion half = TQuaternion::Slerp(0.5f, TQuaternion::IDENTITY, TQuaternion(0, 0, 0, 1));
    ExpectQuat(half, 0.7071f, 0, 0, 0.7071f);
    // Opposite quaternions have no arc to follow: the first comes back.
    EXPECT_EQ(TQuaternion::Slerp(0.5f, TQuaternion::IDENTITY, TQuaternion(-1, 0, 0, 0)), TQuaternion::IDENTITY);
    ExpectQuat(TQuaternion::Slerp(1.0f, TQuaternion::IDENTITY, TQuaternion(0, 1, 0, 0)), 0, 1, 0, 0);
}

TEST(TQuaternion, MatrixConversions) {
    TMatrix4 m;
    TQuaternion::IDENTITY.ToRotationMatrix(&m);
    // Dirties a translation cell to show that the conversion rewrites the whole 4x4 matrix and not
    // only its rotation part.
    m.m[12] = 5;
    TQuaternion::IDENTITY.ToRotationMatrix(&m);
    EXPECT_TRUE(m.IsEqual(TMatrix4::StaticI));

    TQuaternion q;
    q.FromRotationMatrix(TMatrix3(1, 0, 0, 0, -1, 0, 0, 0, -1)); // trace -1: i = 0
    ExpectQuat(q, 0, 1, 0, 0);
    // The trace is -1 here too, but now the third diagonal element is the largest, so the result
    // is built from z.
    q.FromRotationMatrix(TMatrix3(-1, 0, 0, 0, -1, 0, 0, 0, 1)); // i = 2
    ExpectQuat(q, 0, 0, 0, 1);

    // A general rotation comes back, through both matrix forms.
    TQuaternion r(TVector3(0.48f, 0.6f, 0.64f), 2.5f);
    TMatrix3 r3;
    r.ToRotationMatrix(&r3);
    q.FromRotationMatrix(r3);
    // q and -q are the same rotation, so the conversion may return either. The sign of w decides
    // which one to compare, and w is cos 1.25, well away from zero.
    float sign = q.w * r.w < 0 ? -1.0f : 1.0f;
    ExpectQuat(q * sign, r.w, r.x, r.y, r.z);
    TMatrix4 r4;
    r.ToRotationMatrix(&r4);
    q.FromRotationMatrix(r4);
    ExpectQuat(q * sign, r.w, r.x, r.y, r.z);
    // R(q) times a column vector is the rotation that operator* gives.
    TVector3 v(1, 2, 3), viaMatrix;
    viaMatrix.SetMul(r3, v);
    TVector3 viaQuat = r * v;
    ExpectVec(viaQuat, viaMatrix.x, viaMatrix.y, viaMatrix.z);
}

TEST(TQuaternion, AngleAxisAndRotationBetween) {
    // Starts at 9 so that the zero checked below must have been written by the call.
    float angle = 9;
    TVector3 axis;
    // The identity has no axis of its own, so the x axis is given by convention.
    TQuaternion::IDENTITY.ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0);
    ExpectVec(axis, 1, 0, 0);
    TQuaternion(0.7071068f, 0, 0.7071068f, 0).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, kMathsHalfPi, 1e-5f);
    ExpectVec(axis, 0, 1, 0);
    TQuaternion(1.0000001f, 1e-4f, 0, 0).ToAngleAxis(angle, axis); // w past 1 is clamped
    EXPECT_EQ(angle, 0);

    TQuaternion q;
    q.MakeRotationBetweenUnitVectors(TVector3(1, 0, 0), TVector3(1, 0, 0));
    ExpectQuat(q, 1, 0, 0, 0);
    // Opposite vectors have a zero cross product, so a perpendicular axis has to be chosen. The
    // result is a half turn about y.
    q.MakeRotationBetweenUnitVectors(TVector3(1, 0, 0), TVector3(-1, 0, 0));
    ExpectQuat(q, 0, 0, 1, 0);
    q.MakeRotationBetweenUnitVectors(TVector3(1, 0, 0), TVector3(0, 1, 0));
    ExpectQuat(q, 0.7071f, 0, 0, -0.7071f); // axis b x a
}

TEST(TQuaternion, AlgebraAndDegenerateInputs) {
    // The inverse is the conjugate divided by the sum of squares, 2 / 4 = 0.5. For the zero
    // quaternion below that sum is 0, and zero comes back instead of a division.
    ExpectQuat(TQuaternion(2, 0, 0, 0).Inverse(), 0.5f, 0, 0, 0);
    EXPECT_EQ(TQuaternion::ZERO.Inverse(), TQuaternion::ZERO);
    // The norm is the sum of squares, 4, and not the length, which would be 2.
    EXPECT_FLOAT_EQ(TQuaternion(1, 1, 1, 1).Norm(), 4);
    // The squares add up to 1, so the full inverse and the cheaper unit inverse must agree.
    TQuaternion a(0.5f, 0.5f, -0.5f, 0.5f);
    ExpectQuat(a * a.Inverse(), 1, 0, 0, 0);
    ExpectQuat(a * a.UnitInverse(), 1, 0, 0, 0);
    // Hamilton product: i * j = k.
    ExpectQuat(TQuaternion(0, 1, 0, 0) * TQuaternion(0, 0, 1, 0), 0, 0, 0, 1);

    EXPECT_EQ(TQuaternion::IDENTITY.Log(), TQuaternion::ZERO);
    EXPECT_EQ(TQuaternion::ZERO.Exp(), TQuaternion::IDENTITY);
    TQuaternion r(TVector3(0, 1, 0), 1.2f);
    ExpectQuat(r.Log().Exp(), r.w, r.x, r.y, r.z);

    TQuaternion qa, qb;
    TQuaternion q0(TVector3(0, 0, 1), 0.2f), q1(TVector3(0, 0, 1), 0.6f), q2(TVector3(0, 0, 1), 1.0f);
    TQuaternion::Intermediate(q0, q1, q2, qa, qb);
    // Evenly spaced turns about one axis need no correction: a = b = q1,
    // and half way the squad blends the arc's middle (0.8) with q1 (0.6).
    ExpectQuat(qa, q1.w, q1.x, q1.y, q1.z);
    ExpectQuat(qb, q1.w, q1.x, q1.y, q1.z);
    TQuaternion s = TQuaternion::Squad(0.5f, q1, qa, qb, q2);
    // At t = 0.5 the blend weight 2t(1 - t) is 0.5, so the turn is midway between 0.8 and 0.6.
    // That is 0.7, and its half angle is 0.35.
    ExpectQuat(s, std::cos(0.35f), 0, 0, std::sin(0.35f));
}

TEST(TQuaternion, HeadingPitchRoll) {
    TQuaternion q;
    q.SetHeadingPitchRoll(TVector3(0.5f, 0.2f, -0.3f));
    ExpectVec(q.GetHeadingPitchRoll(), 0.5f, 0.2f, -0.3f, 1e-5f);
    // With the pitch at a quarter turn, heading and roll turn about the same line, so the roll is
    // reported as 0. The pitch check is looser because the sine is flat there: a sine short by
    // 1e-7 already moves the angle by about 4.5e-4.
    q.SetHeadingPitchRoll(TVector3(0.5f, kMathsHalfPi, 0.3f));
    TVector3 hpr = q.GetHeadingPitchRoll();
    EXPECT_EQ(hpr.z, 0);
    EXPECT_NEAR(hpr.y, kMathsHalfPi, 2e-3f);

    // The direction is not of unit length, and the axis read back below is normalised.
    q.MakeUnitYRotation(TVector3(1, 1, 0));
    TVector3 y;
    q.GetUnitYRotVector(y);
    ExpectVec(y, 0.7071068f, 0.7071068f, 0);
    // The result carries the given direction onto the named axis: a quarter turn about y takes Z
    // to X, and the one about x below takes Y to Z.
    q.MakeUnitXRotation(TVector3(0, 0, 1));
    ExpectQuat(q, std::cos(kMathsPi / 4), 0, std::sin(kMathsPi / 4), 0);
    q.MakeUnitZRotation(TVector3(0, 1, 0));
    ExpectQuat(q, std::cos(kMathsPi / 4), std::sin(kMathsPi / 4), 0, 0);
}
