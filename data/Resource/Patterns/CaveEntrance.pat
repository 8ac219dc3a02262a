// The rocket cave's entrance: laid over one tile, whose occupant it is
// (crates are carried to its delivery place, slaves go down through it). It
// is placed, not grown by the retiling, so it lives outside the layout's
// tile sets.
IsTileSetIndifferent
IsOutdoorTileSet
IsIndoorTileSet
Name=CaveEntrance

OverlayPattern=1,1 for 13132
*
