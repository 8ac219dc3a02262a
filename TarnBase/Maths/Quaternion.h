#pragma once
// TQuaternion: rotation as four floats stored w, x, y, z (w the scalar part).
// R(q) is the rotation matrix that ToRotationMatrix writes; R(q) times a
// column vector rotates it by q, a row vector times R(q) applies the inverse.
#include "TarnBase/Maths/Vector.h"

#include <type_traits>

class TQuaternion {
public:
    float w, x, y, z;

    static const TQuaternion ZERO;
    static const TQuaternion IDENTITY;

    TQuaternion() = default;
    constexpr TQuaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}
    // Rotation by angle about axis (the axis is not normalised).
    TQuaternion(const TVector3& axis, float angle) { FromAngleAxis(angle, axis); }

    void FromAngleAxis(float angle, const TVector3& axis);
    void ToAngleAxis(float& angle, TVector3& axis) const;
    void FromRotationMatrix(const TMatrix3& m);
    void FromRotationMatrix(const TMatrix4& m);
    void ToRotationMatrix(TMatrix3* m) const;
    // R(q) in the 3x3 block, no translation, element 15 = 1.
    void ToRotationMatrix(TMatrix4* m) const;

    // Column 0 of R(q).
    void GetUnitXRotVector(TVector3& out) const {
        out.Set(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y));
    }
    // Row 1 of R(q): the inverse rotation applied to the Y axis.
    void GetUnitYRotVector(TVector3& out) const {
        out.Set(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x));
    }
    // Column 2 of R(q).
    void GetUnitZRotVector(TVector3& out) const {
        out.Set(2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y));
    }
    // About Y towards the direction's x and z.
    void MakeUnitXRotation(const TVector3& d);
    // About Z; GetUnitYRotVector then points along (d.x, d.y).
    void MakeUnitYRotation(const TVector3& d);
    // About X towards the direction's y and z.
    void MakeUnitZRotation(const TVector3& d);
    void MakeRotationBetweenUnitVectors(const TVector3& a, const TVector3& b);

    TQuaternion operator+(const TQuaternion& q) const { return TQuaternion(w + q.w, x + q.x, y + q.y, z + q.z); }
    TQuaternion operator-(const TQuaternion& q) const { return TQuaternion(w - q.w, x - q.x, y - q.y, z - q.z); }
    // Hamilton product this*q.
    TQuaternion operator*(const TQuaternion& q) const {
        return TQuaternion(w * q.w - x * q.x - y * q.y - z * q.z, w * q.x + x * q.w + y * q.z - z * q.y,
                           w * q.y + y * q.w + z * q.x - x * q.z, w * q.z + z * q.w + x * q.y - y * q.x);
    }
    TQuaternion operator*(float s) const { return TQuaternion(w * s, x * s, y * s, z * s); }
    TQuaternion operator-() const { return TQuaternion(-w, -x, -y, -z); }
    bool operator==(const TQuaternion& q) const { return w == q.w && x == q.x && y == q.y && z == q.z; }
    bool operator!=(const TQuaternion& q) const { return !(*this == q); }
    // The rotation of v by this quaternion: R(q) times v as a column vector.
    TVector3 operator*(const TVector3& v) const;

    float Dot(const TQuaternion& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
    // The squared magnitude.
    float Norm() const { return w * w + x * x + y * y + z * z; }
    // ZERO for the zero quaternion.
    TQuaternion Inverse() const;
    TQuaternion UnitInverse() const { return TQuaternion(w, -x, -y, -z); }
    TQuaternion Exp() const;
    TQuaternion Log() const;

    // Follows the arc between p and q as given (no flip to the shorter one);
    // t is not clamped.
    static TQuaternion Slerp(float t, const TQuaternion& p, const TQuaternion& q);
    static void Intermediate(const TQuaternion& q0, const TQuaternion& q1, const TQuaternion& q2, TQuaternion& a,
                             TQuaternion& b);
    static TQuaternion Squad(float t, const TQuaternion& p, const TQuaternion& a, const TQuaternion& b,
                             const TQuaternion& q);

    // (heading, pitch, roll) in radians from x, y, z.
    void SetHeadingPitchRoll(const TVector3& angles);
    TVector3 GetHeadingPitchRoll() const;

private:
    // The rotation from a row-major 3x3 given by element (r, c).
    template <class Element>
    void FromElements(Element e);
};

inline TQuaternion operator*(float s, const TQuaternion& q) { return q * s; }

inline constexpr TQuaternion TQuaternion::ZERO{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr TQuaternion TQuaternion::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};

static_assert(sizeof(TQuaternion) == 16 && std::is_trivially_copyable_v<TQuaternion>);
