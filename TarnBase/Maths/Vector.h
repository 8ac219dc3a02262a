#pragma once
// TVector2, TVector3, TVector4: plain float vectors (row vectors, p' = p*M),
// and TPolar2, a 2D vector held as length and angle. Value types without
// constructor work; the operations shared by the three vector classes live
// in TVectorBase. Products with the matrix types are defined inline in the
// matrix headers, which this header pulls in at its end.
#include "TarnBase/Maths/MathsConstants.h"

#include <cmath>
#include <type_traits>

class TMatrix2;
class TMatrix3;
class TMatrix4;
class TMatrix43;
class TIOAdapter;

// Operations common to the vector classes. D is the vector class, N its
// number of components; LaterWinsTies picks which index the extremum queries
// report when two components are equal.
template <class D, int N, bool LaterWinsTies>
class TVectorBase {
public:
    static constexpr int GetCardinality() { return N; }

    float& operator[](int i) { return Comp()[i]; }
    const float& operator[](int i) const { return Comp()[i]; }

    float GetDot(const D& v) const {
        float s = 0.0f;
        for (int i = 0; i < N; ++i) s += Comp()[i] * v[i];
        return s;
    }
    float GetLenSq() const { return GetDot(Self()); }
    float GetLen() const { return std::sqrt(GetLenSq()); }
    static float GetDistSq(const D& a, const D& b) {
        D d;
        d.SetSub(b, a);
        return d.GetLenSq();
    }
    static float GetDist(const D& a, const D& b) { return std::sqrt(GetDistSq(a, b)); }

    int GetSigns() const {
        int s = 0;
        for (int i = 0; i < N; ++i)
            if (Comp()[i] < 0.0f) s |= 1 << i;
        return s;
    }

    int GetMaxIdx() const {
        return Pick([](float c, float best) { return c > best; }, false);
    }
    int GetMinIdx() const {
        return Pick([](float c, float best) { return c < best; }, false);
    }
    int GetAbsMaxIdx() const {
        return Pick([](float c, float best) { return c > best; }, true);
    }
    int GetAbsMinIdx() const {
        return Pick([](float c, float best) { return c < best; }, true);
    }
    float GetMax() const { return Comp()[GetMaxIdx()]; }
    float GetMin() const { return Comp()[GetMinIdx()]; }
    float GetAbsMax() const { return std::fabs(Comp()[GetAbsMaxIdx()]); }
    float GetAbsMin() const { return std::fabs(Comp()[GetAbsMinIdx()]); }

    void SetAdd(const D& a, const D& b) {
        Each([&](int i) { return a[i] + b[i]; });
    }
    void Add(const D& v) { SetAdd(Self(), v); }
    void SetSub(const D& a, const D& b) {
        Each([&](int i) { return a[i] - b[i]; });
    }
    void Sub(const D& v) { SetSub(Self(), v); }
    void SetAddMul(const D& a, const D& b, float s) {
        Each([&](int i) { return a[i] + b[i] * s; });
    }
    void AddMul(const D& v, float s) { SetAddMul(Self(), v, s); }
    void SetNeg(const D& a) {
        Each([&](int i) { return -a[i]; });
    }
    void Neg() { SetNeg(Self()); }
    void SetMul(const D& a, float s) {
        Each([&](int i) { return a[i] * s; });
    }
    void Mul(float s) { SetMul(Self(), s); }
    void SetMul(const D& a, const D& b) {
        Each([&](int i) { return a[i] * b[i]; });
    }
    void Mul(const D& v) { SetMul(Self(), v); }
    void SetInterpolate(const D& a, const D& b, float t) {
        Each([&](int i) { return a[i] + (b[i] - a[i]) * t; });
    }
    void Interpolate(const D& v, float t) { SetInterpolate(Self(), v, t); }
    void SetAverage(const D& a, const D& b) {
        Each([&](int i) { return (a[i] + b[i]) * 0.5f; });
    }
    void Average(const D& v) { SetAverage(Self(), v); }

    // Each component takes v's where v's is strictly smaller (Min) or
    // strictly greater (Max).
    void Min(const D& v) {
        Each([&](int i) { return v[i] < Comp()[i] ? v[i] : Comp()[i]; });
    }
    void NudgeLower(const D& v) { Min(v); }
    void Max(const D& v) {
        Each([&](int i) { return v[i] > Comp()[i] ? v[i] : Comp()[i]; });
    }
    void NudgeHigher(const D& v) { Max(v); }

    // The lower bound is tested first, so lo > hi sends everything above lo
    // to hi.
    void Clip(float lo, float hi) {
        Each([&](int i) { return ClipOne(Comp()[i], lo, hi); });
    }
    void Clip(const D& lo, const D& hi) {
        Each([&](int i) { return ClipOne(Comp()[i], lo[i], hi[i]); });
    }

