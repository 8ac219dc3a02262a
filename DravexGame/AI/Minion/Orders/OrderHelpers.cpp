#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"

#include "DravexGame/Characters/Minion.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>

TGridTile* FindStandingTile(const TEntMinion* minion) {
    const TVector3& position = minion->GetPosition();
    TGridTile* tile = WorldToTile(position);
    if (tile && tile->IsSolid()) tile = GetWorldGrid().FindNearestFreeTile(position, position, 2);
    return tile;
}

bool IsMinionOfType(const TEntMinion* minion, std::initializer_list<int32_t> typeIndexes) {
    if (minion->IsKindOf(ET_Henchman)) return false;
    const TEntMinionDescription* description = minion->GetMinionDescription();
    int32_t index = description ? description->GetMinionTypeIndex() : -1;
    return std::find(typeIndexes.begin(), typeIndexes.end(), index) != typeIndexes.end();
}
