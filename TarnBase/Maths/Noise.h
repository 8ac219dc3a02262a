#pragma once
// Value noise. TPerlin2D sums octaves of doubling frequency and falling
// amplitude over an integer hash of the lattice points, interpolated by a
// cubic B-spline (smooth) or bilinearly (fast). TRepeatingPerlin2D fills a
// 16-bit image with tileable fractal noise from random lattices.
#include <cstdint>

class TVector2;

class TPerlin2D {
public:
    TPerlin2D() : mOctaves(4), mPersistence(0.5f), mAmplitude(1.0f), mFrequency(1.0f) {}
    TPerlin2D(float amplitude, float frequency, float persistence, int octaves)
        : mOctaves(octaves), mPersistence(persistence), mAmplitude(amplitude), mFrequency(frequency) {}
    TPerlin2D(const TPerlin2D&) = default;
    TPerlin2D& operator=(const TPerlin2D&) = default;

    void SetOctaves(int octaves) { mOctaves = octaves; }
    void SetPersistence(float persistence) { mPersistence = persistence; }
    void SetAmplitude(float amplitude) { mAmplitude = amplitude; }
    void SetFrequency(float frequency) { mFrequency = frequency; }
    int GetOctaves() const { return mOctaves; }
    float GetPersistence() const { return mPersistence; }
    float GetAmplitude() const { return mAmplitude; }
    float GetFrequency() const { return mFrequency; }

    // The first `smooth` octaves are interpolated smoothly, the rest
    // bilinearly. Coordinates are expected to be non-negative.
    float Evaluate(const TVector2& p, int smooth) const;
    float EvaluateSlow(const TVector2& p) const;
    float EvaluateFast(const TVector2& p) const;
    // The noise value, with its gradient written to gradient. The gradient
    // forms sample at (x + 1, y + 1), so coordinates down to -1 are fine.
    float EvaluateGradient(const TVector2& p, TVector2& gradient, int smooth) const;

private:
    static float RawNoise(int32_t i, int32_t j);
    static float InterpolatedNoise(float x, float y);
    static float InterpolatedNoiseFast(float x, float y);
    static float InterpolatedNoiseGradient(float x, float y, float& gx, float& gy);
    static float InterpolatedNoiseFastGradient(float x, float y, float& gx, float& gy);

    int32_t mOctaves;
    float mPersistence;
    float mAmplitude;
    float mFrequency;
};

class TRepeatingPerlin2D {
public:
    static constexpr int MaxOctaves = 16;

    TRepeatingPerlin2D();
    TRepeatingPerlin2D(const TRepeatingPerlin2D&) = default;
    TRepeatingPerlin2D& operator=(const TRepeatingPerlin2D&) = default;

    // Fills width x height samples of out, row by row, spread over 0..65535.
    // Refuses (false, out untouched) sizes that are not positive, octave
    // counts outside 1..16, and lattices finer than the image (2^octaves
    // greater than the width or the height).
    bool CreateIntPerlin(uint16_t* out, int seed, int octaves, int width, int height, float persistence);
    // One raw sample 0..65535 of the current lattices.
    int GetInt(int x, int y) const;

private:
    float Bound(int octave, int column, int row) const;

    float mPersistence;
    int32_t mOctaves;
    int32_t mWidth, mHeight;
    float* mLattice[MaxOctaves];
    int32_t mLatticeWidth[MaxOctaves];
    int32_t mLatticeHeight[MaxOctaves];
};
