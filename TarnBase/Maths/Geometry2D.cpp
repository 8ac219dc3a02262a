/*
 * Answers distance, crossing, equality and angle questions about points and segments in the plane,
 * and builds three transforms from points. Distances funnel into two cores that need a unit
 * direction: the clamped projection in GetVector2DistSqDirNorm for segments and
 * GetVector2PerpDistSqDirNorm for infinite lines; the other forms subtract end points, normalise
 * or take a root on the way. Crossing tests likewise reduce to Vector2Intersect2Dir, which falls
 * back on segment distances when the two lines coincide. Angles are in radians, and their
 * differences and averages are wrapped by bounded loops. The only shared state is the writable
 * collinearity tolerance, so no call depends on an earlier one.
 */
#include "TarnBase/Maths/Geometry2D.h"

#include <algorithm>
#include <cmath>

float g_fVector2Intersect2Dir_ColinearTolerance = 1e-15f;

namespace {
const float kRelativeTolerance[7] = {1.0f, 0.1f, 0.01f, 0.001f, 1e-4f, 1e-5f, 1e-6f};

// Clamping keeps the index inside the table: a negative n gets the loosest factor, 1, and n above
// 6 gets 1e-6.
float ToleranceAt(int n) { return kRelativeTolerance[std::clamp(n, 0, 6)]; }

// Wraps v into [lo, lo + width] by whole widths. Far-off values are brought
// near first so that the loops stay short, and the loops are bounded so that
// values too large to change by one width cannot hang the caller.
float WrapBy(float v, float lo, float width) {
    if (!(width > 0.0f) || !std::isfinite(v) || !std::isfinite(lo) || !std::isfinite(width)) return v;
    float hi = lo + width;
    // fmod keeps the sign of its operand, so a value below lo lands less than one width under it
    // and the first loop finishes the job. With lo 0 and width 10, -1003 becomes -3 here and 7
    // after one step.
    if (v < lo - 64.0f * width || v > hi + 64.0f * width) v = lo + std::fmod(v - lo, width);
    for (int i = 0; i < 256 && v < lo; ++i) v += width;
    // The test is strict, so a value equal to hi stays at hi and is not folded to lo.
    for (int i = 0; i < 256 && v > hi; ++i) v -= width;
    return v;
}

float WrapTwoPi(float a) { return WrapBy(a, 0.0f, kMathsTwoPi); }

void Write(TVector2* out, const TVector2& v) {
    // Optional outputs go through this null check, so callers can pass their own pointer straight
    // on.
    if (out) *out = v;
}

TVector2 Diff(const TVector2& a, const TVector2& b) {
    TVector2 d;
    d.SetSub(a, b);
    return d;
}
} // namespace

void T2DLineSegment::UnitLength(const TVector2& a, const TVector2& b, TVector2* dir, float* len) {
    TVector2 d = Diff(b, a);
    float sq = d.GetLenSq();
    if (sq > kMathsTiny) {
        float l = std::sqrt(sq);
        d.Mul(1.0f / l);
        *dir = d;
        *len = l;
    } else {
        dir->Set(0.0f, 0.0f);
        *len = 0.0f;
    }
}

float T2DLineSegment::GetDistSq(const TVector2& p, TVector2* closest, int* section) const {
    return GetVector2DistSqDirNorm(p, start, direction, length, closest, section);
}

