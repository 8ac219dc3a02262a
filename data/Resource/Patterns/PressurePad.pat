// The pressure pad: laid over one tile. It is placed, not grown by the retiling,
// so it lives outside the layout's tile sets.
IsTileSetIndifferent
IsOutdoorTileSet
Name=PressurePad

OverlayPattern=1,1 for 17100
*
