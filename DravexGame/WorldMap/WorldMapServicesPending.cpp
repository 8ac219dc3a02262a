#include "DravexGame/WorldMap/WorldMapServicesPending.h"

namespace {

TWorldMapServicesCalls& Calls() {
    static TWorldMapServicesCalls calls;
    return calls;
}

} // namespace

void AbortActOfInfamy(TEntity* act) { Calls().mAbortedActs.push_back(act); }

void ShowRegionActivityIndicator(TEntWorldRegion* region) { Calls().mIndicatorRegions.push_back(region); }

void RemovePlayerObjective(TPlayer*, uint32_t objectiveID, int32_t, bool) {
    Calls().mRemovedObjectives.push_back(objectiveID);
}

const TWorldMapServicesCalls& GetWorldMapServicesCalls() { return Calls(); }

void ResetWorldMapServicesPending() { Calls() = TWorldMapServicesCalls(); }
