// The workbench: laid over one tile and placed, as the lathe is; it stands
// outdoors and in the rooms of the dug-out floor alike.
IsTileSetIndifferent
IsOutdoorTileSet
IsIndoorTileSet
Name=Workbench

OverlayPattern=1,1 for 13000
*
