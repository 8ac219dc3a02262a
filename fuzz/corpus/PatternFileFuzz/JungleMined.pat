// The JungleMined ground: a tile set of its own. Large scenery counts tiles
// of it as ground outside its footprint.
Name=JungleMined
IsOutdoorTileSet