bool T2DLineSegment::GetNearest(const TVector2& a, const TVector2& b, TVector2* point, float range) const {
    TVector2 lo(std::min(a.x, b.x) - range, std::min(a.y, b.y) - range);
    TVector2 hi(std::max(a.x, b.x) + range, std::max(a.y, b.y) + range);
    TVector2 slo(std::min(start.x, end.x), std::min(start.y, end.y));
    TVector2 shi(std::max(start.x, end.x), std::max(start.y, end.y));
    // The box of a-b, grown by range, must meet this segment's box. On this early exit point is
    // left unwritten, whereas the distance test at the end writes it even when it returns false.
    if (!(hi.x >= slo.x && shi.x >= lo.x && hi.y >= slo.y && shi.y >= lo.y)) return false;

    TVector2 crossing;
    bool onThis = false, onOther = false;
    // The full differences are passed, not the unit direction, so that onThis and onOther refer to
    // the whole segments. Overlapping collinear segments also succeed here, with the middle of the
    // overlap as the point.
    if (Vector2Intersect2Dir(start, Diff(end, start), a, Diff(b, a), &crossing, &onThis, &onOther) && onThis &&
        onOther) {
        Write(point, crossing);
        return true;
    }

    // Without a crossing, the shortest gap between two segments starts at an end point of one of
    // them, so four candidates are enough. Each candidate is the point on this segment, which is
    // why the last two are simply start and end.
    TVector2 candidates[4];
    float dist[4];
    dist[0] = GetVector2DistSqDirNorm(a, start, direction, length, &candidates[0]);
    dist[1] = GetVector2DistSqDirNorm(b, start, direction, length, &candidates[1]);
    dist[2] = GetVector2DistSq(start, a, b);
    candidates[2] = start;
    dist[3] = GetVector2DistSq(end, a, b);
    candidates[3] = end;
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (dist[i] < dist[best]) best = i;
    Write(point, candidates[best]);
    // The comparison is strict, so with a range of 0 only the crossing test above can succeed.
    return dist[best] < range * range;
}

float GetVector2DistSqDirNorm(const TVector2& p, const TVector2& start, const TVector2& dir, float length,
                              TVector2* closest, int* section) {
    TVector2 rel = Diff(p, start);
    // Because dir has unit length, t is a distance along the segment and can be compared with
    // length directly. A degenerate segment has a zero dir and length, giving t = 0, which falls
    // to the last branch: the closest point is start and the section is 2.
    float t = rel.GetDot(dir);
    TVector2 c = start;
    int where;
    if (t < 0.0f) {
        where = 0;
    } else if (t < length) {
        c.AddMul(dir, t);
        where = 1;
    } else {
        c.AddMul(dir, length);
        where = 2;
    }
    // closest is written before the distance is taken, so it must not point at p.
    Write(closest, c);
    if (section) *section = where;
    return TVector2::GetDistSq(p, c);
}

float GetVector2DistDirNorm(const TVector2& p, const TVector2& start, const TVector2& dir, float length,
                            TVector2* closest) {
    return std::sqrt(GetVector2DistSqDirNorm(p, start, dir, length, closest));
}

float GetVector2DistSqDir(const TVector2& p, const TVector2& start, const TVector2& dir, TVector2* closest) {
    TVector2 unit = dir;
    float len = unit.Norm();
    if (unit.x == 0.0f && unit.y == 0.0f) len = 0.0f; // Norm returns the tiny squared length
    return GetVector2DistSqDirNorm(p, start, unit, len, closest);
}

float GetVector2DistDir(const TVector2& p, const TVector2& start, const TVector2& dir, TVector2* closest) {
    return std::sqrt(GetVector2DistSqDir(p, start, dir, closest));
}

float GetVector2DistSq(const TVector2& p, const TVector2& a, const TVector2& b, TVector2* closest) {
    return GetVector2DistSqDir(p, a, Diff(b, a), closest);
}

float GetVector2Dist(const TVector2& p, const TVector2& a, const TVector2& b, TVector2* closest) {
    return std::sqrt(GetVector2DistSq(p, a, b, closest));
}

float GetVector2PerpDistSqDirNorm(const TVector2& p, const TVector2& start, const TVector2& dir) {
    // The projection is not clamped, so the foot may lie before start or beyond the end of dir.
    // With a zero dir the foot stays at start and the result is the distance to that point.
    TVector2 foot = start;
    foot.AddMul(dir, Diff(p, start).GetDot(dir));
    return TVector2::GetDistSq(p, foot);
}

float GetVector2PerpDistDirNorm(const TVector2& p, const TVector2& start, const TVector2& dir) {
    return std::sqrt(GetVector2PerpDistSqDirNorm(p, start, dir));
}

float GetVector2PerpDistSqDir(const TVector2& p, const TVector2& start, const TVector2& dir) {
    TVector2 unit = dir;
    unit.Norm();
    return GetVector2PerpDistSqDirNorm(p, start, unit);
}

