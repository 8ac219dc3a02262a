// The work lamp: laid over one tile and placed, as the lathe is. It lights
// while its room is staffed and goes dark while the room is to be
// demolished.
IsTileSetIndifferent
IsOutdoorTileSet
IsIndoorTileSet
Name=WorkLamp

OverlayPattern=1,1 for 13011
*
