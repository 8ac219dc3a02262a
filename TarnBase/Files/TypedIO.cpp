/*
 * Lets stream code treat each maths type as a run of floats, through one overload per type that
 * passes its float count to a shared template.
 */
#include "TarnBase/Files/TypedIO.h"

#include "TarnBase/Maths/Matrix2.h"
#include "TarnBase/Maths/Matrix3.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

namespace {
// The result points into value itself, so writing through it changes the object. The size check
// stops the build if a type gains padding or another member.
template <class T, int N>
float* Floats(T& value, int& count) {
    static_assert(sizeof(T) == N * sizeof(float), "a plain block of floats");
    count = N;
    return reinterpret_cast<float*>(&value);
}
} // namespace

float* TypedIOFloats(TMatrix43& value, int& count) { return Floats<TMatrix43, 12>(value, count); }
float* TypedIOFloats(TMatrix4& value, int& count) { return Floats<TMatrix4, 16>(value, count); }
float* TypedIOFloats(TMatrix3& value, int& count) { return Floats<TMatrix3, 9>(value, count); }
float* TypedIOFloats(TMatrix2& value, int& count) { return Floats<TMatrix2, 4>(value, count); }
float* TypedIOFloats(TVector4& value, int& count) { return Floats<TVector4, 4>(value, count); }
float* TypedIOFloats(TVector3& value, int& count) { return Floats<TVector3, 3>(value, count); }
float* TypedIOFloats(TVector2& value, int& count) { return Floats<TVector2, 2>(value, count); }
float* TypedIOFloats(TQuaternion& value, int& count) { return Floats<TQuaternion, 4>(value, count); }
