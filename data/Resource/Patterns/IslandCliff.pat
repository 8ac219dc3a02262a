// A sand cliff on the beach: one tile's ground block, so the tile counts
// as beach (the coast's ambience places its surf and gulls on such tiles).
// It is placed, not grown by the retiling, so it lives outside the layout's
// tile sets.
IsTileSetIndifferent
IsOutdoorTileSet
Name=IslandCliff

TilePattern=1,1 for 14633
*
