#pragma once
// Dummy queries beyond the element clump's own: a dummy's place and normal
// in the world, and the extended data a model file gives it
// ("DummyData=<name>,<data>" after its "Dummy=" line).
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TElementClump;

// The dummy's place and unit normal in the world, as the clump's own
// GetDummyPos and GetDummyNormal answer them; out is left alone for a dummy
// the clump does not have.
void GetDummyWorldPos(const TElementClump& clump, int32_t index, TVector3& out);
void GetDummyWorldNormal(const TElementClump& clump, int32_t index, TVector3& out);
// The same in the model's own space, for what keeps a dummy relative to the
// model and places it itself.
void GetDummyModelPos(const TElementClump& clump, int32_t index, TVector3& out);
void GetDummyModelNormal(const TElementClump& clump, int32_t index, TVector3& out);
// The dummy's extended data; null when it has none.
const char* GetDummyData(const TElementClump& clump, int32_t index);
