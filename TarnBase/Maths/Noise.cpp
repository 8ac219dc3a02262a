/*
 * Computes value noise two ways: TPerlin2D hashes lattice points on the fly and keeps no table,
 * while TRepeatingPerlin2D reads random tables that exist just while CreateIntPerlin runs. In
 * TPerlin2D, Evaluate and EvaluateGradient loop over octaves, scale the point and pick a smooth or
 * a bilinear interpolator, which splits coordinates with Cell and weights RawNoise values.
 * CreateIntPerlin sets the sizes, allocates and fills the lattices, samples them through GetInt,
 * stretches the result to 16 bits and then frees them.
 */
#include "TarnBase/Maths/Noise.h"

#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/RandomAlgorithms.h"
#include "TarnBase/Maths/RandomMersenne.h"
#include "TarnBase/Maths/Vector.h"

#include <cmath>

namespace {

constexpr float kSixth = 1.0f / 6.0f;

// Uniform cubic B-spline weights for the lattice points -1, 0, 1, 2.
void SplineWeights(float t, float w[4]) {
    float t2 = t * t, t3 = t2 * t;
    float u = 1.0f - t;
    // The four weights sum to 1 for any t, so a constant lattice stays constant. At t = 0 they are
    // 1/6, 4/6, 1/6 and 0: the curve smooths the lattice values rather than passing through them.
    w[0] = u * u * u * kSixth;
    w[1] = (3.0f * t3 - 6.0f * t2 + 4.0f) * kSixth;
    w[2] = (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) * kSixth;
    w[3] = t3 * kSixth;
}

// Twice the derivatives of the spline weights.
void SplineSlopes(float t, float d[4]) {
    float t2 = t * t;
    d[0] = 2.0f * t - 1.0f - t2;
    d[1] = 3.0f * t2 - 4.0f * t;
    d[2] = 2.0f * t + 1.0f - 3.0f * t2;
    d[3] = t2;
}

// Splits a coordinate into its lattice cell and the fraction within it.
int Cell(float x, float& fraction) {
    // The cast truncates toward zero, so the fraction lies in 0..1 just for x >= 0: 2.75 gives
    // cell 2 and 0.75, but -0.5 gives cell 0 and -0.5.
    int i = static_cast<int>(x);
    fraction = x - static_cast<float>(i);
    return i;
}

} // namespace

float TPerlin2D::RawNoise(int32_t i, int32_t j) {
    // Unsigned arithmetic makes the wraparound in the hash well defined. Lattice points with equal
    // i + 57j share a value.
    uint32_t n = static_cast<uint32_t>(i) + 57u * static_cast<uint32_t>(j);
    n ^= n << 13;
    // The mask keeps 31 bits, and dividing by 2^30 gives 0..2, so the result lies in -1..1. Point
    // (0, 0) yields m = 1376312589 and about -0.282.
    uint32_t m = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return static_cast<float>(1.0 - static_cast<double>(m) / 1073741824.0);
}

float TPerlin2D::InterpolatedNoise(float x, float y) {
    float fx, fy;
    int i = Cell(x, fx), j = Cell(y, fy);
    float wx[4], wy[4];
    SplineWeights(fx, wx);
    SplineWeights(fy, wy);
    float sum = 0.0f;
    // Index a - 1 pairs each weight with lattice offsets -1 to 2, so a sample costs 16 hashes
    // against 4 in the fast form.
    for (int b = 0; b < 4; ++b)
        for (int a = 0; a < 4; ++a) sum += RawNoise(i + a - 1, j + b - 1) * wx[a] * wy[b];
    return sum;
}

float TPerlin2D::InterpolatedNoiseFast(float x, float y) {
    float fx, fy;
    int i = Cell(x, fx), j = Cell(y, fy);
    float gx = 1.0f - fx;
    float low = gx * RawNoise(i, j) + fx * RawNoise(i + 1, j);
    float high = gx * RawNoise(i, j + 1) + fx * RawNoise(i + 1, j + 1);
    return low * (1.0f - fy) + fy * high;
}

