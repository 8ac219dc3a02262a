/*
 * Implements the longer operations of an axis-aligned rectangle: set operations, clamping,
 * normalising, distances, segment clipping and aspect fitting. The distance and segment code rests
 * on GetSection, which sorts a point into one of nine zones; column and row can be read back from
 * the result with the masks 3 and 12. Most methods change the rectangle in place and don't sort
 * its edges first, so an inverted one gives the results its raw numbers lead to.
 */
#include "TarnBase/Maths/Rectangle.h"

#include "TarnBase/Maths/Geometry2D.h"

#include <algorithm>

TVector2 TRectangle::GetCorner(int i) const {
    switch (i) {
    case 0: return TVector2(XMin, YMin);
    case 1: return TVector2(XMax, YMin);
    case 2: return TVector2(XMin, YMax);
    case 3: return TVector2(XMax, YMax);
    default: return TVector2(0.0f, 0.0f);
    }
}

// MinRect is the neutral start for a chain of unions. Null is not: it counts as the point (0, 0),
// so 2..4 joined with it becomes 0..4.
void TRectangle::SetUnion(const TRectangle& r) {
    XMin = std::min(XMin, r.XMin);
    YMin = std::min(YMin, r.YMin);
    XMax = std::max(XMax, r.XMax);
    YMax = std::max(YMax, r.YMax);
}

// Without overlap the result is inverted, which IsEmpty reports: 0..1 with 2..3 gives 2..1.
void TRectangle::SetIntersection(const TRectangle& r) {
    XMin = std::max(XMin, r.XMin);
    YMin = std::max(YMin, r.YMin);
    XMax = std::min(XMax, r.XMax);
    YMax = std::min(YMax, r.YMax);
}

TRectangle TRectangle::GetIntersection(const TRectangle& r) const {
    if (XMin < r.XMax && XMax > r.XMin && YMin < r.YMax && YMax > r.YMin) {
        TRectangle out = *this;
        out.SetIntersection(r);
        return out;
    }
    return Null;
}

// The maximum is applied last, so an inverted rectangle sends every ordinary point to (XMax,
// YMax).
void TRectangle::BoundPoint(TVector2& p) const {
    if (p.x < XMin) p.x = XMin;
    if (p.y < YMin) p.y = YMin;
    if (p.x > XMax) p.x = XMax;
    if (p.y > YMax) p.y = YMax;
}

// The result isn't clamped: x = 15 in 0..10 gives 1.5. One flat axis zeroes both coordinates, as
// the guard covers both divisions.
TVector2 TRectangle::NormalisePosition(const TVector2& p) const {
    if (XMax == XMin || YMax == YMin) return TVector2(0.0f, 0.0f);
    return TVector2((p.x - XMin) / GetWidth(), (p.y - YMin) / GetHeight());
}

void TRectangle::NormaliseRectangle(TRectangle& r) const {
    r.SetBL(NormalisePosition(r.GetBL()));
    r.SetTR(NormalisePosition(r.GetTR()));
}

// With r spanning x 0..8 and y 0..4, flags = 1 gives x 4..8 and y 0..2. The centre is read before
// any edge is written, so r may be this rectangle.
void TRectangle::SetDivide(int flags, const TRectangle& r) {
    TVector2 c = r.GetCentre();
    if (flags & 1) {
        XMin = c.x;
        XMax = r.XMax;
    } else {
        XMin = r.XMin;
        XMax = c.x;
    }
    if (flags & 2) {
        YMin = c.y;
        YMax = r.YMax;
    } else {
        YMin = r.YMin;
        YMax = c.y;
    }
}

void TRectangle::Mul(const TMatrix2& m) {
    // The corners are copied before the reset to MinRect destroys them. All four are needed, since
    // under a rotation or shear any of them can become an extreme.
    const TVector2 corners[4] = {TVector2(XMin, YMin), TVector2(XMin, YMax), TVector2(XMax, YMin),
                                 TVector2(XMax, YMax)};
    *this = MinRect;
    for (const TVector2& c : corners) {
        TVector2 p;
        p.SetMul(c, m);
        IncreaseBounds(p);
    }
}

// Beside an edge only one axis counts, at a corner both. For x 0..4 and y 0..2, the point (6, 1)
// is in section 6 and gives 2 * 2 = 4; (7, 6) is in section 10, the default, and gives 9 + 16 =
// 25.
float TRectangle::MinDistanceSq(const TVector2& p) const {
    auto sq = [](float v) { return v * v; };
    switch (GetSection(p)) {
    case 5: return 0.0f;
    case 1: return sq(p.y - YMin);
    case 9: return sq(p.y - YMax);
    case 4: return sq(p.x - XMin);
    case 6: return sq(p.x - XMax);
    case 0: return TVector2::GetDistSq(p, TVector2(XMin, YMin));
    case 2: return TVector2::GetDistSq(p, TVector2(XMax, YMin));
    case 8: return TVector2::GetDistSq(p, TVector2(XMin, YMax));
    default: return TVector2::GetDistSq(p, TVector2(XMax, YMax));
    }
}

// On each axis the farther edge lies on the other side of the centre from p. This holds for points
// inside and outside.
float TRectangle::MaxDistanceSq(const TVector2& p) const {
    TVector2 c = GetCentre();
    float dx = p.x < c.x ? p.x - XMax : p.x - XMin;
    float dy = p.y < c.y ? p.y - YMax : p.y - YMin;
    return dx * dx + dy * dy;
}

