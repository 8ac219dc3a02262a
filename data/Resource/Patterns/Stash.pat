// The stash disloyal minions hide stolen gold bars in: laid over one tile,
// whose occupant it is, so that a thief beside it finds it. It is placed, not
// grown by the retiling, so it lives outside the layout's tile sets.
IsTileSetIndifferent
IsOutdoorTileSet
IsIndoorTileSet
Name=Stash

OverlayPattern=1,1 for 13002
*
