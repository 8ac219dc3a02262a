/*
 * Answers the scripts' questions about income and regions from file-local state that the setters
 * fill. Regions live in one map keyed by ID: GetWorldDominationRegion only looks, while
 * AddWorldRegionPending creates.
 */
#include "DravexGame/Entities/WorldMapPending.h"

namespace {

int32_t gWorldDominationIncome = 0;

} // namespace

int32_t GetWorldDominationIncome() { return gWorldDominationIncome; }

void SetWorldDominationIncomePending(int32_t income) { gWorldDominationIncome = income; }

namespace {

std::map<int32_t, TWorldRegionPending>& Regions() {
    static std::map<int32_t, TWorldRegionPending> regions;
    return regions;
}

} // namespace

int32_t TWorldRegionPending::GetUnassignedMinionCount(int32_t minionType) const {
    auto found = mMinionCounts.find(minionType);
    return found == mMinionCounts.end() ? 0 : found->second.first;
}

// Indexing the map inserts an unknown type with counts 0, 0, so HasMinionType answers true
// afterwards; this is why the method is not const.
int32_t TWorldRegionPending::GetAssignedMinionCount(int32_t minionType) { return mMinionCounts[minionType].second; }

void TWorldRegionPending::SetMinionCounts(int32_t minionType, int32_t unassigned, int32_t assigned) {
    mMinionCounts[minionType] = {unassigned, assigned};
}

// The pointer survives the adding of other regions, as map nodes do not move, but
// ResetWorldRegionsPending leaves it dangling.
TWorldRegionPending* GetWorldDominationRegion(int32_t regionID) {
    auto found = Regions().find(regionID);
    return found == Regions().end() ? nullptr : &found->second;
}

TWorldRegionPending& AddWorldRegionPending(int32_t regionID) { return Regions()[regionID]; }

void ResetWorldRegionsPending() { Regions().clear(); }
