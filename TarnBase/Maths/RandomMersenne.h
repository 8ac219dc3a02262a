#pragma once
// TMTRand: the Mersenne Twister MT19937 (624-word state, middle word 397).
// The everyday generator: iRand32 is inline, the block regeneration is an
// out-of-line call made once per 624 words.
#include "TarnBase/Maths/RandomGenerator.h"

class TMTRand : public TRandomGenerator {
public:
    static constexpr int N = 624;
    static constexpr int M = 397;
    static constexpr uint32_t SeedSize = N * 4;        // 2496
    static constexpr uint32_t StateSize = (N + 3) * 4; // 2508
    static constexpr uint32_t StateMarker = 0x4d655477;

    // Seeded with 5489 and regenerated once more: the first word drawn is the
    // 625th of the published sequence for that seed.
    TMTRand();
    TMTRand(const TMTRand&) = default;
    TMTRand& operator=(const TMTRand&) = default;

    void SetSeed(uint32_t seed);
    void SetSeed(const uint32_t* key, uint32_t length);
    void SetRandomSeed();

    uint32_t iRand32() {
        if (mNext >= N) RecalcSeed();
        uint32_t y = mState[mNext++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        return y ^ (y >> 18);
    }

    // Regenerates all 624 words and restarts at word 0.
    void RecalcSeed();
    const uint32_t* GetSeed() const { return mState; }
    uint32_t* GetSeed() { return mState; }

    void SaveState(uint32_t* out) const override;
    TError LoadState(const uint32_t* in, uint32_t size) override;

private:
    static uint32_t hiBit(uint32_t u) { return u & 0x80000000u; }
    static uint32_t loBit(uint32_t u) { return u & 1u; }
    static uint32_t loBits(uint32_t u) { return u & 0x7FFFFFFFu; }
    static uint32_t mixBits(uint32_t u, uint32_t v) { return hiBit(u) | loBits(v); }
    static uint32_t twist(uint32_t m, uint32_t s0, uint32_t s1) {
        return m ^ (mixBits(s0, s1) >> 1) ^ (-loBit(s1) & 0x9908b0dfu);
    }
    void MersenneTwister() { RecalcSeed(); }
    void InitState(uint32_t seed);

    uint32_t mState[N];
    // Index of the word the next iRand32 tempers; the words left are N - mNext.
    int32_t mNext;
};
