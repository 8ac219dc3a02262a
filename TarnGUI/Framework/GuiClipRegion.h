#pragma once
// TGuiClipRegion: the axis-aligned rectangle the GUI clips and hit-tests
// with. y grows upward in its corner names: bottom-left is the minimum,
// top-right the maximum.
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnBase/Maths/Vector.h"

class TGuiClipRegion {
public:
    // Large enough to hold any screen; used until an element is given a size.
    static constexpr float HugeExtent = 1048576.0f;

    TRectangle mRect = TRectangle::Null;

    TGuiClipRegion() = default;
    explicit TGuiClipRegion(const TRectangle& rect) : mRect(rect) {}

    TVector2 GetBL() const { return TVector2(mRect.XMin, mRect.YMin); }
    TVector2 GetTR() const { return TVector2(mRect.XMax, mRect.YMax); }
    TVector2 GetTL() const { return TVector2(mRect.XMin, mRect.YMax); }
    TVector2 GetBR() const { return TVector2(mRect.XMax, mRect.YMin); }
    TVector2 GetSize() const { return mRect.GetSize(); }

    // The point lies strictly inside (edges are outside).
    bool Intersect(const TVector2& point) const;
    // As Intersect, with the edges counted inside.
    bool IntersectI(const TVector2& point) const;
    // Both corners stored as given, not reordered.
    void SetCorners(const TVector2& min, const TVector2& max);
    // True when the two regions overlap; regions that only touch do not.
    bool Intersect(TGuiClipRegion* other) const;
    // Clips this region to other; true when the region changed (an empty
    // result, stored as (0, 0, 0, 0), always answers true).
    bool OverlapRegion(TGuiClipRegion* other);
    // Carries both corners (z = 0) through the matrix as points; the result
    // is not reordered, so a mirroring matrix leaves minimum above maximum.
    void Transform(TMatrix4& matrix);
    void SetHuge();
    bool IsNull() const { return mRect.XMin == 0 && mRect.YMin == 0 && mRect.XMax == 0 && mRect.YMax == 0; }
};
