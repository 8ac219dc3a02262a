#pragma once
// The least of the world map that the scripts read until it is built: the
// world domination plan's total cash income and the regions of the world
// domination manager. No region pays or exists yet, so the income is 0 and
// no region is found until a test gives them.
#include <cstdint>
#include <map>
#include <utility>

// The total cash income of the regions the player holds, with the bonus.
int32_t GetWorldDominationIncome();

// Test seam: the income answered from now on (0 puts it back).
void SetWorldDominationIncomePending(int32_t income);

// A world region as the scripts read it: its current activity and, per
// minion type, its unassigned and assigned minion counts.
class TWorldRegionPending {
public:
    int32_t GetActivity() const { return mActivity; }
    void SetActivity(int32_t activity) { mActivity = activity; }
    // 0 for a type the region has never counted.
    int32_t GetUnassignedMinionCount(int32_t minionType) const;
    // Enters a type the region has never counted, with both counts 0.
    int32_t GetAssignedMinionCount(int32_t minionType);
    void SetMinionCounts(int32_t minionType, int32_t unassigned, int32_t assigned);
    bool HasMinionType(int32_t minionType) const { return mMinionCounts.count(minionType) != 0; }

private:
    int32_t mActivity = 0;
    std::map<int32_t, std::pair<int32_t, int32_t>> mMinionCounts; // unassigned, assigned
};

// The world domination manager's region of the region ID, null for none.
TWorldRegionPending* GetWorldDominationRegion(int32_t regionID);

// Test seams: a region of the ID (made when absent), and no regions again.
TWorldRegionPending& AddWorldRegionPending(int32_t regionID);
void ResetWorldRegionsPending();
