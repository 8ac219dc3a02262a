#pragma once
// TMatrix3: 3x3 float matrix, row by row (element 3r+c). As a 3D linear map
// row r is the image of axis r; as a homogeneous 2D transform m0 m1 / m3 m4
// is the linear part and m6 m7 the translation.
#include "TarnBase/Maths/MatrixElements.h"
#include "TarnBase/Maths/Vector.h"

#include <cmath>
#include <type_traits>

class TMatrix3 : public TMatrixCompare<TMatrix3, 9> {
public:
    float m[9];

    static const TMatrix3 StaticI;
    static const TMatrix3 StaticZero;

    TMatrix3() = default;
    constexpr TMatrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8} {}

    float* operator[](int r) { return &m[3 * r]; }
    const float* operator[](int r) const { return &m[3 * r]; }

    // The element-wise SetAdd, SetSub, SetNeg, Add, Sub, Neg, IsEqual and
    // GetDifference come from the base, with these scalar products beside the
    // matrix ones below.
    using TMatrixCompare::Mul;
    using TMatrixCompare::SetMul;
    void PostScale(float s) { Mul(s); }

    float GetTrace() const { return m[0] + m[4] + m[8]; }
    float GetDet() const {
        return (m[4] * m[8] - m[7] * m[5]) * m[0] - (m[8] * m[3] - m[5] * m[6]) * m[1] +
               (m[7] * m[3] - m[4] * m[6]) * m[2];
    }
    TVector3 GetRow(int r) const { return TVector3(m[3 * r], m[3 * r + 1], m[3 * r + 2]); }
    TVector3 GetColumn(int c) const { return TVector3(m[c], m[c + 3], m[c + 6]); }
    // Lengths of the columns.
    TVector3 GetScale() const { return TVector3(GetColumn(0).GetLen(), GetColumn(1).GetLen(), GetColumn(2).GetLen()); }
    float GetMaxScale() const {
        float a = GetColumn(0).GetLenSq(), b = GetColumn(1).GetLenSq(), c = GetColumn(2).GetLenSq();
        float big = a > b ? a : b;
        return std::sqrt(c > big ? c : big);
    }
    // (alpha, beta, gamma) such that MakeEuler gives this rotation back.
    TVector3 GetEuler() const;

    void SetMul(const TMatrix3& a, const TMatrix3& b) {
        TMatrix3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[3 * i + j] = a.m[3 * i] * b.m[j] + a.m[3 * i + 1] * b.m[3 + j] + a.m[3 * i + 2] * b.m[6 + j];
        *this = r;
    }
    void Mul(const TMatrix3& b) { SetMul(*this, b); }
    void SetTranspose(const TMatrix3& a) {
        *this = TMatrix3(a.m[0], a.m[3], a.m[6], a.m[1], a.m[4], a.m[7], a.m[2], a.m[5], a.m[8]);
    }
    void Transpose() { SetTranspose(*this); }
    void SetAdj(const TMatrix3& a) {
        const float* s = a.m;
        *this = TMatrix3(s[4] * s[8] - s[5] * s[7], s[2] * s[7] - s[1] * s[8], s[1] * s[5] - s[2] * s[4],
                         s[5] * s[6] - s[3] * s[8], s[0] * s[8] - s[2] * s[6], s[2] * s[3] - s[0] * s[5],
                         s[3] * s[7] - s[4] * s[6], s[1] * s[6] - s[0] * s[7], s[0] * s[4] - s[1] * s[3]);
    }
    void Adj() { SetAdj(*this); }
    // The zero matrix when |det| < 1e-15.
    void SetInv(const TMatrix3& a) {
        float det = a.GetDet();
        float f = std::fabs(det) >= kMathsTiny ? 1.0f / det : 0.0f;
        SetAdj(a);
        Mul(f);
    }
    void Inv() { SetInv(*this); }

    // Divides by the length of column 2 (the zero matrix when that length is
    // at most 1e-15) and returns the length.
    float SetUnit(const TMatrix3& a);
    float Unit() { return SetUnit(*this); }
    // From a 4x3, dividing by the length of column 2 of its 3x3 part.
    float MakeUnit3(const TMatrix43& a);
    // From a 4x4, dividing by the length of column 0 of its 3x3 block.
    float MakeUnit3(const TMatrix4& a);

    void MakeI() { *this = StaticI; }
    void MakeZero() { *this = StaticZero; }
    void MakeScale(float s) { *this = TMatrix3(s, 0, 0, 0, s, 0, 0, 0, s); }
    void MakeScale(const TVector3& v) { *this = TMatrix3(v.x, 0, 0, 0, v.y, 0, 0, 0, v.z); }
    void MakeRows(const TVector3& r0, const TVector3& r1, const TVector3& r2) {
        *this = TMatrix3(r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z);
    }
    void MakeColumns(const TVector3& c0, const TVector3& c1, const TVector3& c2) {
        *this = TMatrix3(c0.x, c1.x, c2.x, c0.y, c1.y, c2.y, c0.z, c1.z, c2.z);
    }
    // Turns +Y towards +Z.
    void MakeRotateX(float a) {
        float c = std::cos(a), s = std::sin(a);
        *this = TMatrix3(1, 0, 0, 0, c, s, 0, -s, c);
    }
    // Turns +Z towards +X.
    void MakeRotateY(float a) {
        float c = std::cos(a), s = std::sin(a);
        *this = TMatrix3(c, 0, -s, 0, 1, 0, s, 0, c);
    }
    // Turns +X towards +Y.
    void MakeRotateZ(float a) {
        float c = std::cos(a), s = std::sin(a);
        *this = TMatrix3(c, s, 0, -s, c, 0, 0, 0, 1);
    }
    // About a unit axis (not normalised here).
    void MakeRotateAxis(const TVector3& axis, float a);
    void MakeRotate(const TMatrix43& a);
    void MakeRotate(const TMatrix4& a);
    // MakeRotateX(-v.x) * MakeRotateY(v.y) * MakeRotateZ(-v.z).
    void MakeEuler(const TVector3& v);

    void PostScale(const TVector3& v) {
        for (int r = 0; r < 3; ++r) {
            m[3 * r] *= v.x;
            m[3 * r + 1] *= v.y;
            m[3 * r + 2] *= v.z;
        }
    }
    void PostRotateX(float a) { MathsDetail::RotateColumns(m, 3, 3, 1, 2, std::cos(a), std::sin(a)); }
    void PostRotateY(float a) { MathsDetail::RotateColumns(m, 3, 3, 2, 0, std::cos(a), std::sin(a)); }
    void PostRotateZ(float a) { MathsDetail::RotateColumns(m, 3, 3, 0, 1, std::cos(a), std::sin(a)); }
    // Times the 2D translation by v.
    void PostTranslate(const TVector2& v) {
        for (int r = 0; r < 3; ++r) {
            m[3 * r] += m[3 * r + 2] * v.x;
            m[3 * r + 1] += m[3 * r + 2] * v.y;
        }
    }
};

