#pragma once
// The least of the island's crawl-space networks until they are built: the
// groups of path areas that crawl spaces join, each area a node. No level
// lays crawl spaces yet, so no area belongs to a network unless a test adds
// one.
#include <vector>

class TGridArea;

struct TCrawlSpaceNetworkPending {
    std::vector<TGridArea*> mNodes;
};

// The network the area belongs to, or null.
const TCrawlSpaceNetworkPending* FindCrawlSpaceNetwork(const TGridArea* area);

// Test seams: a network of the areas, and back to none.
void AddCrawlSpaceNetworkPending(const std::vector<TGridArea*>& nodes);
void ResetCrawlSpacesPending();
