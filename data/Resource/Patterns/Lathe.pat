// The lathe: laid over one tile. It is placed, not grown by the retiling,
// so it lives outside the layout's tile sets; it stands outdoors and in the
// rooms of the dug-out floor alike.
IsTileSetIndifferent
IsOutdoorTileSet
IsIndoorTileSet
Name=Lathe

OverlayPattern=1,1 for 14000
*
