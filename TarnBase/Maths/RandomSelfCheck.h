#pragma once
// The developer check of the random-number family: statistical uniformity,
// state save and load, timings of every distribution and sample values of
// five generators, written as text to the debugger output. The full run
// draws 100,000,000 values per step; tests pass a smaller count.
#include "TarnBase/Maths/RandomAlgorithms.h"
#include "TarnBase/Maths/RandomGenerator.h"

// A generator over the C run time's rand() and srand(), for comparison only.
class TCRTRand : public TRandomGenerator {
public:
    static constexpr uint32_t SeedSize = 4;
    static constexpr uint32_t StateSize = 4;

    // Seeded from the tick count.
    TCRTRand();

    void SetSeed(uint32_t seed);
    uint32_t GetSeed() const { return mSeed; }
    uint32_t iRand32();

    void SaveState(uint32_t* out) const override { out[0] = mSeed; }
    // Reseeds rand() with the saved seed: the sequence starts again from it.
    TError LoadState(const uint32_t* in, uint32_t size) override;

private:
    uint32_t mSeed;
};

constexpr int kRandomSelfCheckSamples = 100000000;

void UnitTest_RandomNumbers(int samples = kRandomSelfCheckSamples);

template <class Gen>
void TestRandomGenerator(TRandomAlgorithms<Gen>& r, int samples = kRandomSelfCheckSamples);
