/*
 * Builds the crawl-space network afresh on each call by walking the entity table for standing
 * hatches and noting the area under each one. Nothing is kept between calls, so a placed or
 * destroyed hatch counts at the next call, at the price of a full table walk.
 */
#include "DravexGame/World/CrawlSpaces.h"

#include "DravexGame/Characters/CrawlActions.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>

namespace {

bool IsHatch(const TEntity* entity) {
    const TEntityDescription* description = entity->GetDescription();
    if (!description || !entity->IsInGame() || entity->IsDestroyed()) return false;
    uint32_t id = description->GetDescriptionID();
    return id == kCrawlHatchOutdoor || id == kCrawlHatch;
}

} // namespace

TCrawlSpaceNetwork FindCrawlSpaceNetwork(const TGridArea* area) {
    TCrawlSpaceNetwork network;
    if (!area) return network;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (!IsHatch(entity)) return;
        TGridTile* tile = WorldToTile(entity->GetPosition());
        TGridArea* node = tile ? tile->mArea : nullptr;
        if (node && std::find(network.mNodes.begin(), network.mNodes.end(), node) == network.mNodes.end())
            network.mNodes.push_back(node);
    });
    // An area without a hatch is no node, so the nodes found are dropped rather than returned as a
    // network it could enter.
    if (std::find(network.mNodes.begin(), network.mNodes.end(), area) == network.mNodes.end()) network.mNodes.clear();
    return network;
}
