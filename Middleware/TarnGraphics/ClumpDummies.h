#pragma once
// Dummy queries beyond the element clump's own: a dummy's place and normal
// in the world, and the extended data a model file gives it
// ("DummyData=<name>,<data>" after its "Dummy=" line).
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TElementClump;

// The dummy's place and unit normal under the clump's world transform;
// out is left alone for a dummy the clump does not have.
void GetDummyWorldPos(const TElementClump& clump, int32_t index, TVector3& out);
void GetDummyWorldNormal(const TElementClump& clump, int32_t index, TVector3& out);
// The dummy's extended data; null when it has none.
const char* GetDummyData(const TElementClump& clump, int32_t index);
