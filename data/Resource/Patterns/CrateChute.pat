// The crate chute: laid over one tile, whose occupant it is. It is placed, not
// grown by the retiling, so it lives outside the layout's tile sets.
IsTileSetIndifferent
IsOutdoorTileSet
IsIndoorTileSet
Name=CrateChute

OverlayPattern=1,1 for 13140
*
