#pragma once
// 2D geometry: segments with their direction and length cached, point to
// segment and line distances, intersections, approximate equality, angle
// wrapping, and three small transform builders. Output pointers may be null.
#include "TarnBase/Maths/Vector.h"

#include <type_traits>

enum TClockDir {
    TClockDir_Anticlockwise = -1, // a turn towards increasing angle
    TClockDir_None = 0,           // none, or collinear
    TClockDir_Clockwise = 1,
};

// Parallel lines closer than this count as one line in Vector2Intersect2Dir.
extern float g_fVector2Intersect2Dir_ColinearTolerance;

class T2DLineSegment {
public:
    TVector2 start, end;
    TVector2 direction; // unit length, or zero for a degenerate segment
    float length;

    T2DLineSegment() = default;
    T2DLineSegment(const TVector2& s, const TVector2& e) : start(s), end(e) { UnitLength(s, e, &direction, &length); }

    // Direction and length from a to b; both zero when the squared length is
    // at most 1e-15.
    static void UnitLength(const TVector2& a, const TVector2& b, TVector2* dir, float* len);

    float GetDistSq(const TVector2& p, TVector2* closest, int* section) const;
    // Nearest point between this segment and a-b; true when within range.
    bool GetNearest(const TVector2& a, const TVector2& b, TVector2* point, float range) const;
};

static_assert(sizeof(T2DLineSegment) == 28 && std::is_trivially_copyable_v<T2DLineSegment>);

// Squared distance from p to the segment from start along the unit dir for
// length; section 0 before the start, 1 along the segment, 2 past its end.
float GetVector2DistSqDirNorm(const TVector2& p, const TVector2& start, const TVector2& dir, float length,
                              TVector2* closest = nullptr, int* section = nullptr);
float GetVector2DistDirNorm(const TVector2& p, const TVector2& start, const TVector2& dir, float length,
                            TVector2* closest = nullptr);
// The segment from start along dir, whose length is the segment's length.
float GetVector2DistSqDir(const TVector2& p, const TVector2& start, const TVector2& dir, TVector2* closest = nullptr);
float GetVector2DistDir(const TVector2& p, const TVector2& start, const TVector2& dir, TVector2* closest = nullptr);
float GetVector2DistSq(const TVector2& p, const TVector2& a, const TVector2& b, TVector2* closest = nullptr);
float GetVector2Dist(const TVector2& p, const TVector2& a, const TVector2& b, TVector2* closest = nullptr);

// Distances to the infinite line.
float GetVector2PerpDistSqDirNorm(const TVector2& p, const TVector2& start, const TVector2& dir);
float GetVector2PerpDistDirNorm(const TVector2& p, const TVector2& start, const TVector2& dir);
float GetVector2PerpDistSqDir(const TVector2& p, const TVector2& start, const TVector2& dir);
float GetVector2PerpDistDir(const TVector2& p, const TVector2& start, const TVector2& dir);
float GetVector2PerpDistSq(const TVector2& p, const TVector2& a, const TVector2& b);
float GetVector2PerpDist(const TVector2& p, const TVector2& a, const TVector2& b);

// Distance between the segments a1-a2 and b1-b2, measured from their end
// points (crossing segments are not detected).
float GetVector2Dist(const TVector2& a1, const TVector2& a2, TVector2* onFirst, const TVector2& b1, const TVector2& b2,
                     TVector2* onSecond);

// Intersection of the lines a1 + s*dirA and b1 + t*dirB; onA / onB tell
// whether it lies on the segments (ends included). False for distinct
// parallel lines.
bool Vector2Intersect2Dir(const TVector2& a1, const TVector2& dirA, const TVector2& b1, const TVector2& dirB,
                          TVector2* point = nullptr, bool* onA = nullptr, bool* onB = nullptr);
bool Vector2Intersect1Dir(const TVector2& a1, const TVector2& dirA, const TVector2& b1, const TVector2& b2,
                          TVector2* point = nullptr, bool* onA = nullptr, bool* onB = nullptr);
bool Vector2Intersect(const TVector2& a1, const TVector2& a2, const TVector2& b1, const TVector2& b2,
                      TVector2* point = nullptr, bool* onA = nullptr, bool* onB = nullptr);

bool Vector2Equal(const TVector2& a, const TVector2& b, float tol);
bool Vector2Near(const TVector2& a, const TVector2& b, float r);
// Equality within 10^-n of the largest magnitude (n from 0 to 6).
bool Vector2EqualMag(const TVector2& a, const TVector2& b, int n);
bool Vector3EqualMag(const TVector3& a, const TVector3& b, int n);
bool Vector2ParallelNorm(const TVector2& a, const TVector2& b, int n);
bool Vector2Parallel(const TVector2& a1, const TVector2& a2, const TVector2& b1, const TVector2& b2, int n);

// Anticlockwise angle from a to b in [0, 2pi).
float Vector2Angle(const TVector2& a, const TVector2& b);
// Anticlockwise angle of v from +Y in [0, 2pi).
float Angle(const TVector2& v);
// The polar angle from +X in (-pi, pi].
float FastAngle(const TVector2& v);
TClockDir GetClockDir(const TVector2& a, const TVector2& b, const TVector2& c);
// The shorter direction and distance from angle a to angle b.
void GetCircularDistance(float a, float b, TClockDir* dir, float* dist);
void PointProject(const TVector2& p, TVector2* q, float distance, float angle);
// Anticlockwise turn from a to b in [0, 2pi].
float AngleDiff(float a, float b);
// The same folded into [0, pi].
float SmallAngleDiff(float a, float b);
float AngleAverage(float a, float b);
// v wrapped into [lo, hi]; an empty range (hi <= lo) or a non-finite value
// is returned unchanged.
float WithinRange(float v, float lo, float hi);

// Placement of a unit model along the 3D segment from-to.
void GetLineTrans(const TVector3& from, const TVector3& to, const TVector2& scale, TMatrix43* m);
// Two affine maps of the unit square onto the quadrilateral q[0..3].
void DeformUnitSquare(const TVector3* q, TMatrix4* first, TMatrix4* second);
// Affine map of the texture triangle uv[0..2] onto p[0..2]; entries 1 and 2
// of both arrays are overwritten with their differences from entry 0.
void DeformTriShearZ(TVector2* uv, TVector3* p, TMatrix43* m);
