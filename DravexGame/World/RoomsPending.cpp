/*
 * Gives the tile-set ID of a room; null, other entities and rooms without a set give 0.
 */
#include "DravexGame/World/RoomsPending.h"

#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"

uint32_t GetRoomTileSetID(const TEntity* roomOrSite) {
    const TEntRoom* room = dynamic_cast<const TEntRoom*>(roomOrSite);
    return room && room->GetTileSet() ? room->GetTileSet()->GetOwnID() : 0;
}
