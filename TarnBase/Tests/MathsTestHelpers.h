/*
 * Every helper ends in EXPECT_NEAR, so a mismatch is reported and the test runs on.
 */
#pragma once
// Comparisons of the maths value types within a tolerance, for the tests.
#include "TarnBase/Maths/Quaternion.h"

#include <gtest/gtest.h>

#include <initializer_list>

// Only as many elements as `want` holds are compared, so a short list checks just the start of a
// matrix. The vector and quaternion forms rely on their components lying next to each other in
// memory.
inline void ExpectFloats(const float* got, std::initializer_list<float> want, float tol = 1e-5f) {
    int i = 0;
    for (float w : want) {
        EXPECT_NEAR(got[i], w, tol) << "element " << i;
        ++i;
    }
}

inline void ExpectVec(const TVector2& v, float x, float y, float tol = 1e-5f) { ExpectFloats(&v.x, {x, y}, tol); }
inline void ExpectVec(const TVector3& v, float x, float y, float z, float tol = 1e-5f) {
    ExpectFloats(&v.x, {x, y, z}, tol);
}
inline void ExpectQuat(const TQuaternion& q, float w, float x, float y, float z, float tol = 1e-4f) {
    ExpectFloats(&q.w, {w, x, y, z}, tol);
}
inline void ExpectMatrixNear(const TMatrix4& a, const TMatrix4& b, float tol = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}
