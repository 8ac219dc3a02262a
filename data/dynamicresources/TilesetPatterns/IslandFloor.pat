// The island's dug-out floor: the one indoor tile set of the sample, so
// that rooms can be painted on it (a room goes on indoor ground only when
// its own tile set is indoor). The rock lists it as a friend's ground: a
// right click on the rock offers the rooms of this set.
Name=IslandFloor
IsIndoorTileSet
FriendTileSet=IslandRock

#define FLOOR 21510

FullRotationSymmetry
TilePattern=1,1 for FLOOR
*

// A room site's planned floor is taped off and chalked out until the room
// is built. The chalk is drawn on the floor: wiping it off lays the floor
// again (the tile is retiled), and the tape goes with it.
FullRotationSymmetry
OverlayPattern=1,1 for 21512
~B/*

ConstructedFrom=FLOOR
FullRotationSymmetry
OverlayPattern=1,1 for 21511
~B/*

// A line is painted along a room's edge where other floor begins: floor of
// another room, a site, or floor no room holds yet. It too is drawn on the
// floor, and goes once the floor beyond is the room's own.
ConstructedFrom=FLOOR
OverlayPattern=2,1 for 21513
RA/*/B,~RA/#2
