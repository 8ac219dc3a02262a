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