float GetVector2PerpDistDir(const TVector2& p, const TVector2& start, const TVector2& dir) {
    return std::sqrt(GetVector2PerpDistSqDir(p, start, dir));
}

float GetVector2PerpDistSq(const TVector2& p, const TVector2& a, const TVector2& b) {
    return GetVector2PerpDistSqDir(p, a, Diff(b, a));
}

float GetVector2PerpDist(const TVector2& p, const TVector2& a, const TVector2& b) {
    return std::sqrt(GetVector2PerpDistSq(p, a, b));
}

float GetVector2Dist(const TVector2& a1, const TVector2& a2, TVector2* onFirst, const TVector2& b1, const TVector2& b2,
                     TVector2* onSecond) {
    TVector2 c[4];
    float d[4];
    d[0] = GetVector2Dist(b1, a1, a2, &c[0]);
    d[1] = GetVector2Dist(b2, a1, a2, &c[1]);
    d[2] = GetVector2Dist(a1, b1, b2, &c[2]);
    d[3] = GetVector2Dist(a2, b1, b2, &c[3]);
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (d[i] < d[best]) best = i;
    // Entry i of both arrays forms the pair whose distance is d[i]. They are copies made before
    // the outputs are written, so an output may overwrite an input point. On a tie the lowest
    // index wins.
    const TVector2 first[4] = {c[0], c[1], a1, a2};
    const TVector2 second[4] = {b1, b2, c[2], c[3]};
    Write(onFirst, first[best]);
    Write(onSecond, second[best]);
    return d[best];
}

namespace {
TVector2 Mid(const TVector2& a, const TVector2& b) {
    TVector2 m;
    m.SetAverage(a, b);
    return m;
}

// Two segments on one line: do they share a point, and where is the middle
// of their overlap (or of the gap between their facing ends)?
bool CollinearRule(const TVector2& a1, const TVector2& dA, const TVector2& b1, const TVector2& dB, TVector2* point) {
    TVector2 A2 = a1, B2 = b1;
    A2.Add(dA);
    B2.Add(dB);
    // A distance near zero means that this end point lies on the other segment. The branches below
    // use these four values to find the inner two of the four ends. With A from 0 to 4 and B from
    // 2 to 6, b1 and A2 are both on, giving 3. With A from 0 to 1 and B from 3 to 5 none is on,
    // but dA2 and dB1 are both 2, so the middle of the gap, 2, is taken.
    float dB1 = GetVector2Dist(b1, a1, A2);
    float dB2 = GetVector2Dist(B2, a1, A2);
    float dA1 = GetVector2Dist(a1, b1, B2);
    float dA2 = GetVector2Dist(A2, b1, B2);
    auto on = [](float d) { return d < kMathsTiny; };
    auto same = [](float u, float v) { return std::fabs(u - v) < kMathsTiny; };
    TVector2 m;
    if (on(dB1) && on(dA2))
        m = Mid(b1, A2);
    else if (on(dB1) && on(dA1))
        m = Mid(a1, b1);
    else if (on(dB1))
        m = Mid(b1, B2);
    else if (on(dB2) && !on(dA2))
        m = Mid(a1, B2);
    else if (on(dB2))
        m = Mid(A2, B2);
    else if (on(dA1) && on(dA2))
        m = Mid(a1, A2);
    else if (same(dA2, dB1))
        m = Mid(A2, b1);
    else if (same(dA1, dB1))
        m = Mid(a1, b1);
    else if (same(dA2, dB2))
        m = Mid(A2, B2);
    else
        m = Mid(a1, B2);
    Write(point, m);
    return on(dB1) || on(dB2) || on(dA1) || on(dA2);
}
} // namespace

