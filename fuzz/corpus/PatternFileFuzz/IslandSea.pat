// The island's sea: a tile set of its own, so that retiling rebuilds
// sea tiles from themselves (see Island.pat).
Name=IslandSea
IsOutdoorTileSet

FullRotationSymmetry
TilePattern=1,1 for 21503
*