bool TRectangle::LineClips(const TVector2& a, const TVector2& b) const {
    int sa = GetSection(a), sb = GetSection(b);
    if (sa == 5 || sb == 5) return true;
    int ca = sa & 3, cb = sb & 3, ra = sa & 12, rb = sb & 12;
    // Neither end is inside here. Ends in one column can only hit when it is the middle one and
    // they lie on opposite sides; the next line is the same for rows.
    if (ca == cb) return ca == 1 && ra != rb;
    if (ra == rb) return ra == 4;
    TVector2 dir;
    dir.SetSub(b, a);
    const TVector2 bl(XMin, YMin), br(XMax, YMin), tl(XMin, YMax), tr(XMax, YMax);
    const TVector2 edges[4][2] = {{bl, tl}, {br, tr}, {bl, br}, {tl, tr}};
    // Row and column both differ now, so beyond a and b the line only runs further away from the
    // rectangle. A crossing of the line with an edge is thus a crossing of the segment.
    for (const auto& edge : edges) {
        bool onEdge = false;
        if (Vector2Intersect1Dir(a, dir, edge[0], edge[1], nullptr, nullptr, &onEdge) && onEdge) return true;
    }
    return false;
}

namespace {
// The point of the line through l and h at x (or y, for the y axis).
TVector2 AtX(const TVector2& l, const TVector2& h, float x) {
    float t = (x - l.x) / (h.x - l.x);
    // x is passed through exactly, not interpolated, so that GetSection then finds the point on
    // the edge and not just outside it.
    return TVector2(x, l.y + (h.y - l.y) * t);
}
} // namespace

// Works on copies and writes a and b only at the end, which leaves them untouched on each false
// return. L and H refer to A and B, so the ends keep their order.
bool TRectangle::ClipLine(TVector2& a, TVector2& b) const {
    TVector2 A = a, B = b;
    auto column = [&](const TVector2& p) { return GetSection(p) & 3; };
    auto row = [&](const TVector2& p) { return GetSection(p) & 12; };
    if ((column(A) == column(B) && column(A) != 1) || (row(A) == row(B) && row(A) != 4)) return false;

    // x: the columns differ wherever a point lies outside, so h.x - l.x is
    // never zero when a crossing is computed.
    {
        bool aLower = column(A) < column(B);
        TVector2& L = aLower ? A : B;
        TVector2& H = aLower ? B : A;
        if (L.x < XMin) L = AtX(L, H, XMin);
        if (H.x > XMax) H = AtX(L, H, XMax);
    }
    // Clipping in x can move both ends into one outer row. With x 0..4 and y 0..2, the segment
    // (-4, 1) to (1, 6) becomes (0, 5) to (1, 6), wholly above.
    if (row(A) == row(B) && row(A) != 4) return false;
    {
        bool aLower = row(A) < row(B);
        TVector2& L = aLower ? A : B;
        TVector2& H = aLower ? B : A;
        if (L.y < YMin) {
            TVector2 p;
            bool onEdge = false;
            if (!Vector2Intersect(L, H, TVector2(XMin, YMin), TVector2(XMax, YMin), &p, nullptr, &onEdge) || !onEdge)
                return false;
            L = p;
        }
        if (H.y > YMax) {
            TVector2 p;
            bool onEdge = false;
            if (!Vector2Intersect(L, H, TVector2(XMin, YMax), TVector2(XMax, YMax), &p, nullptr, &onEdge) || !onEdge)
                return false;
            H = p;
        }
    }
    a = A;
    b = B;
    return true;
}

namespace {
// Sets [lo, hi] to the given length about its centre.
void Resize(float& lo, float& hi, float length) {
    lo = (lo + hi) * 0.5f - length * 0.5f;
    hi = lo + length;
}
} // namespace

// Only one axis is resized. For an 8 by 4 rectangle, aspect 1 raises the height to 8 and aspect 4
// the width to 16. The negated test also stops NaN.
void TRectangle::OuterAspectFit(const TRectangle& r, float aspect) {
    *this = r;
    if (!(aspect > 0.0f)) return;
    if (aspect < r.GetAspect()) {
        Resize(YMin, YMax, GetWidth() / aspect);
    } else {
        Resize(XMin, XMax, GetHeight() * aspect);
    }
}

// The opposite choice of axis: 8 by 4 becomes 4 by 4 for aspect 1 and 8 by 2 for aspect 4.
void TRectangle::InnerAspectFit(const TRectangle& r, float aspect) {
    *this = r;
    if (!(aspect > 0.0f)) return;
    if (aspect < r.GetAspect()) {
        Resize(XMin, XMax, GetHeight() * aspect);
    } else {
        Resize(YMin, YMax, GetWidth() / aspect);
    }
}

namespace {
// up is zero or negative, down zero or positive. For 5..9 in 0..6 only up = -3 applies, giving
// 2..6. When both ends stick out, as for -1..11, half of 1 - 5 gives -2 and so -3..9, centred on
// 3.
float ConstrainShift(float lo, float hi, float rLo, float rHi) {
    float up = rHi - hi;
    if (up > 0.0f) up = 0.0f;
    float down = rLo - lo;
    if (down < 0.0f) down = 0.0f;
    float d = down + up;
    if (down != 0.0f && up != 0.0f) d *= 0.5f;
    return d;
}
} // namespace

void TRectangle::Constrain(const TRectangle& r) {
    Offset(TVector2(ConstrainShift(XMin, XMax, r.XMin, r.XMax), ConstrainShift(YMin, YMax, r.YMin, r.YMax)));
}
