/*
 * Keeps one list of networks for the whole program and searches it in the order they were added.
 */
#include "DravexGame/World/CrawlSpacesPending.h"

#include <algorithm>

namespace {

std::vector<TCrawlSpaceNetworkPending>& Networks() {
    static std::vector<TCrawlSpaceNetworkPending> networks;
    return networks;
}

} // namespace

// The pointer leads into the list's own storage, so it holds only until the next add or reset.
const TCrawlSpaceNetworkPending* FindCrawlSpaceNetwork(const TGridArea* area) {
    for (const TCrawlSpaceNetworkPending& network : Networks())
        if (std::find(network.mNodes.begin(), network.mNodes.end(), area) != network.mNodes.end()) return &network;
    return nullptr;
}

void AddCrawlSpaceNetworkPending(const std::vector<TGridArea*>& nodes) { Networks().push_back({nodes}); }

void ResetCrawlSpacesPending() { Networks().clear(); }
