#pragma once
// TMatrix4: 4x4 float matrix, row by row (element 4r+c); points are row
// vectors (p' = p*M), so A*B applies A first; an affine transform keeps the
// images of the axes in rows 0 to 2 and the translation in elements 12 to 14.
// TMatrix43: the compact affine form, a 3x3 linear part in elements 0 to 8
// and the translation in elements 9 to 11 (fourth column implied 0, 0, 0, 1).
#include "TarnBase/Maths/MatrixElements.h"
#include "TarnBase/Maths/Vector.h"

#include <cmath>
#include <type_traits>

class TMatrix4 : public TMatrixCompare<TMatrix4, 16> {
public:
    float m[16];

    static const TMatrix4 StaticI;
    static const TMatrix4 StaticZero;

    TMatrix4() = default;
    constexpr TMatrix4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                       float m9, float m10, float m11, float m12, float m13, float m14, float m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}

    float* operator[](int r) { return &m[4 * r]; }
    const float* operator[](int r) const { return &m[4 * r]; }

    // The element-wise SetAdd, SetSub, SetNeg, Add, Sub, Neg, IsEqual and
    // GetDifference come from the base, with these scalar products beside the
    // matrix ones below.
    using TMatrixCompare::Mul;
    using TMatrixCompare::SetMul;

    TVector4 GetRow(int r) const { return TVector4(m[4 * r], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3]); }
    TVector4 GetColumn(int c) const { return TVector4(m[c], m[c + 4], m[c + 8], m[c + 12]); }
    const TVector3& GetTranslate() const { return *reinterpret_cast<const TVector3*>(&m[12]); }
    TVector4 GetHomogeneousTranslate() const { return GetRow(3); }
    TMatrix3 GetRotate() const;
    float GetTrace() const { return m[0] + m[5] + m[10] + m[15]; }
    // (-1)^(r+c) times the determinant of the minor without row r and column c.
    float GetCofactor(int r, int c) const;
    float GetDet() const {
        float d = m[3] * GetCofactor(0, 3);
        d += m[2] * GetCofactor(0, 2);
        d += m[1] * GetCofactor(0, 1);
        d += m[0] * GetCofactor(0, 0);
        return d;
    }
    // Lengths of columns 0 to 2 of the 3x3 block.
    TVector3 GetScale() const {
        return TVector3(TVector3(m[0], m[4], m[8]).GetLen(), TVector3(m[1], m[5], m[9]).GetLen(),
                        TVector3(m[2], m[6], m[10]).GetLen());
    }
    float GetMaxScale() const;
    // Near and far distances of a perspective projection; a matrix that has
    // none (m10 of 0 or 1) reports 0 for the plane it cannot give.
    void GetPlanes(float& nearPlane, float& farPlane) const;
    bool IsGoodWorldTrans() const;
    void FormatDebug() const {}

    void SetMul(const TMatrix4& a, const TMatrix4& b) {
        TMatrix4 r;
        for (int i = 0; i < 4; ++i) {
            const float a0 = a.m[4 * i], a1 = a.m[4 * i + 1], a2 = a.m[4 * i + 2], a3 = a.m[4 * i + 3];
            for (int j = 0; j < 4; ++j)
                r.m[4 * i + j] = a0 * b.m[j] + a1 * b.m[4 + j] + a2 * b.m[8 + j] + a3 * b.m[12 + j];
        }
        *this = r;
    }
    void Mul(const TMatrix4& b) { SetMul(*this, b); }
    void SetTranspose(const TMatrix4& a) {
        TMatrix4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r.m[4 * i + j] = a.m[4 * j + i];
        *this = r;
    }
    void Transpose() { SetTranspose(*this); }
    void SetAdj(const TMatrix4& a);
    void Adj() { SetAdj(*this); }
    // Inverse by Cramer's rule; a singular matrix (|det| <= 1e-15) gives the
    // zero matrix. The operand may be this.
    void SetInv(const TMatrix4& a);
    void Inv() { SetInv(*this); }
    void Interpolate(float a, const TMatrix4& b, float s) {
        for (int i = 0; i < 16; ++i) m[i] = a * m[i] + s * b.m[i];
    }
    void Interpolate(const TMatrix4& b, float s) {
        for (int i = 0; i < 16; ++i) m[i] += s * b.m[i];
    }

    void MakeI() { *this = StaticI; }
    void MakeZero() { *this = StaticZero; }
    void MakeScale(float s) { MakeScale(TVector4(s, s, s, 1.0f)); }
    void MakeScale(const TVector3& v) { MakeScale(TVector4(v.x, v.y, v.z, 1.0f)); }
    void MakeScale(const TVector4& v) { *this = TMatrix4(v.x, 0, 0, 0, 0, v.y, 0, 0, 0, 0, v.z, 0, 0, 0, 0, v.w); }
    void MakeRows(const TVector4& r0, const TVector4& r1, const TVector4& r2, const TVector4& r3) {
        *this =
            TMatrix4(r0.x, r0.y, r0.z, r0.w, r1.x, r1.y, r1.z, r1.w, r2.x, r2.y, r2.z, r2.w, r3.x, r3.y, r3.z, r3.w);
    }
    void MakeRows(const TVector3& r0, const TVector3& r1, const TVector3& r2, const TVector3& t) {
        *this = TMatrix4(r0.x, r0.y, r0.z, 0, r1.x, r1.y, r1.z, 0, r2.x, r2.y, r2.z, 0, t.x, t.y, t.z, 1);
    }
    void MakeColumns(const TVector4& c0, const TVector4& c1, const TVector4& c2, const TVector4& c3) {
        MakeRows(c0, c1, c2, c3);
        Transpose();
    }
    void MakeRotateX(float a) {
        float c = std::cos(a), s = std::sin(a);
        *this = TMatrix4(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    }
    void MakeRotateY(float a) {
        float c = std::cos(a), s = std::sin(a);
        *this = TMatrix4(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    }
    void MakeRotateZ(float a) {
        float c = std::cos(a), s = std::sin(a);
        *this = TMatrix4(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    }
    // About a unit axis (not normalised here).
    void MakeRotateAxis(const TVector3& axis, float a);
    void MakeRotateAxis(const TVector4& axis, float a) { MakeRotateAxis(TVector3(axis.x, axis.y, axis.z), a); }
    void MakeRotate(const TMatrix3& r);
    void MakeTranslate(const TVector3& t) { *this = TMatrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1); }
    void MakeAffine(const TMatrix43& x);
    // Left-handed view from eye towards at.
    void MakeView(const TVector3& eye, const TVector3& at, const TVector3& up);
    // Left-handed perspective: view depth near..far maps to 0..1 after the
    // divide by w. A zero denominator leaves its element 0.
    void MakeProjection(float nearPlane, float farPlane, float fovY, float aspect);
    void MakeProjectionOrthographic(float nearPlane, float farPlane, float width, float height);
    // Laid out for column vectors: under p*M it carries `to` onto `from`.
    void MakeRotationBetweenUnitVectors(const TVector3& from, const TVector3& to);

    // S(v)*this: rows 0 to 2 (first three columns) times v.
    void PreScale(const TVector3& v) {
        for (int c = 0; c < 3; ++c) {
            m[c] *= v.x;
            m[4 + c] *= v.y;
            m[8 + c] *= v.z;
        }
    }
    void PostScale(float s) { PostScale(TVector4(s, s, s, 1.0f)); }
    void PostScale(const TVector3& v) { PostScale(TVector4(v.x, v.y, v.z, 1.0f)); }
    void PostScale(const TVector4& v) {
        for (int r = 0; r < 4; ++r) {
            m[4 * r] *= v.x;
            m[4 * r + 1] *= v.y;
            m[4 * r + 2] *= v.z;
            m[4 * r + 3] *= v.w;
        }
    }
    void PostRotateX(float a) { MathsDetail::RotateColumns(m, 4, 4, 1, 2, std::cos(a), std::sin(a)); }
    void PostRotateY(float a) { MathsDetail::RotateColumns(m, 4, 4, 2, 0, std::cos(a), std::sin(a)); }
    void PostRotateZ(float a) { MathsDetail::RotateColumns(m, 4, 4, 0, 1, std::cos(a), std::sin(a)); }
    // this * MakeTranslate(t).
    void PostTranslate(const TVector3& t) {
        for (int r = 0; r < 4; ++r) {
            float w = m[4 * r + 3];
            m[4 * r] += w * t.x;
            m[4 * r + 1] += w * t.y;
            m[4 * r + 2] += w * t.z;
        }
    }
    // Scales the near and far planes of a perspective projection, keeping the
    // field of view; a matrix without usable planes is left alone.
    void NudgeProjPlanes(float nearScale, float farScale);
    void SetTranslate(const TVector3& t) {
        m[12] = t.x;
        m[13] = t.y;
        m[14] = t.z;
    }
};

class TMatrix43 : public TMatrixCompare<TMatrix43, 12> {
public:
    float m[12];

    static const TMatrix43 StaticI;
    static const TMatrix43 StaticZero;

    TMatrix43() = default;
    constexpr TMatrix43(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                        float m9, float m10, float m11)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11} {}

    // Row r of three floats; row 3 is the translation.
    float* operator[](int r) { return &m[3 * r]; }
    const float* operator[](int r) const { return &m[3 * r]; }

    // The element-wise SetAdd, SetSub, SetNeg, Add, Sub, Neg, IsEqual and
    // GetDifference come from the base, with these scalar products beside the
    // matrix ones below.
    using TMatrixCompare::Mul;
    using TMatrixCompare::SetMul;
    // All 12 elements, the translation included.
    void PostScale(float s) { Mul(s); }

    TVector3 GetRow(int r) const { return TVector3(m[3 * r], m[3 * r + 1], m[3 * r + 2]); }
    TVector4 GetColumn(int c) const { return TVector4(m[c], m[c + 3], m[c + 6], m[9 + c]); }
    const TVector3& GetTranslate() const { return *reinterpret_cast<const TVector3*>(&m[9]); }
    TMatrix3 GetRotate() const;
    // Trace of the implied 4x4.
    float GetTrace() const { return m[0] + m[4] + m[8] + 1.0f; }
    float GetDet() const {
        return (m[4] * m[8] - m[7] * m[5]) * m[0] - (m[8] * m[3] - m[5] * m[6]) * m[1] +
               (m[7] * m[3] - m[4] * m[6]) * m[2];
    }
    float GetMaxScale() const;
    // Writes the transpose as three rows of four floats; this is unchanged.
    void MakeTranspose(float* out) const {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 4; ++r) out[4 * c + r] = m[3 * r + c];
    }

    // A*B as affine maps: A applied first.
    void SetMul(const TMatrix43& a, const TMatrix43& b) {
        TMatrix43 r;
        for (int i = 0; i < 4; ++i) {
            const float a0 = a.m[3 * i], a1 = a.m[3 * i + 1], a2 = a.m[3 * i + 2];
            for (int j = 0; j < 3; ++j) r.m[3 * i + j] = a0 * b.m[j] + a1 * b.m[3 + j] + a2 * b.m[6 + j];
        }
        r.m[9] += b.m[9];
        r.m[10] += b.m[10];
        r.m[11] += b.m[11];
        *this = r;
    }
    void Mul(const TMatrix43& b) { SetMul(*this, b); }
    // Adjugate of the linear part; translation -(t * adj).
    void SetAdj(const TMatrix43& a) { SetAdjScaled(a, 1.0f); }
    void Adj() { SetAdj(*this); }
    // Affine inverse; the zero matrix when |det| of the linear part < 1e-15.
    void SetInv(const TMatrix43& a) {
        float det = a.GetDet();
        SetAdjScaled(a, std::fabs(det) >= kMathsTiny ? 1.0f / det : 0.0f);
    }
    void Inv() { SetInv(*this); }

    void MakeI() { *this = StaticI; }
    void MakeZero() { *this = StaticZero; }
    void MakeScale(float s) { *this = TMatrix43(s, 0, 0, 0, s, 0, 0, 0, s, 0, 0, 0); }
    void MakeScale(const TVector3& v) { *this = TMatrix43(v.x, 0, 0, 0, v.y, 0, 0, 0, v.z, 0, 0, 0); }
    void MakeRows(const TVector3& r0, const TVector3& r1, const TVector3& r2, const TVector3& t) {
        *this = TMatrix43(r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z, t.x, t.y, t.z);
    }
    // Columns of the linear part from x, y, z; the translation from the w's.
    void MakeColumns(const TVector4& c0, const TVector4& c1, const TVector4& c2) {
        *this = TMatrix43(c0.x, c1.x, c2.x, c0.y, c1.y, c2.y, c0.z, c1.z, c2.z, c0.w, c1.w, c2.w);
    }
    void MakeRotateX(float a) {
        float c = std::cos(a), s = std::sin(a);
        *this = TMatrix43(1, 0, 0, 0, c, s, 0, -s, c, 0, 0, 0);
    }
    void MakeRotateY(float a) {
        float c = std::cos(a), s = std::sin(a);
        *this = TMatrix43(c, 0, -s, 0, 1, 0, s, 0, c, 0, 0, 0);
    }
    void MakeRotateZ(float a) {
        float c = std::cos(a), s = std::sin(a);
        *this = TMatrix43(c, s, 0, -s, c, 0, 0, 0, 1, 0, 0, 0);
    }
    void MakeRotateAxis(const TVector3& axis, float a);
    void MakeRotate(const TMatrix3& r);
    void MakeTranslate(const TVector3& t) { *this = TMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, t.x, t.y, t.z); }
    void MakeAffine(const TMatrix4& x) {
        *this = TMatrix43(x.m[0], x.m[1], x.m[2], x.m[4], x.m[5], x.m[6], x.m[8], x.m[9], x.m[10], x.m[12], x.m[13],
                          x.m[14]);
    }
    void MakeView(const TVector3& eye, const TVector3& at, const TVector3& up);

    // Rows 0 to 2 of the linear part times v; translation unchanged.
    void PreScale(const TVector3& v) {
        for (int c = 0; c < 3; ++c) {
            m[c] *= v.x;
            m[3 + c] *= v.y;
            m[6 + c] *= v.z;
        }
    }
    // Column j of all four rows, the translation included, times v_j.
    void PostScale(const TVector3& v) {
        for (int r = 0; r < 4; ++r) {
            m[3 * r] *= v.x;
            m[3 * r + 1] *= v.y;
            m[3 * r + 2] *= v.z;
        }
    }
    void PostRotateX(float a) { MathsDetail::RotateColumns(m, 4, 3, 1, 2, std::cos(a), std::sin(a)); }
    void PostRotateY(float a) { MathsDetail::RotateColumns(m, 4, 3, 2, 0, std::cos(a), std::sin(a)); }
    void PostRotateZ(float a) { MathsDetail::RotateColumns(m, 4, 3, 0, 1, std::cos(a), std::sin(a)); }
    void PostTranslate(const TVector3& t) {
        m[9] += t.x;
        m[10] += t.y;
        m[11] += t.z;
    }
    void SetTranslate(const TVector3& t) {
        m[9] = t.x;
        m[10] = t.y;
        m[11] = t.z;
    }

