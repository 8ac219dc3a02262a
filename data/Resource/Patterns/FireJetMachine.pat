// The fire jet machine: laid over one tile, whose occupant it is. It is placed, not
// grown by the retiling, so it lives outside the layout's tile sets.
IsTileSetIndifferent
IsOutdoorTileSet
IsIndoorTileSet
Name=FireJetMachine

OverlayPattern=1,1 for 17118
*
