/*
 * Holds the vector operations too long for the header: averaging, conversion to headings and
 * octants, building perpendicular axes, and polar arithmetic. Headings come from an arc-tangent
 * table, trading accuracy for a lookup. Dominant-axis choices go through GetAbsMaxIdx, where a tie
 * goes to the later axis.
 */
#include "TarnBase/Maths/Vector.h"

#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/Maths/FastFunctions.h"

void TVector3::SetAverage(const TVector3* array, int n) {
    if (n < 1) {
        // No vectors have no mean; the zero vector instead of 0/0.
        Set(0.0f, 0.0f, 0.0f);
        return;
    }
    *this = array[0];
    for (int i = 1; i < n; ++i) Add(array[i]);
    Mul(1.0f / static_cast<float>(n));
}

// The lines y = x and y = -x split the plane into four regions, so that num / den stays within
// -1..1 and scales to a table index of 0..1024. For (-1, 0.5) the region is MinusX, q = -0.5, n =
// -512 and the octant 3. z is expected in -1..1 and isn't clamped.
int TVector3::GetPolars(TVector2* out) const {
    enum Region { PlusX, PlusY, MinusX, MinusY };
    Region region;
    float num, den;
    if (y > x) {
        if (y > -x) {
            region = PlusY, num = x, den = y;
        } else {
            region = MinusX, num = y, den = x;
        }
    } else if (y > -x) {
        region = PlusX, num = y, den = x;
    } else {
        region = MinusY, num = x, den = y;
    }
    // Each region's dividing value is positive there: y, -x, x and -y.
    float divider = (region == PlusY) ? y : (region == MinusX) ? -x : (region == PlusX) ? x : -y;
    // With x and y both zero this avoids 0 / 0; the result is then octant 5.
    float q = divider > kMathsTiny ? num / den : 0.0f;
    if (!(q >= -1.0f && q <= 1.0f)) q = 0.0f; // NaN from infinite components
    int n = static_cast<int>(std::lrint(1024.0f * q));
    int a = n < 0 ? -n : n;
    float t = TFastAtan::AtanO8(a);
    float u;
    int octant;
    switch (region) {
    case PlusX:
        u = n >= 0 ? t : 1.0f - t;
        octant = n >= 0 ? 0 : 7;
        break;
    case PlusY:
        u = n >= 0 ? 0.25f - t : 0.25f + t;
        octant = n >= 0 ? 1 : 2;
        break;
    case MinusX:
        u = n >= 0 ? 0.5f + t : 0.5f - t;
        octant = n >= 0 ? 4 : 3;
        break;
    default:
        u = n >= 0 ? 0.75f - t : 0.75f + t;
        octant = n >= 0 ? 5 : 6;
        break;
    }
    out->Set(u, z * 0.5f + 0.5f);
    return octant;
}

// (0, -3, 1) gives 2. A zero component counts as positive, so the zero vector gives 5.
int TVector3::GetDir() const {
    int axis = GetAbsMaxIdx();
    return 2 * axis + ((*this)[axis] >= 0.0f ? 1 : 0);
}

void TVector3::GetTriplet(TVector3* a, TVector3* b) const {
    // The axis after the dominant one can't be parallel to a non-zero vector, so the cross product
    // doesn't vanish. a gets unit length, b the length of this vector: (0, 0, 2) gives a = (0, -1,
    // 0) and b = (2, 0, 0).
    int k = (GetAbsMaxIdx() + 1) % 3;
    TVector3 e(0.0f, 0.0f, 0.0f);
    e[k] = 1.0f;
    a->SetCross(e, *this);
    a->Norm();
    b->SetCross(*this, *a);
}

void TVector3::GetTripletRHS(TVector3* a, TVector3* b) const {
    GetTriplet(a, b);
    TVector3 c;
    c.SetCross(*a, *b);
    if (c.GetDot(*this) < 0.0f) {
        TVector3 t = *a;
        *a = *b;
        *b = t;
    }
}

void TPolar2::ConstructFast(const TVector2& v) {
    length = v.GetLen();
    angle = TFastAtan::Atan2(v.y, v.x);
}

void TPolar2::ComponentSubToShortestAng(const TPolar2& p) {
    length -= p.length;
    float d = std::fabs(angle - p.angle);
    // Takes off one turn at most, so both angles should lie within the same turn. From -3 to 3 the
    // plain difference is 6, which becomes about -0.28.
    if (d >= kMathsPi) d -= kMathsTwoPi;
    angle = angle >= p.angle ? d : -d;
}

void TVector3::Stream(TIOAdapter& adapter) {
    adapter.StreamFloat(x, "Component[0]");
    adapter.StreamFloat(y, "Component[1]");
    adapter.StreamFloat(z, "Component[2]");
}
