#pragma once
// TFastBits: a counter-driven bit source over one shared table of 256 words
// made by the congruential recurrence of TLCGRand. A draw is an increment,
// two table loads and an XOR; the sequence repeats every 65536 draws. The
// checksums of the filters and root containers use the table too.
#include <cstdint>

class TFastBits {
public:
    // The first construction fills the shared table; it must not race with
    // another first construction.
    TFastBits() : mCount(0) {
        if (!Initialised) Initialise();
    }
    TFastBits(const TFastBits&) = default;
    TFastBits& operator=(const TFastBits&) = default;

    void SetSeed(uint32_t seed) { mCount = seed; }

    static uint32_t GetFastBits(uint32_t i) { return Bits[i & 0xFFu] ^ Bits[(i >> 8) & 0xFFu]; }
    uint32_t GetBits() { return GetFastBits(++mCount); }
    // 0 .. n-1, n at least 1.
    int GetRandom(int n) { return static_cast<int>(GetBits() % static_cast<uint32_t>(n)); }
    // [0, 1).
    float GetRandom() { return static_cast<float>(static_cast<double>(GetBits()) * static_cast<double>(OOWord)); }

private:
    static void Initialise();

    static uint32_t Bits[256];
    static bool Initialised;
    static float OOWord;

    uint32_t mCount;
};
