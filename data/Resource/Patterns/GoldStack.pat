// A strong room's gold stack: laid over one tile, whose occupant it is, as
// the room places each new stack through the placement test; a thief beside
// it finds it there. It stands in the rooms of the dug-out floor and outdoors
// alike.
IsTileSetIndifferent
IsOutdoorTileSet
IsIndoorTileSet
Name=GoldStack

OverlayPattern=1,1 for 13007
*