bool Vector2Intersect2Dir(const TVector2& a1, const TVector2& dA, const TVector2& b1, const TVector2& dB,
                          TVector2* point, bool* onA, bool* onB) {
    // g / den is the fraction along dA and h / den the fraction along dB at which the lines meet.
    // For a1 (0,0), dA (4,0), b1 (1,-1), dB (0,2): den is 8, g is 2 and h is 4, so the point is a
    // quarter along A, at (1,0), and halfway along B.
    float den = dA.x * dB.y - dA.y * dB.x;
    TVector2 e = Diff(a1, b1);
    float g = dB.x * e.y - dB.y * e.x;
    float h = dA.x * e.y - dA.y * e.x;
    if (std::fabs(den) >= kMathsTiny) {
        TVector2 p = a1;
        p.AddMul(dA, g / den);
        Write(point, p);
        // Tests that v / den lies from 0 to 1 without dividing; two ranges are needed because den
        // may be negative.
        auto between = [den](float v) { return (0.0f <= v && v <= den) || (den <= v && v <= 0.0f); };
        if (onA) *onA = between(g);
        if (onB) *onB = between(h);
        return true;
    }
    // For parallel lines g is their separation multiplied by the length of dB, so the tolerance
    // acts on that product. The result is true even if the segments do not touch; the flags, equal
    // in this branch, tell that apart.
    if (std::fabs(g) < g_fVector2Intersect2Dir_ColinearTolerance) {
        bool touching = CollinearRule(a1, dA, b1, dB, point);
        if (onA) *onA = touching;
        if (onB) *onB = touching;
        return true;
    }
    // Distinct parallel lines have no meeting point, so point keeps its former content.
    if (onA) *onA = false;
    if (onB) *onB = false;
    return false;
}

bool Vector2Intersect1Dir(const TVector2& a1, const TVector2& dirA, const TVector2& b1, const TVector2& b2,
                          TVector2* point, bool* onA, bool* onB) {
    return Vector2Intersect2Dir(a1, dirA, b1, Diff(b2, b1), point, onA, onB);
}

bool Vector2Intersect(const TVector2& a1, const TVector2& a2, const TVector2& b1, const TVector2& b2, TVector2* point,
                      bool* onA, bool* onB) {
    return Vector2Intersect2Dir(a1, Diff(a2, a1), b1, Diff(b2, b1), point, onA, onB);
}

bool Vector2Equal(const TVector2& a, const TVector2& b, float tol) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

bool Vector2Near(const TVector2& a, const TVector2& b, float r) { return TVector2::GetDistSq(a, b) < r * r; }

namespace {
template <class V>
float RelativeTolerance(const V& a, const V& b, int n) {
    float m = std::max(a.GetAbsMax(), b.GetAbsMax());
    // Two zero vectors would otherwise get a tolerance of 0, and the strict comparisons would call
    // them unequal. In the normal case a largest component of 200 with n = 3 allows a difference
    // below 0.2.
    if (m == 0.0f) m = 1.0f;
    return m * ToleranceAt(n);
}
} // namespace

bool Vector2EqualMag(const TVector2& a, const TVector2& b, int n) {
    return Vector2Equal(a, b, RelativeTolerance(a, b, n));
}

bool Vector3EqualMag(const TVector3& a, const TVector3& b, int n) {
    float tol = RelativeTolerance(a, b, n);
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}

bool Vector2ParallelNorm(const TVector2& a, const TVector2& b, int n) {
    float tol = RelativeTolerance(a, b, n);
    // Opposite directions count as parallel too, so b is compared both as given and negated.
    TVector2 nb;
    nb.SetNeg(b);
    return Vector2Equal(a, b, tol) || Vector2Equal(a, nb, tol);
}

bool Vector2Parallel(const TVector2& a1, const TVector2& a2, const TVector2& b1, const TVector2& b2, int n) {
    TVector2 a = Diff(a2, a1), b = Diff(b2, b1);
    a.Norm();
    b.Norm();
    return Vector2ParallelNorm(a, b, n);
}

float Vector2Angle(const TVector2& a, const TVector2& b) {
    TVector2 na = a, nb = b;
    na.Norm();
    nb.Norm();
    float c = na.GetDot(nb);
    // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos returns
    // NaN; these exits prevent that.
    if (c >= 1.0f) return 0.0f;
    if (c <= -1.0f) return kMathsPi;
    float theta = std::acos(c);
    // acos cannot tell left from right, so the sign of the cross product picks the side. From
    // (1,0) to (0,-1) theta is pi/2 and the cross product is -1, giving 3pi/2.
    return a.x * b.y - a.y * b.x < 0.0f ? kMathsTwoPi - theta : theta;
}

