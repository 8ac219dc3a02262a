#pragma once
// The least of the world map's later parts that regions call until those
// parts are built: aborting an act of infamy, the region activity indicator
// on the table, and taking an objective off the player's list. Each call is
// counted so tests can see it.
#include <cstdint>
#include <vector>

class TEntity;
class TEntWorldRegion;
class TPlayer;

struct TWorldMapServicesCalls {
    std::vector<TEntity*> mAbortedActs;
    std::vector<TEntWorldRegion*> mIndicatorRegions;
    std::vector<uint32_t> mRemovedObjectives;
};

// Aborts the act (the act posts its own "mission aborted" event).
void AbortActOfInfamy(TEntity* act);
// Shows the region's plotting or stealing indicator.
void ShowRegionActivityIndicator(TEntWorldRegion* region);
// Takes the objective off the player's objectives.
void RemovePlayerObjective(TPlayer* player, uint32_t objectiveID, int32_t mode, bool flag);

// Test seams: the calls made so far, and forgetting them.
const TWorldMapServicesCalls& GetWorldMapServicesCalls();
void ResetWorldMapServicesPending();