    // Snaps each component to the nearest multiple of step, halves going up.
    // A zero step has no multiples to snap to and leaves the vector alone.
    void RoundOff(float step) {
        if (step == 0.0f) return;
        float r = 1.0f / step;
        Each([&](int i) { return step * std::floor(Comp()[i] * r + 0.5f); });
    }

    // Unit vector of v; returns the former length, or for a vector whose
    // squared length is at most 1e-30, the zero vector and that squared length.
    float SetNorm(const D& v) {
        float s = v.GetLenSq();
        if (s > kMathsTinyLenSq) {
            float len = std::sqrt(s);
            SetMul(v, 1.0f / len);
            return len;
        }
        Each([](int) { return 0.0f; });
        return s;
    }
    float Norm() { return SetNorm(Self()); }

    bool operator==(const D& v) const {
        for (int i = 0; i < N; ++i)
            if (!(Comp()[i] == v[i])) return false;
        return true;
    }
    bool operator!=(const D& v) const { return !(*this == v); }

protected:
    TVectorBase() = default;

private:
    float* Comp() { return &static_cast<D*>(this)->x; }
    const float* Comp() const { return &static_cast<const D*>(this)->x; }
    D& Self() { return *static_cast<D*>(this); }
    const D& Self() const { return *static_cast<const D*>(this); }

    // Computes every component from its index before writing any, so that the
    // operands may alias this vector.
    template <class F>
    void Each(F f) {
        float r[N];
        for (int i = 0; i < N; ++i) r[i] = f(i);
        for (int i = 0; i < N; ++i) Comp()[i] = r[i];
    }

    static float ClipOne(float c, float lo, float hi) {
        if (c <= lo) return lo;
        if (c >= hi) return hi;
        return c;
    }

    // Scans the components keeping the best so far; a later component
    // replaces it when Better, or, for the classes whose ties go to the later
    // index, when it is merely not worse.
    template <class F>
    int Pick(F better, bool absolute) const {
        int best = 0;
        float bestValue = absolute ? std::fabs(Comp()[0]) : Comp()[0];
        for (int i = 1; i < N; ++i) {
            float c = absolute ? std::fabs(Comp()[i]) : Comp()[i];
            bool take = LaterWinsTies ? !better(bestValue, c) : better(c, bestValue);
            if (take) {
                best = i;
                bestValue = c;
            }
        }
        return best;
    }
};

class TVector2 : public TVectorBase<TVector2, 2, true> {
public:
    float x, y;

    TVector2() = default;
    constexpr TVector2(float x_, float y_) : x(x_), y(y_) {}

    float GetCross(const TVector2& v) const { return x * v.y - y * v.x; }
    void SetPerp(const TVector2& a) { Set(-a.y, a.x); }
    void Perp() { SetPerp(*this); }

    void Set(const TVector2& v) { *this = v; }
    void Set(float x_, float y_) {
        x = x_;
        y = y_;
    }
    bool GetX(float* out) const {
        *out = x;
        return true;
    }
    bool GetY(float* out) const {
        *out = y;
        return true;
    }
    bool SetX(const float* in) {
        x = *in;
        return true;
    }
    bool SetY(const float* in) {
        y = *in;
        return true;
    }

    using TVectorBase::Mul;
    using TVectorBase::SetMul;
    // Row vector times a 2x2 matrix.
    inline void SetMul(const TVector2& a, const TMatrix2& m);
    inline void Mul(const TMatrix2& m);
    // The point (x, y, 1) times a homogeneous 2D matrix; (0, 0) when the
    // resulting w is within 1e-15 of zero.
    inline void Mul(const TMatrix3& m);
};

class TVector4;

class TVector3 : public TVectorBase<TVector3, 3, true> {
public:
    float x, y, z;

    static const TVector3 Zero;

    TVector3() = default;
    constexpr TVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    bool IsUnit(float tolerance) const { return std::fabs(GetLen() - 1.0f) <= tolerance; }
    static float GetDistSq2d(const TVector3& a, const TVector3& b) {
        float dx = b.x - a.x, dy = b.y - a.y;
        return dx * dx + dy * dy;
    }
    static float GetDist2d(const TVector3& a, const TVector3& b) { return std::sqrt(GetDistSq2d(a, b)); }

    // Multiplies by 1/s; a divisor within 1e-15 of zero gives the zero vector.
    void Div(float s) {
        if (std::fabs(s) <= kMathsTiny) {
            Set(0.0f, 0.0f, 0.0f);
            return;
        }
        Mul(1.0f / s);
    }
    void Set(float x_, float y_, float z_) {
        x = x_;
        y = y_;
        z = z_;
    }
    inline void Set(const TVector4& v);
    // (x, y, z) / w when w > 1e-15, else the zero vector (a negative w too).
    inline void SetHomogeneous(const TVector4& v);

