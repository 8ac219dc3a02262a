#pragma once
// TRectangle: axis-aligned float rectangle stored XMin, YMin, XMax, YMax; the
// two corners are laid out as TVector2s. Inverted rectangles (a minimum above
// its maximum) are legal values: MinRect is one, grown by IncreaseBounds.
#include "TarnBase/Maths/Vector.h"

#include <cmath>
#include <type_traits>

class TRectangle {
public:
    float XMin, YMin, XMax, YMax;

    static const TRectangle Null;
    static const TRectangle MinRect;

    TRectangle() = default;
    // Note the argument order: both x bounds first.
    constexpr TRectangle(float xMin, float xMax, float yMin, float yMax)
        : XMin(xMin), YMin(yMin), XMax(xMax), YMax(yMax) {}
    // asGiven: a becomes (XMin, YMin) and b (XMax, YMax) unchanged; otherwise
    // the sorted bounding box of the two points.
    TRectangle(const TVector2& a, const TVector2& b, bool asGiven) {
        if (asGiven) {
            SetBL(a);
            SetTR(b);
        } else {
            BoundLine(a, b);
        }
    }

    float GetWidth() const { return XMax - XMin; }
    float GetHeight() const { return YMax - YMin; }
    TVector2 GetSize() const { return TVector2(GetWidth(), GetHeight()); }
    // Ties give the height.
    float MaxDimension() const { return GetWidth() > GetHeight() ? GetWidth() : GetHeight(); }
    float MinDimension() const { return GetWidth() < GetHeight() ? GetWidth() : GetHeight(); }
    float MaxAbsComponent() const {
        float a = std::fabs(XMin), b = std::fabs(YMin), c = std::fabs(XMax), d = std::fabs(YMax);
        float ab = a > b ? a : b, cd = c > d ? c : d;
        return ab > cd ? ab : cd;
    }
    TVector2 GetCentre() const { return TVector2((XMin + XMax) * 0.5f, (YMin + YMax) * 0.5f); }
    // 0: (XMin, YMin), 1: (XMax, YMin), 2: (XMin, YMax), 3: (XMax, YMax);
    // any other index gives (0, 0).
    TVector2 GetCorner(int i) const;
    TVector2& GetBL() { return *reinterpret_cast<TVector2*>(&XMin); }
    const TVector2& GetBL() const { return *reinterpret_cast<const TVector2*>(&XMin); }
    TVector2& GetTR() { return *reinterpret_cast<TVector2*>(&XMax); }
    const TVector2& GetTR() const { return *reinterpret_cast<const TVector2*>(&XMax); }
    void SetBL(const TVector2& p) {
        XMin = p.x;
        YMin = p.y;
    }
    void SetTR(const TVector2& p) {
        XMax = p.x;
        YMax = p.y;
    }
    // width/height; 1 without a positive width and height.
    float GetAspect() const {
        if (XMax <= XMin || YMax <= YMin) return 1.0f;
        return GetWidth() / GetHeight();
    }

