// The security door: laid over two tiles side by side. It is placed, not
// grown by the retiling, so it lives outside the layout's tile sets.
// IsTileSetIndifferent means this object can be placed on any tileset
IsTileSetIndifferent
IsOutdoorTileSet
Name=SecurityDoor

OverlayPattern=2,1 for 13021
*,*
