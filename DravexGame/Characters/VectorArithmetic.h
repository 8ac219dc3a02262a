#pragma once
// Component-wise sums, differences and scaling of vectors for the
// characters' movement and steering.
#include "TarnBase/Maths/Vector.h"

#include <cmath>

inline TVector3 operator+(const TVector3& a, const TVector3& b) { return TVector3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline TVector3 operator-(const TVector3& a, const TVector3& b) { return TVector3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline TVector3 operator*(const TVector3& v, float s) { return TVector3(v.x * s, v.y * s, v.z * s); }
// The distance between two points in three dimensions.
inline float Distance3D(const TVector3& a, const TVector3& b) {
    TVector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
