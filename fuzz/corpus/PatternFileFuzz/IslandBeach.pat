// The island's beach: a tile set of its own, so that retiling rebuilds
// beach tiles from themselves (see Island.pat).
Name=IslandBeach
IsOutdoorTileSet

FullRotationSymmetry
TilePattern=1,1 for 21502
*
