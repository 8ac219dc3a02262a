/*
 * Gives the purchase order a fixed large scenery piece count.
 */
#include "DravexGame/Characters/MinionServicesPending.h"

int32_t GetLargeSceneryPieceCount(const TEntity*) { return 1; }
