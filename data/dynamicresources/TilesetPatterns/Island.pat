// The island's tiles: grass, sea, beach and rock. Each is a one-tile pattern
// of a kind of its own (walkable, not walkable, ghost-walkable, minable), so
// each tile is built from itself.
Name=Island
IsOutdoorTileSet

#define GRASS 21500
#define SEA 21503
#define BEACH 21502
#define ROCK 20000

FullRotationSymmetry
TilePattern=1,1 for GRASS
*

FullRotationSymmetry
TilePattern=1,1 for SEA
*

FullRotationSymmetry
TilePattern=1,1 for BEACH
*

FullRotationSymmetry
TilePattern=1,1 for ROCK
*