float Angle(const TVector2& v) {
    TVector2 n = v;
    n.Norm();
    float theta = std::acos(std::clamp(n.y, -1.0f, 1.0f));
    // A positive x lies clockwise of +Y, so its angle is measured the long way round: (1,0) gives
    // 3pi/2 and (-1,0) gives pi/2.
    return n.x > 0.0f ? kMathsTwoPi - theta : theta;
}

float FastAngle(const TVector2& v) {
    // Avoids dividing by zero. The zero vector also ends here and yields -pi/2.
    if (v.x == 0.0f) return v.y > 0.0f ? kMathsHalfPi : -kMathsHalfPi;
    float a = std::atan(v.y / v.x);
    // The quotient loses the signs of x and y, so atan answers for the opposite quadrant when x is
    // negative. For (-1,1) it gives -pi/4, and adding pi yields 3pi/4.
    if (v.x < 0.0f) return v.y >= 0.0f ? a + kMathsPi : a - kMathsPi;
    return a;
}

TClockDir GetClockDir(const TVector2& a, const TVector2& b, const TVector2& c) {
    // This is the negated cross product of b - a and c - a. For (0,0), (1,0), (0,1) it is -1, a
    // left turn. Only an exact zero counts as collinear.
    float k = (c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x);
    if (k < 0.0f) return TClockDir_Anticlockwise;
    if (k > 0.0f) return TClockDir_Clockwise;
    return TClockDir_None;
}

void GetCircularDistance(float a, float b, TClockDir* dir, float* dist) {
    a = WrapTwoPi(a);
    b = WrapTwoPi(b);
    TClockDir d = TClockDir_None;
    float s = 0.0f;
    if (b > a) {
        s = b - a;
        if (s < kMathsPi) {
            d = TClockDir_Anticlockwise;
        } else {
            d = TClockDir_Clockwise;
            // The direct way is half a turn or more, so the path through zero is used. From 0.1 to
            // 6.2 the direct way is 6.1, and this gives about 0.183 clockwise. A separation of
            // exactly pi also takes this branch.
            s = a + kMathsTwoPi - b;
        }
    } else if (a > b) {
        s = a - b;
        if (s < kMathsPi) {
            d = TClockDir_Clockwise;
        } else {
            d = TClockDir_Anticlockwise;
            s = b + kMathsTwoPi - a;
        }
    }
    if (dir) *dir = d;
    if (dist) *dist = s;
}

void PointProject(const TVector2& p, TVector2* q, float distance, float angle) {
    Write(q, TVector2(p.x + distance * std::cos(angle), p.y + distance * std::sin(angle)));
}

float AngleDiff(float a, float b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return b - a;
    if (std::fabs(b - a) > 64.0f * kMathsTwoPi) b = a + std::fmod(b - a, kMathsTwoPi);
    for (int i = 0; i < 256 && b < a; ++i) b += kMathsTwoPi;
    // A b far ahead is handled by advancing the local a, which changes the difference just as
    // lowering b would. From 6 to 1 the previous loop raises b to about 7.283, giving 1.283. A
    // difference of exactly one turn is kept.
    for (int i = 0; i < 256 && b - a > kMathsTwoPi; ++i) a += kMathsTwoPi;
    return b - a;
}

float SmallAngleDiff(float a, float b) {
    float d = AngleDiff(a, b);
    return d > kMathsPi ? kMathsTwoPi - d : d;
}

float AngleAverage(float a, float b) {
    a = WrapTwoPi(a);
    b = WrapTwoPi(b);
    if (std::fabs(a - b) <= kMathsPi) return (a + b) * 0.5f;
    // For angles more than half a turn apart the plain mean points the opposite way. Adding one
    // turn before halving corrects it: 0.2 and 6.2 give about 6.342, which wraps to 0.058.
    return WrapTwoPi((a + b + kMathsTwoPi) * 0.5f);
}

