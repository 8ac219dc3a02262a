/*
 * Tests points and regions against one rectangle, and clips that rectangle to another.
 * OverlapRegion does the clipping in stages: it first classifies which corners of each rectangle
 * lie strictly inside the other, and when no corner does, it clips along a single axis. A clip
 * that leaves nothing stores the null rectangle.
 */
#include "TarnGUI/Framework/GuiClipRegion.h"

namespace {

bool StrictlyInside(const TRectangle& r, float x, float y) {
    return r.XMin < x && x < r.XMax && r.YMin < y && y < r.YMax;
}

// Bit i set when corner i of 'of' (BL, BR, TL, TR) lies strictly inside 'in'.
int CornersStrictlyInside(const TRectangle& of, const TRectangle& in) {
    int bits = 0;
    if (StrictlyInside(in, of.XMin, of.YMin)) bits |= 1;
    if (StrictlyInside(in, of.XMax, of.YMin)) bits |= 2;
    if (StrictlyInside(in, of.XMin, of.YMax)) bits |= 4;
    if (StrictlyInside(in, of.XMax, of.YMax)) bits |= 8;
    return bits;
}

// One corner, or two that share an edge (two diagonal corners inside an
// axis-aligned rectangle would put all four inside).
bool IsPartialCornerSet(int bits) {
    switch (bits) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 1 | 2:
    case 4 | 8:
    case 1 | 4:
    case 2 | 8: return true;
    default: return false;
    }
}

// Needs rectangles that overlap: clamping 0..1 to 5..6 would give the reversed range 5..1.
// OverlapRegion calls it once a corner test has proved an overlap.
TRectangle Clamped(const TRectangle& r, const TRectangle& to) {
    TRectangle out = r;
    if (out.XMin < to.XMin) out.XMin = to.XMin;
    if (out.YMin < to.YMin) out.YMin = to.YMin;
    if (out.XMax > to.XMax) out.XMax = to.XMax;
    if (out.YMax > to.YMax) out.YMax = to.YMax;
    return out;
}

// Exact comparison is enough here, because Clamped copies an edge it does not move.
bool SameRect(const TRectangle& a, const TRectangle& b) {
    return a.XMin == b.XMin && a.YMin == b.YMin && a.XMax == b.XMax && a.YMax == b.YMax;
}

// Clips one axis range [lo, hi] to [otherLo, otherHi]; false (nothing left)
// when they do not overlap. 'moved' reports whether an edge moved.
bool ClipRange(float& lo, float& hi, float otherLo, float otherHi, bool& moved) {
    // Ranges that only touch count as apart, and lo and hi are then left as they were.
    if (hi <= otherLo || lo >= otherHi) return false;
    moved = false;
    if (lo < otherLo) {
        lo = otherLo;
        moved = true;
    }
    if (hi > otherHi) {
        hi = otherHi;
        moved = true;
    }
    return true;
}

} // namespace

bool TGuiClipRegion::Intersect(const TVector2& point) const { return StrictlyInside(mRect, point.x, point.y); }

bool TGuiClipRegion::IntersectI(const TVector2& point) const {
    return mRect.XMin <= point.x && point.x <= mRect.XMax && mRect.YMin <= point.y && point.y <= mRect.YMax;
}

void TGuiClipRegion::SetCorners(const TVector2& min, const TVector2& max) {
    mRect.SetBL(min);
    mRect.SetTR(max);
}

bool TGuiClipRegion::Intersect(TGuiClipRegion* other) const {
    const TRectangle& o = other->mRect;
    if (mRect.XMax <= o.XMin || mRect.XMin >= o.XMax) return false;
    if (mRect.YMax <= o.YMin || mRect.YMin >= o.YMax) return false;
    return true;
}

bool TGuiClipRegion::OverlapRegion(TGuiClipRegion* other) {
    // Taken by value, so the edges stay put while mRect is rewritten, even if other is this
    // region.
    const TRectangle o = other->mRect;
    int mine = CornersStrictlyInside(mRect, o);
    if (mine == 15) return false;
    if (IsPartialCornerSet(mine)) {
        // A 0..10 square clipped to a 5..15 square has just its top-right corner inside (bit 8)
        // and becomes 5..10 on both axes. Nothing changes when the corners that are not inside
        // merely lie on other's edges, hence the comparison.
        TRectangle clipped = Clamped(mRect, o);
        bool changed = !SameRect(clipped, mRect);
        mRect = clipped;
        return changed;
    }
    int theirs = CornersStrictlyInside(o, mRect);
    if (theirs == 15) {
        mRect = o;
        return true;
    }
    // A corner of other strictly inside this region means that at least two edges move, so the
    // answer is true without comparing.
    if (IsPartialCornerSet(theirs)) {
        mRect = Clamped(mRect, o);
        return true;
    }
    bool moved = false;
    // No corner is strictly inside now: the rectangles cross, share edges or lie apart. With x
    // 4..6, y 0..10 against x 0..10, y 3..7, x is within and y is cut to 3..7. If neither axis is
    // within, an overlap would have put a corner of other inside and been handled above, so
    // nothing is left.
    bool xWithin = o.XMin <= mRect.XMin && mRect.XMax <= o.XMax;
    bool yWithin = o.YMin <= mRect.YMin && mRect.YMax <= o.YMax;
    if (xWithin && ClipRange(mRect.YMin, mRect.YMax, o.YMin, o.YMax, moved)) return moved;
    if (!xWithin && yWithin && ClipRange(mRect.XMin, mRect.XMax, o.XMin, o.XMax, moved)) return moved;
    mRect = TRectangle::Null;
    return true;
}

void TGuiClipRegion::Transform(TMatrix4& matrix) {
    // Two opposite corners are enough for scaling and translation; under a rotation they would not
    // bound the region.
    TVector3 min(mRect.XMin, mRect.YMin, 0.0f);
    TVector3 max(mRect.XMax, mRect.YMax, 0.0f);
    min.Mul(matrix);
    max.Mul(matrix);
    SetCorners(TVector2(min.x, min.y), TVector2(max.x, max.y));
}

void TGuiClipRegion::SetHuge() { mRect = TRectangle(-HugeExtent, HugeExtent, -HugeExtent, HugeExtent); }
