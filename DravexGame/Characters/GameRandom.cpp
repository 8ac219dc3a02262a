/*
 * Random draws from the shared generator, where each call advances the sequence for later callers,
 * and a pick computed from an entity ID alone, which repeats for the same ID and draws nothing.
 */
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/DisplayRandom.h"

TMTRand& GetGameRandom() {
    // The default construction seeds with 5489.
    static TMTRand generator;
    return generator;
}

int PickGameRandomIndex(int n) {
    uint32_t low = GetGameRandom().iRand32() & 0xFFFFu;
    // For n = 5 and low = 0x8000 this gives 163840 >> 16 = 2. The 64-bit product cannot overflow.
    return static_cast<int>((static_cast<int64_t>(n) * low) >> 16);
}

float GameRandomFraction() { return float(double(GetGameRandom().iRand32()) * (1.0 / 4294967296.0)); }

int PickShownIndex(int n, uint32_t entityID) {
    if (n <= 0) return 0;
    // A 64-bit mix (splitmix64's finaliser): neighbouring IDs give unrelated
    // picks.
    uint64_t x = uint64_t(entityID) + 0x9E3779B97F4A7C15ull;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<int>((x >> 32) % uint64_t(n));
}
