// The island's tiles: grass, the default ground cell, sea, beach, rock and a
// paved yard. Each is a one-tile pattern, so each tile is built from itself.
Name=Island
IsOutdoorTileSet

#define GRASS 21500
#define GROUND 21501
#define SEA 21503
#define BEACH 21502
#define ROCK 20000
#define YARD 20001

FullRotationSymmetry
TilePattern=1,1 for GRASS
*

FullRotationSymmetry
TilePattern=1,1 for GROUND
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

FullRotationSymmetry
TilePattern=1,1 for YARD
*
