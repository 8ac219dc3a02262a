#pragma once
// TAffineParts: an affine TMatrix4 split into translation, rotation, stretch
// and scale by polar decomposition (after Shoemake and Duff), and composed
// again. Points are row vectors: MakeMatrix gives M = U * K * U^-1 * Q * T,
// stretching along u's axes, scaling by f*k, rotating by q, translating by t.
#include "TarnBase/Maths/Quaternion.h"

#include <type_traits>

class TAffineParts {
public:
    TQuaternion t; // translation: w = 0, (x, y, z) = m12, m13, m14
    TQuaternion q; // essential rotation
    TQuaternion u; // stretch rotation
    TQuaternion k; // stretch factors in x, y, z; w = 1
    float f;       // -1 for a reflection (negative determinant), else +1

    TAffineParts() = default;

    // Fills this from M; only the 3x3 block and the translation are read.
    void DecompAffine(const TMatrix4& m);
    // The parts of the inverse transform; zero scale factors invert to 0.
    void InvertAffine(TAffineParts* inverse) const;
    void MakeMatrix(TMatrix4* m) const;
};

static_assert(sizeof(TAffineParts) == 68 && std::is_trivially_copyable_v<TAffineParts>);
