#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/DisplayRandom.h"

TMTRand& GetGameRandom() {
    // The default construction seeds with 5489.
    static TMTRand generator;
    return generator;
}

int PickGameRandomIndex(int n) {
    uint32_t low = GetGameRandom().iRand32() & 0xFFFFu;
    return static_cast<int>((static_cast<int64_t>(n) * low) >> 16);
}

float GameRandomFraction() { return float(double(GetGameRandom().iRand32()) * (1.0 / 4294967296.0)); }

int PickDisplayRandomIndex(int n) {
    static TMTRand generator;
    const uint32_t low = generator.iRand32() & 0xFFFFu;
    return static_cast<int>((static_cast<int64_t>(n) * low) >> 16);
}
