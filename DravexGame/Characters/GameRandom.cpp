#include "DravexGame/Characters/GameRandom.h"

// GetGameRandom itself is defined once, with the characters' stand-in
// (Entities/CharactersPending.cpp).

int PickGameRandomIndex(int n) {
    uint32_t low = GetGameRandom().iRand32() & 0xFFFFu;
    return static_cast<int>((static_cast<int64_t>(n) * low) >> 16);
}
