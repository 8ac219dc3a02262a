#pragma once
// The tiles a character standing on one tile can reach at an access level:
// every tile of every area in the access set that holds the tile's area.
#include <vector>

class TGridTile;

// Appends those tiles to out; nothing for a tile outside every area (solid
// rock, a wall) or whose area has no set at that level. Levels above 2 read
// level 2, as reachability does.
void CollectConnectedTiles(const TGridTile* tile, int level, std::vector<TGridTile*>& out);