private:
    // Linear part adj(L)*f, translation -(t*adj(L))*f.
    void SetAdjScaled(const TMatrix43& a, float f);
};

inline constexpr TMatrix4 TMatrix4::StaticI{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
inline constexpr TMatrix4 TMatrix4::StaticZero{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr TMatrix43 TMatrix43::StaticI{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
inline constexpr TMatrix43 TMatrix43::StaticZero{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

inline void TMatrix4::MakeAffine(const TMatrix43& x) {
    *this = TMatrix4(x.m[0], x.m[1], x.m[2], 0, x.m[3], x.m[4], x.m[5], 0, x.m[6], x.m[7], x.m[8], 0, x.m[9], x.m[10],
                     x.m[11], 1);
}

static_assert(sizeof(TMatrix4) == 64 && std::is_trivially_copyable_v<TMatrix4>);
static_assert(sizeof(TMatrix43) == 48 && std::is_trivially_copyable_v<TMatrix43>);

inline void TVector3::SetMulRot(const TVector3& v, const TMatrix43& m) {
    float vx = v.x, vy = v.y, vz = v.z;
    x = vx * m.m[0] + vy * m.m[3] + vz * m.m[6];
    y = vx * m.m[1] + vy * m.m[4] + vz * m.m[7];
    z = vx * m.m[2] + vy * m.m[5] + vz * m.m[8];
}
inline void TVector3::MulRot(const TMatrix43& m) { SetMulRot(*this, m); }
inline void TVector3::SetMul(const TVector3& v, const TMatrix43& m) {
    SetMulRot(v, m);
    x += m.m[9];
    y += m.m[10];
    z += m.m[11];
}
inline void TVector3::Mul(const TMatrix43& m) { SetMul(*this, m); }
inline void TVector3::SetMulRot(const TVector3& v, const TMatrix4& m) {
    float vx = v.x, vy = v.y, vz = v.z;
    x = vx * m.m[0] + vy * m.m[4] + vz * m.m[8];
    y = vx * m.m[1] + vy * m.m[5] + vz * m.m[9];
    z = vx * m.m[2] + vy * m.m[6] + vz * m.m[10];
}
inline void TVector3::MulRot(const TMatrix4& m) { SetMulRot(*this, m); }
inline void TVector3::SetMul(const TVector3& v, const TMatrix4& m) {
    float vx = v.x, vy = v.y, vz = v.z;
    float X = vx * m.m[0] + vy * m.m[4] + vz * m.m[8] + m.m[12];
    float Y = vx * m.m[1] + vy * m.m[5] + vz * m.m[9] + m.m[13];
    float Z = vx * m.m[2] + vy * m.m[6] + vz * m.m[10] + m.m[14];
    float W = vx * m.m[3] + vy * m.m[7] + vz * m.m[11] + m.m[15];
    if (std::fabs(W) > kMathsTiny) {
        x = X / W;
        y = Y / W;
        z = Z / W;
    } else {
        x = y = z = 0.0f;
    }
}
inline void TVector3::Mul(const TMatrix4& m) { SetMul(*this, m); }

inline void TVector4::SetMul(const TVector4& v, const TMatrix4& m) {
    float vx = v.x, vy = v.y, vz = v.z, vw = v.w;
    x = vx * m.m[0] + vy * m.m[4] + vz * m.m[8] + vw * m.m[12];
    y = vx * m.m[1] + vy * m.m[5] + vz * m.m[9] + vw * m.m[13];
    z = vx * m.m[2] + vy * m.m[6] + vz * m.m[10] + vw * m.m[14];
    w = vx * m.m[3] + vy * m.m[7] + vz * m.m[11] + vw * m.m[15];
}
inline void TVector4::Mul(const TMatrix4& m) { SetMul(*this, m); }
inline void TVector4::SetMul(const TVector3& v, const TMatrix4& m) { SetMul(TVector4(v.x, v.y, v.z, 1.0f), m); }
