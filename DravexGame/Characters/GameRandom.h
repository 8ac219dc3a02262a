#pragma once
// The game's one Mersenne-twister generator, seeded with 5489 on first use.
// Random picks of one of n things take (n * (iRand32() & 0xFFFF)) >> 16.
#include "TarnBase/Maths/RandomMersenne.h"

TMTRand& GetGameRandom();

// (n * low 16 bits of the next output) >> 16: an index below n (0 for n 0).
int PickGameRandomIndex(int n);
// next output x 2^-32: a uniform value in [0, 1).
float GameRandomFraction();
