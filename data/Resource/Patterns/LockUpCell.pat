// The lock-up cell: laid over one tile, whose occupant it is (the guard who
// executes its prisoner finds it there). It is placed, not grown by the
// retiling, so it lives outside the layout's tile sets.
IsTileSetIndifferent
IsOutdoorTileSet
IsIndoorTileSet
Name=LockUpCell

OverlayPattern=1,1 for 13090
*