inline constexpr TMatrix3 TMatrix3::StaticI{1, 0, 0, 0, 1, 0, 0, 0, 1};
inline constexpr TMatrix3 TMatrix3::StaticZero{0, 0, 0, 0, 0, 0, 0, 0, 0};

static_assert(sizeof(TMatrix3) == 36 && std::is_trivially_copyable_v<TMatrix3>);

inline void TVector2::Mul(const TMatrix3& m) {
    float X = x * m.m[0] + y * m.m[3] + m.m[6];
    float Y = x * m.m[1] + y * m.m[4] + m.m[7];
    float W = x * m.m[2] + y * m.m[5] + m.m[8];
    if (W > kMathsTiny || W < -kMathsTiny) {
        x = X / W;
        y = Y / W;
    } else {
        x = 0.0f;
        y = 0.0f;
    }
}

inline void TVector3::SetMul(const TVector3& v, const TMatrix3& m) {
    float vx = v.x, vy = v.y, vz = v.z;
    x = vx * m.m[0] + vy * m.m[3] + vz * m.m[6];
    y = vx * m.m[1] + vy * m.m[4] + vz * m.m[7];
    z = vx * m.m[2] + vy * m.m[5] + vz * m.m[8];
}
inline void TVector3::Mul(const TMatrix3& m) { SetMul(*this, m); }
inline void TVector3::SetMul(const TMatrix3& m, const TVector3& v) {
    float vx = v.x, vy = v.y, vz = v.z;
    x = m.m[0] * vx + m.m[1] * vy + m.m[2] * vz;
    y = m.m[3] * vx + m.m[4] * vy + m.m[5] * vz;
    z = m.m[6] * vx + m.m[7] * vy + m.m[8] * vz;
}
