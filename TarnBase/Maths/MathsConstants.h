#pragma once
// Constants shared by the maths value types: the float pi every routine uses,
// and the fixed thresholds below which a division is refused.

constexpr float kMathsPi = 3.1415927f;
constexpr float kMathsTwoPi = 2.0f * kMathsPi;
constexpr float kMathsHalfPi = 0.5f * kMathsPi;

// A squared length at or below this is treated as a zero vector.
constexpr float kMathsTinyLenSq = 1e-30f;
// Determinants, homogeneous w and similar denominators at or below this
// magnitude count as zero.
constexpr float kMathsTiny = 1e-15f;

namespace MathsDetail {
// Turns the column pair (a, b) of a row-major matrix with the given row
// count and stride: (col a, col b) becomes (c*a - s*b, s*a + c*b). This is the
// right-hand product with a rotation about the third axis.
inline void RotateColumns(float* m, int rows, int stride, int a, int b, float c, float s) {
    for (int r = 0; r < rows; ++r) {
        float* row = m + r * stride;
        float va = row[a], vb = row[b];
        row[a] = c * va - s * vb;
        row[b] = s * va + c * vb;
    }
}
} // namespace MathsDetail
