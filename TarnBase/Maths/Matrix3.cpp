/*
 * Holds the longer TMatrix3 builders: Euler angles, axis rotation, and extraction from the 4x3 and
 * 4x4 forms. The unit methods each measure one column and hand the rows to a shared helper that
 * divides by that length. MakeEuler and GetEuler must keep the same angle order and signs.
 */
#include "TarnBase/Maths/Matrix3.h"

#include "TarnBase/Maths/Matrix4.h"

#include <algorithm>

namespace {
// asin and acos of a value that rounding may push just past +-1.
float ClampUnit(float v) { return std::min(1.0f, std::max(-1.0f, v)); }

// Every element of the 3x3 block given by three row pointers divided by len,
// or zero when len is at most 1e-15.
float UnitFrom(TMatrix3& out, const float* r0, const float* r1, const float* r2, float len) {
    // One factor serves all nine elements, so unequal scales stay unequal: diagonal (2, 2, 4)
    // divided by 4 becomes (0.5, 0.5, 1).
    float f = len > kMathsTiny ? 1.0f / len : 0.0f;
    out = TMatrix3(r0[0] * f, r0[1] * f, r0[2] * f, r1[0] * f, r1[1] * f, r1[2] * f, r2[0] * f, r2[1] * f, r2[2] * f);
    return len;
}
} // namespace

TVector3 TMatrix3::GetEuler() const {
    // MakeEuler stores -sin(beta) in m[2]. The clamp keeps asin from returning a NaN.
    float beta = -std::asin(ClampUnit(m[2]));
    float c = std::cos(beta);
    if (std::fabs(c) > kMathsTiny) {
        // Dividing by c removes the cos(beta) factor, leaving the sine and cosine of alpha and of
        // gamma.
        return TVector3(std::atan2(-m[5] / c, m[8] / c), beta, std::atan2(-m[1] / c, m[0] / c));
    }
    return TVector3(0.0f, beta, std::atan2(m[3], m[4]));
}

void TMatrix3::MakeEuler(const TVector3& v) {
    float ca = std::cos(v.x), sa = std::sin(v.x);
    float cb = std::cos(v.y), sb = std::sin(v.y);
    float cg = std::cos(v.z), sg = std::sin(v.z);
    *this = TMatrix3(cg * cb, -cb * sg, -sb,                                   //
                     ca * sg - cg * sa * sb, sg * sa * sb + ca * cg, -sa * cb, //
                     cg * ca * sb + sa * sg, sa * cg - sg * ca * sb, ca * cb);
}

float TMatrix3::SetUnit(const TMatrix3& a) {
    float len = TVector3(a.m[2], a.m[5], a.m[8]).GetLen();
    TMatrix3 copy = a;
    return UnitFrom(*this, &copy.m[0], &copy.m[3], &copy.m[6], len);
}

float TMatrix3::MakeUnit3(const TMatrix43& a) {
    float len = TVector3(a.m[2], a.m[5], a.m[8]).GetLen();
    return UnitFrom(*this, &a.m[0], &a.m[3], &a.m[6], len);
}

float TMatrix3::MakeUnit3(const TMatrix4& a) {
    // This form measures column 0, unlike the 4x3 form.
    float len = TVector3(a.m[0], a.m[4], a.m[8]).GetLen();
    return UnitFrom(*this, &a.m[0], &a.m[4], &a.m[8], len);
}

void TMatrix3::MakeRotateAxis(const TVector3& axis, float a) {
    // A quarter turn about +Z has c = 0, s = 1, t = 1 and gives rows (0, 1, 0), (-1, 0, 0), (0, 0,
    // 1), as MakeRotateZ does.
    float c = std::cos(a), s = std::sin(a), t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    *this = TMatrix3(c + t * x * x, t * x * y + s * z, t * x * z - s * y, //
                     t * x * y - s * z, c + t * y * y, t * y * z + s * x, //
                     t * x * z + s * y, t * y * z - s * x, c + t * z * z);
}

void TMatrix3::MakeRotate(const TMatrix43& a) {
    *this = TMatrix3(a.m[0], a.m[1], a.m[2], a.m[3], a.m[4], a.m[5], a.m[6], a.m[7], a.m[8]);
}

// Skips elements 3, 7 and 11 and the last row; any scale in the block is kept.
void TMatrix3::MakeRotate(const TMatrix4& a) {
    *this = TMatrix3(a.m[0], a.m[1], a.m[2], a.m[4], a.m[5], a.m[6], a.m[8], a.m[9], a.m[10]);
}
