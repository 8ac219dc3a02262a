#pragma once
#include <cstdint>

// The least of the large scenery's piece count that the purchase order reads
// until the sample's crate purchase and its story are tuned to the real
// count: every large scenery object is bought in one piece.
class TEntity;
// The pieces of a large scenery object (1 here).
int32_t GetLargeSceneryPieceCount(const TEntity* object);
