#pragma once
// A generator of its own for what is only shown (a status text picked
// among two). The game's generator belongs to the simulation, and a save
// does not hold what the screen shows: a draw made for the screen would set
// a game and its save loaded apart.

// An index below n (0 for n 0), as PickGameRandomIndex picks one.
int PickDisplayRandomIndex(int n);
