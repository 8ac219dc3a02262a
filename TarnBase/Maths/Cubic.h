#pragma once
// Real roots of quadratics and cubics.
#include "TarnBase/Maths/Vector.h"

#include <type_traits>

// a*x^2 + b*x + c.
class TQuadratic {
public:
    float a, b, c;

    TQuadratic() = default;
    constexpr TQuadratic(float a_, float b_, float c_) : a(a_), b(b_), c(c_) {}

    float GetEvaluate(float x) const { return x * (x * a + b) + c; }
    // Writes both real roots into roots and returns 2, or returns 0 (no real
    // roots, or |a| < 1e-15) and writes nothing.
    int GetRoots(TVector2& roots) const;
};

// Both roots of a*x^2 + b*x + c in r1 and r2; false (nothing written) when
// there are none or |a| <= 1e-15.
bool SolveQuadratic(float& r1, float& r2, float a, float b, float c);

// a*x^3 + b*x^2 + c*x + d.
class TCubic {
public:
    float a, b, c, d;

    TCubic() = default;
    constexpr TCubic(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}

    float GetEvaluate(float x) const { return ((a * x + b) * x + c) * x + d; }
    float GetEvaluateDeriv(float x) const { return x * (3.0f * a * x + 2.0f * b) + c; }
    // The number of real roots (0, 1 or 3) written to roots.x, .y, .z.
    int GetRoots(TVector3& roots) const;
    // x refined by Newton steps (at least 3, at most 100).
    float ZoomInToRoot(float x) const;
};

static_assert(sizeof(TQuadratic) == 12 && std::is_trivially_copyable_v<TQuadratic>);
static_assert(sizeof(TCubic) == 16 && std::is_trivially_copyable_v<TCubic>);
