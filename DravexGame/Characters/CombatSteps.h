#pragma once
// Small helpers that the combat, chase and cover steps of a character share.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/World/GridGeometry.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

namespace combat {

// A direct move that is not a turn.
inline bool IsMoving(const TEntCharacter* character) {
    return character->IsMovingDirectly() && !character->IsTurningOnly();
}

// The tile one step in a direction, by column and row so that the grid's
// edges end the walk; null off the grid.
inline TGridTile* TileInDirection(TGridTile* tile, int direction) {
    if (!tile) return nullptr;
    int column, row;
    tile->GetCoords(column, row);
    return GetWorldGrid().GetTile(column + kDirectionDX[direction & 7], row + kDirectionDY[direction & 7]);
}

// One tile's step along a direction in world units.
inline TVector3 DirectionStep(int direction) {
    return TVector3(kTileSize * float(kDirectionDX[direction & 7]), kTileSize * float(kDirectionDY[direction & 7]),
                    0.0f);
}

// Cover walls stand on a tile with either wall bit.
inline bool HasCoverWalls(const TGridTile* tile) { return tile && (tile->mFlags & kTileWallBits) != 0; }

} // namespace combat
