/*
 * Converts quaternions to and from angle and axis, rotation matrices and heading, pitch and roll,
 * and interpolates between them. Matrices are the hub: both matrix sizes go through FromElements,
 * and vector rotation and the heading, pitch and roll angles pass through a TMatrix3. The
 * conversions to a matrix do not normalise, so they need unit quaternions to give pure rotations.
 * For splines, Intermediate uses Log and Exp to derive control points that Squad blends with three
 * Slerp calls.
 */
#include "TarnBase/Maths/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace {
// Guards the divisions of Exp, Log and Slerp.
constexpr float kEpsilon = 0.001f;

float ClampUnit(float v) { return std::min(1.0f, std::max(-1.0f, v)); }
} // namespace

// The angle is in radians and the axis must have unit length for a unit result. A turn of pi about
// z gives w = 0, z = 1.
void TQuaternion::FromAngleAxis(float angle, const TVector3& axis) {
    float h = angle * 0.5f;
    float s = std::sin(h);
    w = std::cos(h);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
}

void TQuaternion::ToAngleAxis(float& angle, TVector3& axis) const {
    float s = x * x + y * y + z * z;
    if (s > 0.0f) {
        // Rounding can push w just past 1, where acos would return NaN, hence the clamp. A
        // negative w yields an angle above pi.
        angle = 2.0f * std::acos(ClampUnit(w));
        float r = 1.0f / std::sqrt(s);
        axis.Set(x * r, y * r, z * r);
    } else {
        angle = 0.0f;
        axis.Set(1.0f, 0.0f, 0.0f);
    }
}

template <class Element>
void TQuaternion::FromElements(Element M) {
    float trace = M(0, 0) + M(1, 1) + M(2, 2);
    if (trace > 0.0f) {
        // For a rotation the trace is 4w^2 - 1, so s is 2w and f is 1 / (4w). The identity has
        // trace 3, giving s = 2 and w = 1.
        float s = std::sqrt(trace + 1.0f);
        w = s * 0.5f;
        float f = 0.5f / s;
        x = (M(2, 1) - M(1, 2)) * f;
        y = (M(0, 2) - M(2, 0)) * f;
        z = (M(1, 0) - M(0, 1)) * f;
        return;
    }
    static const int next[3] = {1, 2, 0};
    int i = 0;
    if (M(1, 1) > M(0, 0)) i = 1;
    if (M(2, 2) > M(i, i)) i = 2;
    // The cyclic order of i, j, k keeps the sign of w right below. A half turn about z has
    // diagonal -1, -1, 1, so i = 2, s = 2, z = 1 and w = 0.
    int j = next[i], k = next[j];
    // With i the largest diagonal entry the radicand is at least 1 for any
    // trace at or below 0, so s never vanishes.
    float s = std::sqrt(M(i, i) - M(j, j) - M(k, k) + 1.0f);
    float* v[3] = {&x, &y, &z};
    *v[i] = s * 0.5f;
    float f = 0.5f / s;
    w = (M(k, j) - M(j, k)) * f;
    *v[j] = (M(i, j) + M(j, i)) * f;
    *v[k] = (M(i, k) + M(k, i)) * f;
}

void TQuaternion::FromRotationMatrix(const TMatrix3& m) {
    FromElements([&](int r, int c) { return m.m[3 * r + c]; });
}

void TQuaternion::FromRotationMatrix(const TMatrix4& m) {
    FromElements([&](int r, int c) { return m.m[4 * r + c]; });
}

void TQuaternion::ToRotationMatrix(TMatrix3* m) const {
    *m = TMatrix3(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y), //
                  2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x), //
                  2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
}

void TQuaternion::ToRotationMatrix(TMatrix4* m) const {
    TMatrix3 r;
    ToRotationMatrix(&r);
    m->MakeRotate(r);
}

void TQuaternion::MakeUnitXRotation(const TVector3& d) {
    // Uses just the direction of d in the xz plane, so its length does not matter; d = (0, 0, 1)
    // gives a quarter turn about y. The two methods below do the same in the other planes.
    float h = std::atan2(d.z, d.x) * 0.5f;
    *this = TQuaternion(std::cos(h), 0.0f, std::sin(h), 0.0f);
}

void TQuaternion::MakeUnitYRotation(const TVector3& d) {
    float h = std::atan2(d.x, d.y) * 0.5f;
    *this = TQuaternion(std::cos(h), 0.0f, 0.0f, std::sin(h));
}

void TQuaternion::MakeUnitZRotation(const TVector3& d) {
    float h = std::atan2(d.y, d.z) * 0.5f;
    *this = TQuaternion(std::cos(h), std::sin(h), 0.0f, 0.0f);
}

