#pragma once
// The drop-off points of the island's depots: each depot registers its
// approach while it is in the game; move routes and idle minions look for
// the nearest reachable one.
#include "TarnBase/Maths/Vector.h"

#include <vector>

class TEntity;

struct TDepotPoint {
    TEntity* mDepot;
    TVector3 mApproach;
    bool mActive;
};

std::vector<TDepotPoint>& GetDepotPoints();