float TPerlin2D::InterpolatedNoiseGradient(float x, float y, float& gx, float& gy) {
    float fx, fy;
    // The shift by 1 comes after the frequency scaling, so it is one lattice cell in every octave.
    // The value equals InterpolatedNoise(x + 1, y + 1), not the one at (x, y).
    int i = Cell(x + 1.0f, fx), j = Cell(y + 1.0f, fy);
    float wx[4], wy[4], dx[4], dy[4];
    SplineWeights(fx, wx);
    SplineWeights(fy, wy);
    SplineSlopes(fx, dx);
    SplineSlopes(fy, dy);
    float sum = 0.0f;
    gx = gy = 0.0f;
    for (int b = 0; b < 4; ++b) {
        for (int a = 0; a < 4; ++a) {
            float n = RawNoise(i + a - 1, j + b - 1);
            sum += n * wx[a] * wy[b];
            gx += n * dx[a] * wy[b];
            gy += n * wx[a] * dy[b];
        }
    }
    return sum;
}

float TPerlin2D::InterpolatedNoiseFastGradient(float x, float y, float& gx, float& gy) {
    float fx, fy;
    int i = Cell(x + 1.0f, fx), j = Cell(y + 1.0f, fy);
    float n00 = RawNoise(i, j), n10 = RawNoise(i + 1, j);
    float n01 = RawNoise(i, j + 1), n11 = RawNoise(i + 1, j + 1);
    float ux = 1.0f - fx, uy = 1.0f - fy;
    float low = ux * n00 + fx * n10;
    float high = ux * n01 + fx * n11;
    // The partial derivatives of the bilinear blend: the x differences of both rows mixed by fy,
    // and the difference of the two row values for y.
    gx = (n10 - n00) * uy + fy * (n11 - n01);
    gy = high - low;
    return low * uy + fy * high;
}

float TPerlin2D::Evaluate(const TVector2& p, int smooth) const {
    float sum = 0.0f;
    float f = mFrequency, a = mAmplitude;
    // With the default settings the octaves run at frequencies 1, 2, 4, 8 and amplitudes 1, 0.5,
    // 0.25, 0.125, so the sum stays within 1.875 either way. Zero octaves give 0.
    for (int k = 0; k < mOctaves; ++k) {
        float x = f * p.x, y = f * p.y;
        sum += (k < smooth ? InterpolatedNoise(x, y) : InterpolatedNoiseFast(x, y)) * a;
        f *= 2.0f;
        a *= mPersistence;
    }
    return sum;
}

float TPerlin2D::EvaluateSlow(const TVector2& p) const { return Evaluate(p, mOctaves); }

float TPerlin2D::EvaluateFast(const TVector2& p) const { return Evaluate(p, 0); }

float TPerlin2D::EvaluateGradient(const TVector2& p, TVector2& gradient, int smooth) const {
    float sum = 0.0f;
    gradient.x = gradient.y = 0.0f;
    float f = mFrequency, a = mAmplitude;
    for (int k = 0; k < mOctaves; ++k) {
        float gx, gy;
        float x = f * p.x, y = f * p.y;
        float v = k < smooth ? InterpolatedNoiseGradient(x, y, gx, gy) : InterpolatedNoiseFastGradient(x, y, gx, gy);
        sum += v * a;
        gradient.x += gx * f;
        gradient.y += gy * f;
        f *= 2.0f;
        a *= mPersistence;
    }
    return sum;
}

TRepeatingPerlin2D::TRepeatingPerlin2D()
    : mPersistence(0.5f), mOctaves(0), mWidth(0), mHeight(0), mLattice{}, mLatticeWidth{}, mLatticeHeight{} {}

float TRepeatingPerlin2D::Bound(int octave, int column, int row) const {
    int w = mLatticeWidth[octave], h = mLatticeHeight[octave];
    // The remainder keeps the sign of the column, hence the correction: at w = 4, column 4 wraps
    // to 0 and column -1 to 3. This wrap joins opposite edges of the image.
    column %= w;
    if (column < 0) column += w;
    row %= h;
    if (row < 0) row += h;
    return mLattice[octave][row * w + column];
}