float WithinRange(float v, float lo, float hi) { return WrapBy(v, lo, hi - lo); }

void GetLineTrans(const TVector3& from, const TVector3& to, const TVector2& scale, TMatrix43* m) {
    TVector3 d;
    d.SetSub(to, from);
    // Angle counts from +Y, so a quarter turn more gives the angle from +X. Turning d back by f
    // brings it into the XZ plane, where g measures the remaining tilt in the same way.
    float f = Angle(TVector2(d.x, d.y)) + kMathsHalfPi;
    TMatrix3 r;
    r.MakeRotateZ(-f);
    d.Mul(r);
    float g = Angle(TVector2(d.x, d.z)) + kMathsHalfPi;
    // The order matters: the model's X axis is stretched to the segment's length first, then
    // tilted, turned and moved to from. Scaling after the rotations would distort the model along
    // the wrong axes. The earlier rotation of d leaves its length unchanged.
    m->MakeScale(TVector3(d.GetLen(), scale.x, scale.y));
    m->PostRotateY(-g);
    m->PostRotateZ(f);
    m->PostTranslate(from);
}

void DeformUnitSquare(const TVector3* q, TMatrix4* first, TMatrix4* second) {
    TVector3 u, v;
    u.SetSub(q[1], q[0]);
    v.SetSub(q[2], q[0]);
    // Corner (0,0) goes to q[0], (1,0) to q[1] and (0,1) to q[2]; q[3] plays no part in this map.
    first->MakeRows(u, v, TVector3(0.0f, 0.0f, 1.0f), q[0]);
    TVector3 e, t, w;
    e.SetSub(q[3], q[2]);
    // t is the origin that makes the second map exact at the other three corners: t + e is q[1], t
    // + w is q[2] and t + e + w is q[3]. Both maps therefore agree along the diagonal from q[1] to
    // q[2].
    t.SetSub(q[1], e);
    w.SetSub(q[2], t);
    second->MakeRows(e, w, TVector3(0.0f, 0.0f, 1.0f), t);
}

void DeformTriShearZ(TVector2* uv, TVector3* p, TMatrix43* m) {
    uv[1].Sub(uv[0]);
    uv[2].Sub(uv[0]);
    p[1].Sub(p[0]);
    p[2].Sub(p[0]);
    // These references alias the caller's arrays, so the subtractions above must come first. Entry
    // 0 of each array must stay intact, as the translation at the end needs it.
    const TVector2& du1 = uv[1];
    const TVector2& du2 = uv[2];
    const TVector3& dp1 = p[1];
    const TVector3& dp2 = p[2];
    float den = du2.x * du1.y - du2.y * du1.x;
    // Collinear texture points span no area: the linear part becomes zero and
    // every point maps onto p[0], instead of infinities.
    float k = std::fabs(den) > kMathsTiny ? 1.0f / den : 0.0f;
    float* e = m->m;
    // Solves for the two rows that carry du1 to dp1 and du2 to dp2. With du1 (1,0) and du2 (0,1),
    // den and k are -1, so the first row is dp1 and the second is dp2.
    e[0] = k * (du1.y * dp2.x - du2.y * dp1.x);
    e[1] = k * (du1.y * dp2.y - du2.y * dp1.y);
    e[2] = k * (du1.y * dp2.z - du2.y * dp1.z);
    e[3] = k * (du2.x * dp1.x - du1.x * dp2.x);
    e[4] = k * (du2.x * dp1.y - du1.x * dp2.y);
    e[5] = k * (du2.x * dp1.z - du1.x * dp2.z);
    // The third row passes an input Z straight through to the output Z, on top of the triangle's
    // own Z.
    e[6] = 0.0f;
    e[7] = 0.0f;
    e[8] = 1.0f;
    // The translation is chosen so that uv[0] lands exactly on p[0], by subtracting where the
    // linear part alone would send it.
    e[9] = p[0].x - (uv[0].x * e[0] + uv[0].y * e[3]);
    e[10] = p[0].y - (uv[0].x * e[1] + uv[0].y * e[4]);
    e[11] = p[0].z - (uv[0].x * e[2] + uv[0].y * e[5]);
}
