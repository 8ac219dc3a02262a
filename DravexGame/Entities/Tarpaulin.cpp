#include "DravexGame/Entities/Tarpaulin.h"

#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>

void TEntTarpaulin::AddToGame(TPlayer* player) {
    TEntScenery::AddToGame(player);
    TGridTile* tile = WorldToTile(GetPosition());
    if (!tile) return;
    for (TEntLargeScenery* scenery : GetLargeSceneryInstances()) {
        const std::vector<TGridTile*>& covered = scenery->GetCoveredTiles();
        if (std::find(covered.begin(), covered.end(), tile) == covered.end()) continue;
        if (TRenderState* state = scenery->GetTarpaulinRenderState()) SetRenderState(state);
        return;
    }
}
