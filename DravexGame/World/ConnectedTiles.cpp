/*
 * Appends the tile lists of a whole access set to the caller's vector, which is not cleared first,
 * so results of several calls add up.
 */
#include "DravexGame/World/ConnectedTiles.h"

#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"

void CollectConnectedTiles(const TGridTile* tile, int level, std::vector<TGridTile*>& out) {
    if (!tile || !tile->mArea || level < 0) return;
    const TAccessSet* set = tile->mArea->mAccessSets[level < 2 ? level : 2];
    if (!set) return;
    for (const TGridArea* area : set->mAreas) out.insert(out.end(), area->mTiles.begin(), area->mTiles.end());
}