int TRepeatingPerlin2D::GetInt(int x, int y) const {
    float amp = 1.0f, sum = 0.0f;
    for (int k = 0; k < mOctaves; ++k) {
        if (!mLattice[k]) continue; // released
        // Pixels per lattice cell. CreateIntPerlin's size check keeps both at 1 or more; a lattice
        // wider than the image would make this 0 and the divisions below fail.
        int sx = mWidth / mLatticeWidth[k], sy = mHeight / mLatticeHeight[k];
        int cx = x / sx, rx = x % sx;
        int cy = y / sy, ry = y % sy;
        float fx = float(rx) / float(sx), fy = float(ry) / float(sy);
        // Every corner goes through Bound: with an image that is not a
        // multiple of the lattice the cell itself can lie past the table.
        float c00 = Bound(k, cx, cy), c10 = Bound(k, cx + 1, cy);
        float c01 = Bound(k, cx, cy + 1), c11 = Bound(k, cx + 1, cy + 1);
        float value = (c00 * (1.0f - fx) + c10 * fx) * (1.0f - fy) + (c01 * (1.0f - fx) + c11 * fx) * fy;
        sum += value * amp;
        amp *= mPersistence;
    }
    // Maps a sum of -1..1 to 0..65535, but several octaves can exceed that: a sum of -1.5 gives
    // -16383. With no lattices the result is 32767.
    return static_cast<int>((sum + 1.0f) * 0.5f * 65535.8984375f);
}

bool TRepeatingPerlin2D::CreateIntPerlin(uint16_t* out, int seed, int octaves, int width, int height,
                                         float persistence) {
    if (!out || octaves < 1 || octaves > MaxOctaves || width < 1 || height < 1) return false;
    // The finest lattice has 2^octaves points a side, and each of its cells needs at least one
    // pixel. The octave range is checked first, which bounds the shift.
    if ((int64_t(1) << octaves) > width || (int64_t(1) << octaves) > height) return false;
    int64_t samples = int64_t(width) * height;
    // The byte count is cast to 32 bits for Alloc, so a larger image would get too small a buffer.
    if (samples * 4 > int64_t(0xFFFFFFFFu)) return false;

    TRandomAlgorithms<TMTRand> generator;
    TLibAllocator& heap = GetAllocatorInstance();
    uint32_t* scratch = reinterpret_cast<uint32_t*>(heap.Alloc(static_cast<uint32_t>(samples * 4)));

    mPersistence = persistence;
    mOctaves = octaves;
    mWidth = width;
    mHeight = height;
    for (int k = 0; k < octaves; ++k) {
        int g = 2 << k;
        mLattice[k] = reinterpret_cast<float*>(heap.Alloc(static_cast<uint32_t>(g * g * sizeof(float))));
        mLatticeWidth[k] = mLatticeHeight[k] = g;
    }
    generator.SetSeed(static_cast<uint32_t>(seed));
    // Draws follow one seeding in octave and entry order; changing that order changes the image
    // for a given seed. A draw of 0 becomes -1 and 2^31 becomes 0.
    for (int k = 0; k < octaves; ++k) {
        int entries = mLatticeWidth[k] * mLatticeHeight[k];
        for (int e = 0; e < entries; ++e)
            mLattice[k][e] = static_cast<float>((static_cast<double>(generator.iRand32()) / 4294967296.0 - 0.5) * 2.0);
    }

    int largest = 0, smallest = 65535;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int v = GetInt(x, y);
            scratch[size_t(y) * width + x] = static_cast<uint32_t>(v);
            if (v > largest) largest = v;
            if (v < smallest) smallest = v;
        }
    }
    int64_t range = int64_t(largest) - smallest;
    for (int64_t i = 0; i < samples; ++i) {
        // The signed cast restores negative samples from GetInt. 64 bits are needed because a
        // difference of 40000 times 65535 overflows 32. With extremes 10000 and 50000, a sample of
        // 20000 becomes 16383; a flat image becomes all 0.
        int64_t v = int64_t(static_cast<int32_t>(scratch[i]));
        out[i] = static_cast<uint16_t>(range > 0 ? ((v - smallest) * 65535) / range : 0);
    }

    for (int k = 0; k < octaves; ++k) {
        heap.Unalloc(reinterpret_cast<unsigned char*>(mLattice[k]));
        // Null marks the octave as released, so a later GetInt skips it instead of reading freed
        // memory.
        mLattice[k] = nullptr;
    }
    heap.Unalloc(reinterpret_cast<unsigned char*>(scratch));
    return true;
}
