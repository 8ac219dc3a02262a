/*
 * Holds the one shared list, which callers change directly.
 */
#include "DravexGame/World/DepotPoints.h"

std::vector<TDepotPoint>& GetDepotPoints() {
    static std::vector<TDepotPoint> depots;
    return depots;
}