    // Edges included.
    bool Inside(const TVector2& p) const { return XMin <= p.x && p.x <= XMax && YMin <= p.y && p.y <= YMax; }
    bool Inside(const TRectangle& r) const {
        return r.XMin >= XMin && r.XMax <= XMax && r.YMin >= YMin && r.YMax <= YMax;
    }
    // Touching counts.
    bool CheckIntersection(const TRectangle& r) const {
        return XMax >= r.XMin && r.XMax >= XMin && YMax >= r.YMin && r.YMax >= YMin;
    }
    // A positive margin demands that much overlap, a negative one accepts
    // that much gap.
    bool CheckIntersection(const TRectangle& r, float margin) const {
        return r.XMin + margin <= XMax && XMin + margin <= r.XMax && r.YMin + margin <= YMax && YMin + margin <= r.YMax;
    }
    void SetUnion(const TRectangle& r);
    void SetIntersection(const TRectangle& r);
    // The strict overlap, or Null (rectangles that only touch give Null).
    TRectangle GetIntersection(const TRectangle& r) const;
    void BoundPoint(TVector2& p) const;
    void IncreaseBounds(const TVector2& p) {
        if (p.x < XMin) XMin = p.x;
        if (p.x > XMax) XMax = p.x;
        if (p.y > YMax) YMax = p.y;
        if (p.y < YMin) YMin = p.y;
    }
    void BoundLine(const TVector2& a, const TVector2& b) {
        XMin = a.x < b.x ? a.x : b.x;
        XMax = a.x < b.x ? b.x : a.x;
        YMin = a.y < b.y ? a.y : b.y;
        YMax = a.y < b.y ? b.y : a.y;
    }
    // Column 0/1/2 (left, level, right) plus row 0/4/8 (below, level, above);
    // 5 is inside, edges included.
    int GetSection(const TVector2& p) const {
        int column = p.x < XMin ? 0 : (p.x > XMax ? 2 : 1);
        int row = p.y < YMin ? 0 : (p.y > YMax ? 8 : 4);
        return column + row;
    }
    void Expand(float d) {
        XMin -= d;
        YMin -= d;
        XMax += d;
        YMax += d;
    }
    bool IsEqual(const TRectangle& r, float tol) const {
        return std::fabs(XMin - r.XMin) <= tol && std::fabs(YMin - r.YMin) <= tol && std::fabs(XMax - r.XMax) <= tol &&
               std::fabs(YMax - r.YMax) <= tol;
    }
    bool operator==(const TRectangle& r) const { return IsEqual(r, 0.001f); }
    void Normalise() {
        if (XMax < XMin) Mirror();
        if (YMax < YMin) Flip();
    }
    bool IsEmpty() const { return XMax <= XMin || YMax <= YMin; }
    bool IsTrueEmpty() const { return XMax == XMin || YMax == YMin; }
    void SetEmpty() { *this = Null; }
    void Offset(const TVector2& p) {
        XMin += p.x;
        XMax += p.x;
        YMin += p.y;
        YMax += p.y;
    }
    void SetCentre(const TVector2& p) {
        TVector2 c = GetCentre();
        Offset(TVector2(p.x - c.x, p.y - c.y));
    }
    void SetCentre(const TRectangle& r) { SetCentre(r.GetCentre()); }
    void SetWidth(float w) {
        XMin = (XMin + XMax) * 0.5f - w * 0.5f;
        XMax = XMin + w;
    }
    void SetHeight(float h) {
        YMin = (YMin + YMax) * 0.5f - h * 0.5f;
        YMax = YMin + h;
    }
    void Flip() {
        float t = YMin;
        YMin = YMax;
        YMax = t;
    }
    void Mirror() {
        float t = XMin;
        XMin = XMax;
        XMax = t;
    }
    // p in this rectangle's unit coordinates; (0, 0) without width or height.
    TVector2 NormalisePosition(const TVector2& p) const;
    void NormaliseRectangle(TRectangle& r) const;
    // Bit 0 picks the upper x half of r, bit 1 the upper y half.
    void SetDivide(int flags, const TRectangle& r);
    // The bounding box of the four corners transformed by m.
    void Mul(const TMatrix2& m);
    float MinDistanceSq(const TVector2& p) const;
    // To the farthest corner.
    float MaxDistanceSq(const TVector2& p) const;
    // True when the segment a-b touches the rectangle.
    bool LineClips(const TVector2& a, const TVector2& b) const;
    // Clips the segment a-b to the rectangle; false (a and b unchanged) when
    // nothing is left.
    bool ClipLine(TVector2& a, TVector2& b) const;
    // r grown (Outer) or shrunk (Inner) about its centre to the aspect; a
    // non-positive aspect has no such rectangle and gives r itself.
    void OuterAspectFit(const TRectangle& r, float aspect);
    void InnerAspectFit(const TRectangle& r, float aspect);
    // Moves, without resizing, into r; a rectangle larger than r ends centred.
    void Constrain(const TRectangle& r);
};

inline constexpr TRectangle TRectangle::Null{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr TRectangle TRectangle::MinRect{1e15f, -1e15f, 1e15f, -1e15f};

static_assert(sizeof(TRectangle) == 16 && std::is_trivially_copyable_v<TRectangle>);