    void SetCross(const TVector3& a, const TVector3& b) {
        Set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    void Cross(const TVector3& v) { SetCross(*this, v); }

    using TVectorBase::SetAverage;
    // Mean of n vectors; a count below 1 gives the zero vector.
    void SetAverage(const TVector3* array, int n);

    const TVector3& GetVector3() const { return *this; }
    TVector3& GetVector3() { return *this; }

    // Heading as a fraction of a turn and height mapped from [-1, 1] to [0, 1];
    // returns the octant.
    int GetPolars(TVector2* out) const;
    // 0/1 for -X/+X, 2/3 for -Y/+Y, 4/5 for -Z/+Z along the dominant axis.
    int GetDir() const;
    void GetTriplet(TVector3* a, TVector3* b) const;
    void GetTripletRHS(TVector3* a, TVector3* b) const;
    // x, y and z through TIOAdapter::StreamFloat, as "Component[0]" to
    // "Component[2]", in the adapter's direction.
    void Stream(TIOAdapter& adapter);

    bool GetX(float* out) const {
        *out = x;
        return true;
    }
    bool GetY(float* out) const {
        *out = y;
        return true;
    }
    bool GetZ(float* out) const {
        *out = z;
        return true;
    }
    bool SetX(const float* in) {
        x = *in;
        return true;
    }
    bool SetY(const float* in) {
        y = *in;
        return true;
    }
    bool SetZ(const float* in) {
        z = *in;
        return true;
    }

    using TVectorBase::Mul;
    using TVectorBase::SetMul;
    // Row vector times the 3x3 matrix.
    inline void SetMul(const TVector3& v, const TMatrix3& m);
    inline void Mul(const TMatrix3& m);
    // The matrix times v as a column vector.
    inline void SetMul(const TMatrix3& m, const TVector3& v);
    // Row vector times the linear part of an affine matrix.
    inline void SetMulRot(const TVector3& v, const TMatrix43& m);
    inline void MulRot(const TMatrix43& m);
    inline void SetMul(const TVector3& v, const TMatrix43& m);
    inline void Mul(const TMatrix43& m);
    inline void SetMulRot(const TVector3& v, const TMatrix4& m);
    inline void MulRot(const TMatrix4& m);
    // The point (x, y, z, 1) through the 4x4 with the divide by w; the zero
    // vector when |w| <= 1e-15.
    inline void SetMul(const TVector3& v, const TMatrix4& m);
    inline void Mul(const TMatrix4& m);
};

class TVector4 : public TVectorBase<TVector4, 4, false> {
public:
    float x, y, z, w;

    TVector4() = default;
    constexpr TVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    using TVectorBase::Mul;
    using TVectorBase::SetMul;
    // Row vector times the 4x4, no divide.
    inline void SetMul(const TVector4& v, const TMatrix4& m);
    inline void Mul(const TMatrix4& m);
    // The point (v, 1) times the 4x4.
    inline void SetMul(const TVector3& v, const TMatrix4& m);
};

inline constexpr TVector3 TVector3::Zero{0.0f, 0.0f, 0.0f};

inline void TVector3::Set(const TVector4& v) { Set(v.x, v.y, v.z); }

inline void TVector3::SetHomogeneous(const TVector4& v) {
    if (v.w > kMathsTiny) {
        Set(v.x / v.w, v.y / v.w, v.z / v.w);
    } else {
        Set(0.0f, 0.0f, 0.0f);
    }
}

// A 2D vector as length and angle (radians, anticlockwise from +X).
class TPolar2 {
public:
    float length, angle;

    TPolar2() = default;
    constexpr TPolar2(float length_, float angle_) : length(length_), angle(angle_) {}
    explicit TPolar2(const TVector2& v) { ConstructAccurate(v); }

    void ConstructAccurate(const TVector2& v) {
        length = v.GetLen();
        angle = std::atan2(v.y, v.x);
    }
    // The angle from the arc-tangent table.
    void ConstructFast(const TVector2& v);
    TVector2 GetVector2() const { return TVector2(length * std::cos(angle), length * std::sin(angle)); }
    void ComponentAdd(const TPolar2& p) {
        length += p.length;
        angle += p.angle;
    }
    // Scales the length and the angle alike.
    void Mul(float s) {
        length *= s;
        angle *= s;
    }
    // Length difference and the shortest signed turn from p.angle to angle.
    void ComponentSubToShortestAng(const TPolar2& p);
};

static_assert(sizeof(TVector2) == 8 && std::is_trivially_copyable_v<TVector2>);
static_assert(sizeof(TVector3) == 12 && std::is_trivially_copyable_v<TVector3>);
static_assert(sizeof(TVector4) == 16 && std::is_trivially_copyable_v<TVector4>);
static_assert(sizeof(TPolar2) == 8 && std::is_trivially_copyable_v<TPolar2>);
static_assert(std::is_standard_layout_v<TVector3> && std::is_trivially_default_constructible_v<TVector3>);

// The matrix headers define the vector-matrix products declared above.
#include "TarnBase/Maths/Matrix2.h"
#include "TarnBase/Maths/Matrix3.h"
#include "TarnBase/Maths/Matrix4.h"
