#pragma once
// Crawl-space networks: the path areas that crawl spaces join, each area a
// node. A crawl space opens through a hatch (description 2100 outdoors, 2101
// elsewhere) standing in the game and not destroyed; the areas that hold a
// hatch together form the island's one network, so a level lays a crawl
// space by placing a hatch at each of its ends.
#include <vector>

class TGridArea;

struct TCrawlSpaceNetwork {
    // Each area once, in the entity table's order of the hatches.
    std::vector<TGridArea*> mNodes;
};

// The network the area belongs to: no nodes when no hatch stands in it.
TCrawlSpaceNetwork FindCrawlSpaceNetwork(const TGridArea* area);
