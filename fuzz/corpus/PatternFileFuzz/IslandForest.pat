// The island's small forest: laid over three tiles of grass. It is placed,
// not grown by the retiling, so it lives outside the layout's tile sets.
IsTileSetIndifferent
IsOutdoorTileSet
Name=IslandForest

OverlayPattern=3,1 for 14620
*,*,*
