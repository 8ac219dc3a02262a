#pragma once
// TIsaacRand<N>: the ISAAC generator with a state of 2^N words. N = 4 is the
// small simulation variant, N = 8 the full cryptographic one. Each block of
// results is handed out from the last word down to the first.
#include "TarnBase/Maths/RandomGenerator.h"

template <int N>
class TIsaacRand : public TRandomGenerator {
public:
    static constexpr int S = 1 << N;
    static constexpr uint32_t SeedSize = S * 4;
    static constexpr uint32_t StateSize = (2 * S + 6) * 4;
    static constexpr uint32_t StateMarker = 0x49534143;

    TIsaacRand() { randinit(false); }
    TIsaacRand(const TIsaacRand&) = default;
    TIsaacRand& operator=(const TIsaacRand&) = default;

    // Every word of the seed block becomes seed, then the block is mixed in.
    void SetSeed(uint32_t seed) {
        for (uint32_t& r : mResults) r = seed;
        randinit(true);
    }

    uint32_t iRand32() {
        if (mCount == 0) {
            isaac();
            mCount = S - 1;
        } else {
            --mCount;
        }
        return mResults[mCount];
    }

    // A fresh block whose last word is skipped.
    void RecalcSeed() {
        isaac();
        mCount = S - 1;
    }

    const uint32_t* GetSeed() const { return mResults; }
    uint32_t* GetSeed() { return mResults; }

    void SaveState(uint32_t* out) const override;
    TError LoadState(const uint32_t* in, uint32_t size) override;

private:
    void isaac();
    void randinit(bool useSeed);

    int32_t mCount;
    uint32_t mResults[S];
    uint32_t mMemory[S];
    uint32_t mA, mB, mC;
};

extern template class TIsaacRand<4>;
extern template class TIsaacRand<8>;
