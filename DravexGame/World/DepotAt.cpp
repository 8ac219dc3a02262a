#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

TEntity* TWorldLayout::GetDepotAt(const TEntity* entity) {
    return entity ? GetDepotAtPosition(entity->GetPosition()) : nullptr;
}

TEntity* GetDepotAtPosition(const TVector3& position) {
    // Characters and items lie on a depot's tiles, which are walkable: the
    // tile's occupant decides, whether the tile is solid or not.
    TGridTile* tile = WorldToTile(position);
    return tile ? tile->GetOccupantOfType(ET_Depot) : nullptr;
}
