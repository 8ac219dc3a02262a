#pragma once
// TLCGRand: a linear congruential generator with modulus 714025,
// x' = ((x * 4096 + 150889) mod 2^32) mod 714025. Besides word, float and
// integer draws it gives normal deviates by the polar method and biased
// values in [0, 1) whose density follows a line or a Bezier curve.
#include "TarnBase/Maths/RandomGenerator.h"

class TVector2;

class TLCGRand : public TRandomGenerator {
public:
    static constexpr uint32_t SeedSize = 4;
    static constexpr uint32_t StateSize = 4;
    static constexpr uint32_t Modulus = 714025;
    static constexpr uint32_t Multiplier = 4096;
    static constexpr uint32_t Addend = 150889;

    TLCGRand() : mState(0), mHasSpare(false), mSpare(0.0f) {}
    explicit TLCGRand(uint32_t seed) : mState(seed), mHasSpare(false), mSpare(0.0f) {}
    TLCGRand(const TLCGRand&) = default;
    TLCGRand& operator=(const TLCGRand&) = default;

    // Stored as given: a seed of 714025 or more wraps at its first step.
    void SetSeed(uint32_t seed) { mState = seed; }
    uint32_t GetSeed() const { return mState; }
    static uint32_t ConvertSeed(uint32_t seed) { return seed % Modulus; }
    void SetRandomSeed();

    // One step; 0 to 714024.
    int iRand16() { return static_cast<int>(GetRan()); }
    // One step scaled to [0, 1], both ends reachable.
    float GetRandom() { return static_cast<float>(GetRan()) * (1.0f / 714024.0f); }
    // One step scaled to 0 .. n-1, for n from 1 to 6015.
    int GetRandom(int n) { return static_cast<int>((GetRan() * static_cast<uint32_t>(n)) / Modulus); }
    // Two steps a, b: (a << 16) ^ (b & 0xFFFF).
    uint32_t iRand32() {
        uint32_t a = GetRan();
        uint32_t b = GetRan();
        return (a << 16) ^ (b & 0xFFFFu);
    }
    // Four steps, one byte of each, lowest byte first.
    uint32_t GetRandomBits();

    float GetGauss();
    float GetBiasedRandom(float a, float b);
    float GetBiasedRandom(float a, float b, float c);
    float GetBiasedRandom(float a, float b, float c, float d);
    float GetBiasedRandom(float y0, const TVector2& p1, const TVector2& p2, float y3);

    void SaveState(uint32_t* out) const override { out[0] = mState; }
    TError LoadState(const uint32_t* in, uint32_t size) override;

    // The recurrence, shared with the fast bits table.
    static uint32_t Step(uint32_t x) { return (x * Multiplier + Addend) % Modulus; }
    static uint32_t ByteOf(uint32_t x) { return ((x >> 8) ^ x) & 0xFFu; }

private:
    uint32_t GetRan() { return mState = Step(mState); }
    // The fraction k / 4096 of one step, k = floor(x * 4096 / 714025).
    float GetFraction();

    static float RandomFunc(float t, float a, float b);
    static double RandomFunc(double t, float a, float b, float c);
    static double RandomFuncDeriv(double t, float a, float b, float c);
    static double RandomFunc(double t, float a, float b, float c, float d);
    static double RandomFuncDeriv(double t, float a, float b, float c, float d);

    uint32_t mState;
    bool mHasSpare;
    float mSpare;
};
