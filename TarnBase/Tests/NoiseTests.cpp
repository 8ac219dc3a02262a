#include "TarnBase/Maths/Noise.h"
#include "TarnBase/Maths/Vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The lattice hash, written out independently.
float Lattice(int i, int j) {
    uint32_t n = uint32_t(i) + 57u * uint32_t(j);
    n ^= n << 13;
    uint32_t m = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return float(1.0 - m / 1073741824.0);
}

// One octave of unit amplitude and frequency: the interpolation alone.
const TPerlin2D kSingle(1.0f, 1.0f, 0.5f, 1);

} // namespace

TEST(TPerlin2D, LatticePoints) {
    EXPECT_NEAR(kSingle.EvaluateFast(TVector2(0, 0)), -0.2818f, 1e-4f);
    for (auto [i, j] : {std::pair{3, 5}, {10, 0}, {0, 7}, {123, 456}}) {
        EXPECT_EQ(kSingle.EvaluateFast(TVector2(float(i), float(j))), Lattice(i, j));
        float spline = 0.0f;
        const float w[3] = {1, 4, 1};
        for (int b = -1; b <= 1; ++b)
            for (int a = -1; a <= 1; ++a) spline += w[a + 1] * w[b + 1] * Lattice(i + a, j + b);
        EXPECT_NEAR(kSingle.EvaluateSlow(TVector2(float(i), float(j))), spline / 36.0f, 1e-5f);
    }
    // Halfway along an edge, the bilinear value is the mean of its ends.
    EXPECT_NEAR(kSingle.EvaluateFast(TVector2(3.5f, 5.0f)), 0.5f * (Lattice(3, 5) + Lattice(4, 5)), 1e-6f);
}

TEST(TPerlin2D, OctaveSums) {
    TPerlin2D noise;
    EXPECT_EQ(noise.GetOctaves(), 4);
    TVector2 p(1.3f, 2.7f);
    float expected = 0.0f, amp = 1.0f, freq = 1.0f;
    for (int k = 0; k < 4; ++k, amp *= 0.5f, freq *= 2.0f)
        expected += amp * kSingle.EvaluateFast(TVector2(freq * p.x, freq * p.y));
    EXPECT_NEAR(noise.EvaluateFast(p), expected, 1e-5f);

    EXPECT_EQ(noise.Evaluate(p, 0), noise.EvaluateFast(p));
    EXPECT_EQ(noise.Evaluate(p, 4), noise.EvaluateSlow(p));
    EXPECT_EQ(noise.Evaluate(p, 9), noise.EvaluateSlow(p));
    noise.SetOctaves(0);
    EXPECT_EQ(noise.EvaluateSlow(p), 0.0f);
}

TEST(TPerlin2D, GradientMatchesTheSurface) {
    TVector2 grad;
    TPerlin2D noise;
    TVector2 p(2.3f, 4.6f);
    // The gradient forms sample one lattice step further along both axes.
    float shifted = 0.0f, amp = 1.0f, freq = 1.0f;
    for (int k = 0; k < 4; ++k, amp *= 0.5f, freq *= 2.0f)
        shifted += amp * kSingle.EvaluateFast(TVector2(freq * p.x + 1.0f, freq * p.y + 1.0f));
    EXPECT_NEAR(noise.EvaluateGradient(p, grad, 0), shifted, 1e-5f);

    // The bilinear gradient is the exact derivative inside a cell.
    const float h = 1e-3f;
    float v = kSingle.EvaluateGradient(TVector2(0.3f, 0.4f), grad, 0);
    TVector2 unused;
    float vx = kSingle.EvaluateGradient(TVector2(0.3f + h, 0.4f), unused, 0);
    float vy = kSingle.EvaluateGradient(TVector2(0.3f, 0.4f + h), unused, 0);
    EXPECT_NEAR(grad.x, (vx - v) / h, 1e-2f);
    EXPECT_NEAR(grad.y, (vy - v) / h, 1e-2f);

    // The smooth form reports twice the slope of its surface.
    v = kSingle.EvaluateGradient(TVector2(0.3f, 0.4f), grad, 1);
    vx = kSingle.EvaluateGradient(TVector2(0.3f + h, 0.4f), unused, 1);
    EXPECT_NEAR(grad.x, 2.0f * (vx - v) / h, 2e-2f);
}

TEST(TRepeatingPerlin2D, ImagesAreRepeatableSpreadAndTile) {
    const int w = 64, h = 32;
    std::vector<uint16_t> a(w * h), b(w * h), c(w * h);
    TRepeatingPerlin2D perlin;
    ASSERT_TRUE(perlin.CreateIntPerlin(a.data(), 77, 5, w, h, 0.5f));
    ASSERT_TRUE(perlin.CreateIntPerlin(b.data(), 77, 5, w, h, 0.5f));
    ASSERT_TRUE(perlin.CreateIntPerlin(c.data(), 78, 5, w, h, 0.5f));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(*std::min_element(a.begin(), a.end()), 0);
    EXPECT_EQ(*std::max_element(a.begin(), a.end()), 65535);

    // Seamless: the step from the last column to the first is as small as
    // steps inside the image.
    std::vector<uint16_t> tile(64 * 64);
    ASSERT_TRUE(perlin.CreateIntPerlin(tile.data(), 5, 6, 64, 64, 0.5f));
    int worstInside = 0, worstWrap = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x + 1 < 64; ++x)
            worstInside = std::max(worstInside, std::abs(tile[y * 64 + x + 1] - tile[y * 64 + x]));
        worstWrap = std::max(worstWrap, std::abs(tile[y * 64] - tile[y * 64 + 63]));
    }
    EXPECT_LE(worstWrap, worstInside);
}

TEST(TRepeatingPerlin2D, RefusesSizesItCannotServe) {
    std::vector<uint16_t> out(100 * 100, 0xBEEF);
    TRepeatingPerlin2D perlin;
    struct Case {
        int octaves, width, height;
    } bad[] = {
        {0, 64, 64}, {17, 1 << 17, 1 << 17}, {6, 32, 64}, {6, 64, 32}, {1, 0, 64}, {1, 64, -1},
    };
    for (const Case& c : bad)
        EXPECT_FALSE(perlin.CreateIntPerlin(out.data(), 1, c.octaves, c.width, c.height, 0.5f)) << c.octaves;
    EXPECT_EQ(out[0], 0xBEEF);

    // An image that is not a multiple of the lattice stays within its tables.
    EXPECT_TRUE(perlin.CreateIntPerlin(out.data(), 1, 6, 100, 100, 0.5f));
}
