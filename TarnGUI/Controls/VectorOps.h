#pragma once
// Sums and differences of 2D vectors as values, for the controls' layout.
#include "TarnBase/Maths/Vector.h"

inline TVector2 Plus(const TVector2& a, const TVector2& b) { return TVector2(a.x + b.x, a.y + b.y); }
inline TVector2 Minus(const TVector2& a, const TVector2& b) { return TVector2(a.x - b.x, a.y - b.y); }
