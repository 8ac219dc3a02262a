// The rocket cave's mouth: laid over two tiles. It is placed, not grown by
// the retiling, so it lives outside the layout's tile sets.
IsTileSetIndifferent
IsOutdoorTileSet
Name=IslandRocketCave

OverlayPattern=2,1 for 14635
*,*
