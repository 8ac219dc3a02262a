#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

TEntity* TWorldLayout::GetDepotAt(const TEntity* entity) {
    TGridTile* tile = entity ? WorldToTile(entity->GetPosition()) : nullptr;
    return tile ? tile->GetOccupantOfType(ET_Depot) : nullptr;
}
