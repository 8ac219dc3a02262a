#pragma once
// The grid tile from which a character reaches an object: among the
// walkable tiles of the ring just outside the object's tiles (the tile under
// it when it occupies none), the one with the most neighbour links that is
// connected to the tile under the position for the access level. The
// position only decides which connected region counts.
class TEntity;
class TGridTile;
class TVector3;

TGridTile* GetAccessTileNear(const TEntity* object, const TVector3& position, int accessLevel);
