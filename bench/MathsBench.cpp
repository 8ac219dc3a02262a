// The maths value types beside the same operations written plainly on float
// arrays: a 4x4 product (row vectors, A*B applies A first) and a point
// transform with the divide by w.
#include "TarnBase/Maths/Matrix4.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {
constexpr int kCount = 1024;

// Element 4 * row + column, with the translation in 12 to 14.
struct PlainMatrix {
    float m[16];
};
struct PlainPoint {
    float v[3];
};

// Each element is row i of a times column j of b: out[6] is a[4]*b[2] + a[5]*b[6] + a[6]*b[10] +
// a[7]*b[14]. The result is written while the inputs are still being read, so out must not overlap
// a or b.
void PlainMul(const float* a, const float* b, float* out) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] =
                a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
}

// Takes the point as a row with w = 1, which is why elements 12 to 15 are added unscaled. With an
// identity matrix whose m[12] is 5, (1, 2, 3) becomes (6, 2, 3). All four sums are done before out
// is written, so out may be p itself.
void PlainTransform(const float* p, const float* m, float* out) {
    float x = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
    float y = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
    float z = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
    float w = p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15];
    // A w too close to zero gives the zero point instead of a division that would blow up.
    if (std::fabs(w) > 1e-15f) {
        out[0] = x / w;
        out[1] = y / w;
        out[2] = z / w;
    } else {
        out[0] = out[1] = out[2] = 0.0f;
    }
}

std::vector<TMatrix4> Matrices() {
    std::vector<TMatrix4> ms(kCount);
    for (int i = 0; i < kCount; ++i) {
        ms[i].MakeRotateAxis(TVector3(0.48f, 0.6f, 0.64f), 0.001f * i);
        ms[i].PostScale(TVector3(1.0f + 0.001f * i, 1.0f, 0.5f));
        ms[i].SetTranslate(TVector3(float(i), 2.0f, -3.0f));
    }
    return ms;
}

std::vector<TVector3> Points() {
    std::vector<TVector3> ps(kCount);
    // Point 4, for example, is (2, -3, 1).
    for (int i = 0; i < kCount; ++i) ps[i].Set(0.5f * i, 1.0f - i, 0.25f * i);
    return ps;
}

void BM_TMatrix4_SetMul(benchmark::State& state) {
    std::vector<TMatrix4> a = Matrices(), b = Matrices(), out(kCount);
    for (auto _ : state) {
        // The second list is walked backwards, so matrix 0 meets matrix 1023 and the factors
        // differ, although both lists hold the same values. The plain version pairs them the same
        // way.
        for (int i = 0; i < kCount; ++i) out[i].SetMul(a[i], b[kCount - 1 - i]);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the results as read, so it cannot drop the stores of a pass
        // that the next one overwrites.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Plain_MatMul(benchmark::State& state) {
    std::vector<TMatrix4> src = Matrices();
    std::vector<PlainMatrix> a(kCount), b(kCount), out(kCount);
    // Copied element by element before the timing starts, so the loop below measures the products
    // alone.
    for (int i = 0; i < kCount; ++i)
        for (int k = 0; k < 16; ++k) a[i].m[k] = b[i].m[k] = src[i].m[k];
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) PlainMul(a[i].m, b[kCount - 1 - i].m, out[i].m);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_TVector3_MulTMatrix4(benchmark::State& state) {
    std::vector<TMatrix4> ms = Matrices();
    std::vector<TVector3> ps = Points(), out(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) out[i].SetMul(ps[i], ms[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Plain_Transform(benchmark::State& state) {
    std::vector<TMatrix4> src = Matrices();
    std::vector<TVector3> pts = Points();
    std::vector<PlainMatrix> ms(kCount);
    std::vector<PlainPoint> ps(kCount), out(kCount);
    for (int i = 0; i < kCount; ++i) {
        for (int k = 0; k < 16; ++k) ms[i].m[k] = src[i].m[k];
        // Points and matrices keep their indices, so this side transforms the same pairs as the
        // TVector3 benchmark.
        ps[i] = {{pts[i].x, pts[i].y, pts[i].z}};
    }
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) PlainTransform(ps[i].v, ms[i].m, out[i].v);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
} // namespace

BENCHMARK(BM_TMatrix4_SetMul);
BENCHMARK(BM_Plain_MatMul);
BENCHMARK(BM_TVector3_MulTMatrix4);
BENCHMARK(BM_Plain_Transform);
