#pragma once
// What is only shown (a status text picked among two) is picked without the
// game's generator. The game's generator belongs to the simulation and a
// save does not hold what the screen asked for: a draw made for the screen
// would set a game and its save loaded apart. The pick mixes the entity's ID
// (even odds over the entities): each entity keeps its text, the same in a
// game and in its save loaded, whose clocks need not read alike.
#include <cstdint>

// An index below n (0 for n 0 or less).
int PickShownIndex(int n, uint32_t entityID);