void TQuaternion::MakeRotationBetweenUnitVectors(const TVector3& a, const TVector3& b) {
    TVector3 axis;
    axis.SetCross(b, a);
    if (axis.GetLenSq() > kMathsTiny) {
        axis.Norm();
    } else {
        axis.Set(0.0f, 0.0f, 0.0f);
        axis[(a.GetAbsMaxIdx() + 1) % 3] = 1.0f;
    }
    float c = ClampUnit(a.GetDot(b));
    // Half-angle formulas take sine and cosine straight from the dot product, and the clamp keeps
    // both radicands non-negative. Perpendicular vectors give 0.7071 for both; equal ones give s =
    // 0, so the axis drops out.
    float s = std::sqrt((1.0f - c) * 0.5f);
    *this = TQuaternion(std::sqrt((1.0f + c) * 0.5f), s * axis.x, s * axis.y, s * axis.z);
}

TVector3 TQuaternion::operator*(const TVector3& v) const {
    // A matrix is built on every call; to rotate many vectors, convert once and reuse it.
    TMatrix3 r;
    ToRotationMatrix(&r);
    TVector3 out;
    out.SetMul(r, v);
    return out;
}

TQuaternion TQuaternion::Inverse() const {
    float n = Norm();
    if (n > 0.0f) {
        float r = 1.0f / n;
        return TQuaternion(w * r, -x * r, -y * r, -z * r);
    }
    return ZERO;
}

TQuaternion TQuaternion::Exp() const {
    float a = std::sqrt(x * x + y * y + z * z);
    float s = std::sin(a);
    if (std::fabs(s) >= kEpsilon) {
        float f = s / a;
        return TQuaternion(std::cos(a), x * f, y * f, z * f);
    }
    // Near a = 0 the factor sin(a) / a tends to 1, so the vector part is kept as it is, which
    // avoids 0 / 0.
    return TQuaternion(std::cos(a), x, y, z);
}

TQuaternion TQuaternion::Log() const {
    // The test keeps acos within its domain. For a unit quaternion the result is the axis times
    // half the angle: w = 0, z = 1 gives z = 1.5708.
    if (std::fabs(w) < 1.0f) {
        float a = std::acos(w);
        float s = std::sin(a);
        if (std::fabs(s) >= kEpsilon) {
            float f = a / s;
            return TQuaternion(0.0f, x * f, y * f, z * f);
        }
    }
    return TQuaternion(0.0f, x, y, z);
}

TQuaternion TQuaternion::Slerp(float t, const TQuaternion& p, const TQuaternion& q) {
    float c = p.Dot(q);
    float s = std::sqrt(std::fabs(1.0f - c * c));
    // Nearly parallel inputs return p for every t, since s divides both weights below. The sign of
    // q is taken as given, so a negative dot product follows the longer arc.
    if (std::fabs(s) < kEpsilon) return p;
    float theta = std::atan2(s, c);
    return p * (std::sin((1.0f - t) * theta) / s) + q * (std::sin(t * theta) / s);
}

void TQuaternion::Intermediate(const TQuaternion& q0, const TQuaternion& q1, const TQuaternion& q2, TQuaternion& a,
                               TQuaternion& b) {
    TQuaternion p0 = q0.UnitInverse() * q1;
    TQuaternion p1 = q1.UnitInverse() * q2;
    // Evenly spaced keys make the two logarithms cancel, leaving d at zero and both control points
    // at q1.
    TQuaternion d = (p0.Log() - p1.Log()) * 0.25f;
    a = q1 * d.Exp();
    b = q1 * (-d).Exp();
}

TQuaternion TQuaternion::Squad(float t, const TQuaternion& p, const TQuaternion& a, const TQuaternion& b,
                               const TQuaternion& q) {
    // The outer weight is 0 at t = 0 and t = 1, so the curve meets p and q there, and peaks at 0.5
    // midway.
    return Slerp(2.0f * t * (1.0f - t), Slerp(t, p, q), Slerp(t, a, b));
}

void TQuaternion::SetHeadingPitchRoll(const TVector3& angles) {
    float ch = std::cos(angles.x), sh = std::sin(angles.x);
    float cp = std::cos(angles.y), sp = std::sin(angles.y);
    float cr = std::cos(angles.z), sr = std::sin(angles.z);
    // GetHeadingPitchRoll reads its angles from fixed entries of this layout, such as -sin(pitch)
    // at index 5, so the two must change together.
    TMatrix3 m(ch * cr - sh * sp * sr, -sh * cr - ch * sp * sr, -cp * sr, //
               sh * cp, ch * cp, -sp,                                     //
               sh * sp * cr + ch * sr, ch * sp * cr - sh * sr, cp * cr);
    FromRotationMatrix(m);
}

TVector3 TQuaternion::GetHeadingPitchRoll() const {
    TMatrix3 r;
    ToRotationMatrix(&r);
    float pitch = std::asin(ClampUnit(-r.m[5]));
    // The limit is reached at a pitch of about 87.4 degrees, where cos(pitch) nears 0 and the
    // usual entries lose heading and roll. At +90 degrees just their sum can be recovered; it goes
    // into heading and roll is 0.
    if (std::fabs(r.m[5]) >= 0.999f) return TVector3(std::atan2(r.m[6], r.m[7]), pitch, 0.0f);
    // Both atan2 pairs share the factor cos(pitch), which is not negative here and so cancels out.
    return TVector3(std::atan2(r.m[3], r.m[4]), pitch, std::atan2(-r.m[2], r.m[8]));
}
