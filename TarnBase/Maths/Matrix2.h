/*
 * Holds a small linear map and the row-vector arithmetic that applies it to TVector2. Make and Set
 * methods replace the whole matrix, while Post methods and Mul change it in place as a product on
 * the right. The TVector2 products are defined at the end, once the matrix layout is known.
 */
#pragma once
// TMatrix2: 2x2 float matrix, row by row (element 2r+c); points are row
// vectors, (x, y) -> (x*m0 + y*m2, x*m1 + y*m3).
#include "TarnBase/Maths/MatrixElements.h"
#include "TarnBase/Maths/Vector.h"

#include <cmath>
#include <type_traits>

class TMatrix2 : public TMatrixElements<TMatrix2, 4> {
public:
    float m[4];

    static const TMatrix2 StaticI;
    static const TMatrix2 StaticZero;

    // A plain local declaration leaves the elements unset.
    TMatrix2() = default;
    constexpr TMatrix2(float m0, float m1, float m2, float m3) : m{m0, m1, m2, m3} {}

    float* operator[](int r) { return &m[2 * r]; }
    const float* operator[](int r) const { return &m[2 * r]; }

    // The element-wise SetAdd, SetSub, SetNeg, Add, Sub and Neg come from the
    // base, with these scalar products beside the matrix ones below.
    using TMatrixElements::Mul;
    using TMatrixElements::SetMul;
    void PostScale(float s) { Mul(s); }

    float GetDet() const { return m[0] * m[3] - m[1] * m[2]; }
    TVector2 GetRow(int r) const { return TVector2(m[2 * r], m[2 * r + 1]); }
    TVector2 GetColumn(int c) const { return TVector2(m[c], m[c + 2]); }

    // The temporary is complete before the assignment, so a or b may be this matrix, as Mul needs.
    void SetMul(const TMatrix2& a, const TMatrix2& b) {
        *this = TMatrix2(a.m[0] * b.m[0] + a.m[1] * b.m[2], a.m[0] * b.m[1] + a.m[1] * b.m[3],
                         a.m[2] * b.m[0] + a.m[3] * b.m[2], a.m[2] * b.m[1] + a.m[3] * b.m[3]);
    }
    void Mul(const TMatrix2& b) { SetMul(*this, b); }
    void SetTranspose(const TMatrix2& a) { *this = TMatrix2(a.m[0], a.m[2], a.m[1], a.m[3]); }
    void Transpose() { SetTranspose(*this); }
    // The zero matrix when |det| < 1e-15.
    void SetInv(const TMatrix2& a) {
        // For rows (2, 0) and (0, 4), det is 8 and f is 0.125, giving rows (0.5, 0) and (0, 0.25).
        float det = a.m[0] * a.m[3] - a.m[1] * a.m[2];
        float f = std::fabs(det) >= kMathsTiny ? 1.0f / det : 0.0f;
        *this = TMatrix2(a.m[3] * f, -a.m[1] * f, -a.m[2] * f, a.m[0] * f);
    }
    void Inv() { SetInv(*this); }

    void MakeI() { *this = TMatrix2(1.0f, 0.0f, 0.0f, 1.0f); }
    void MakeZero() { *this = TMatrix2(0.0f, 0.0f, 0.0f, 0.0f); }
    void MakeScale(float s) { *this = TMatrix2(s, 0.0f, 0.0f, s); }
    void MakeScale(const TVector2& v) { *this = TMatrix2(v.x, 0.0f, 0.0f, v.y); }
    void MakeRows(const TVector2& r0, const TVector2& r1) { *this = TMatrix2(r0.x, r0.y, r1.x, r1.y); }
    void MakeColumns(const TVector2& c0, const TVector2& c1) { *this = TMatrix2(c0.x, c1.x, c0.y, c1.y); }
    // (1, 0) turns towards (0, 1).
    void MakeRotate(float a) {
        float c = std::cos(a), s = std::sin(a);
        *this = TMatrix2(c, s, -s, c);
    }
    // Column 0 takes v.x and column 1 takes v.y, which scales a point after this map has acted.
    void PostScale(const TVector2& v) {
        m[0] *= v.x;
        m[2] *= v.x;
        m[1] *= v.y;
        m[3] *= v.y;
    }
    void PostRotate(float a) {
        float c = std::cos(a), s = std::sin(a);
        for (int r = 0; r < 2; ++r) {
            // Both values are read first because the second result still needs the old x. The
            // outcome equals Mul with a MakeRotate(a) matrix.
            float x = m[2 * r], y = m[2 * r + 1];
            m[2 * r] = c * x - s * y;
            m[2 * r + 1] = s * x + c * y;
        }
    }
};

// Defined outside the class because the type is incomplete until its closing brace.
inline constexpr TMatrix2 TMatrix2::StaticI{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr TMatrix2 TMatrix2::StaticZero{0.0f, 0.0f, 0.0f, 0.0f};

static_assert(sizeof(TMatrix2) == 16 && std::is_trivially_copyable_v<TMatrix2>);

inline void TVector2::SetMul(const TVector2& a, const TMatrix2& m) {
    // Copies the input first, since Mul passes this vector as a and x is overwritten before y is
    // worked out.
    float ax = a.x, ay = a.y;
    x = ax * m.m[0] + ay * m.m[2];
    y = ax * m.m[1] + ay * m.m[3];
}
inline void TVector2::Mul(const TMatrix2& m) { SetMul(*this, m); }
