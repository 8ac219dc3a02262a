// The island's grass. Sea, beach and rock are tile sets of their own
// (IslandSea.pat, IslandBeach.pat, IslandRock.pat): a one-tile pattern fits
// every tile of its set, so each kind is its own set and every tile is
// rebuilt from itself when the island is retiled.
Name=Island
IsOutdoorTileSet

#define GRASS 21500

FullRotationSymmetry
TilePattern=1,1 for GRASS
*
