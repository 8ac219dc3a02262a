#pragma once
// Small tests the building and object orders share: who may do the work,
// where a minion stands, and distances in the ground plane.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <initializer_list>

class TEntMinion;
class TGridTile;

// The tile a minion stands on: the one under it, or the nearest free tile
// within 2 when that one is solid; null for none.
TGridTile* FindStandingTile(const TEntMinion* minion);
// Henchmen never do this work, and of the minions only the listed types.
bool IsMinionOfType(const TEntMinion* minion, std::initializer_list<int32_t> typeIndexes);

inline float GroundDistanceSquared(const TVector3& a, const TVector3& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}
// A walk has ended at a point when the minion is within 0.01 of it.
inline bool IsWithinArrivalRadius(const TVector3& position, const TVector3& point) {
    return GroundDistanceSquared(position, point) <= 0.01f * 0.01f;
}
