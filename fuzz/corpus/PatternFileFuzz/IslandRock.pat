// The island's rock: a tile set of its own, so that retiling rebuilds
// rock tiles from themselves (see Island.pat).
Name=IslandRock
IsOutdoorTileSet

FullRotationSymmetry
TilePattern=1,1 for 20000
*
