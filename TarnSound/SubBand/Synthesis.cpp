/*
 * Rebuilds PCM one output row at a time. TransposeSubBandRow empties the band-major input into a
 * time-major work row; then, for each time slot, a 32-point DCT is spread into a 64-value vector
 * in the V buffer, and the newest 16 vectors are windowed into 32 samples. The scalar and SIMD
 * forms share one set of tables and keep the same history layout, so periods may switch between
 * them. Both Run methods drive these steps and add up the time taken. Samples are added to the
 * output, which is not cleared here.
 */
#include "TarnSound/SubBand/Synthesis.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "TarnBase/General/CPU.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
// Where this stays undefined, #if reads it as 0 and SynthesiseRowSIMD falls back to the scalar
// form.
#define TARN_SYNTH_SSE 1
#endif

namespace {

// The first half of the prototype low-pass, h[0..256], in units of 2^-16.
// The filter is symmetric (h[512 - n] = h[n]) and the window takes it with
// the sign flipped in every odd block of 64 coefficients.
const int kHalfWindow[257] = {
    0,     -1,    -1,    -1,    -1,    -1,    -1,    -2,    -2,    -2,    -2,    -3,    -3,    -4,    -4,    -5,
    -5,    -6,    -7,    -7,    -8,    -9,    -10,   -11,   -13,   -14,   -16,   -17,   -19,   -21,   -24,   -26,
    -29,   -31,   -35,   -38,   -41,   -45,   -49,   -53,   -58,   -63,   -68,   -73,   -79,   -85,   -91,   -97,
    -104,  -111,  -117,  -125,  -132,  -139,  -147,  -154,  -161,  -169,  -176,  -183,  -190,  -196,  -202,  -208,
    -213,  -218,  -222,  -225,  -227,  -228,  -228,  -227,  -224,  -221,  -215,  -208,  -200,  -189,  -177,  -163,
    -146,  -127,  -106,  -83,   -57,   -29,   2,     36,    72,    111,   153,   197,   244,   294,   347,   401,
    459,   519,   581,   645,   711,   779,   848,   919,   991,   1064,  1137,  1210,  1283,  1356,  1428,  1498,
    1567,  1634,  1698,  1759,  1817,  1870,  1919,  1962,  2001,  2032,  2057,  2075,  2085,  2087,  2080,  2063,
    2037,  2000,  1952,  1893,  1822,  1739,  1644,  1535,  1414,  1280,  1131,  970,   794,   605,   402,   185,
    -45,   -288,  -545,  -814,  -1095, -1388, -1692, -2006, -2330, -2663, -3004, -3351, -3705, -4063, -4425, -4788,
    -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597, -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585,
    -9727, -9838, -9916, -9959, -9966, -9935, -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134,
    -6574, -5959, -5288, -4561, -3776, -2935, -2037, -1082, -70,   998,   2122,  3300,  4533,  5818,  7154,  8540,
    9975,  11455, 12980, 14548, 16155, 17799, 19478, 21189, 22929, 24694, 26482, 28289, 30112, 31947, 33791, 35640,
    37489, 39336, 41176, 43006, 44821, 46617, 48390, 50137, 51853, 53534, 55178, 56778, 58333, 59838, 61289, 62684,
    64019, 65290, 66494, 67629, 68692, 69679, 70590, 71420, 72169, 72835, 73415, 73908, 74313, 74630, 74856, 74992,
    75038};

// mD is the master copy of the window; mRow and mQuad hold the same coefficients in the order the
// two windowing loops read them.
struct TSynthesisTables {
    float mD[512];
    // Scalar windowing: the 16 coefficients of output sample j in a row.
    float mRow[32][16];
    // SIMD windowing: for four samples j..j+3 and tap m, four coefficients.
    alignas(16) float mQuad[8][16][4];
    // SIMD matrixing: cos((2k + 1) m pi / 64) for input k, outputs m.
    alignas(16) float mCos[32][32];
    // Lee's factorisation: 1 / (2 cos((2i + 1) pi / 2n)) for n = 32, 16, 8, 4, 2.
    float mLee32[16], mLee16[8], mLee8[4], mLee4[2], mLee2[1];

    TSynthesisTables() {
        for (int i = 0; i < 512; ++i) {
            // The upper half is mirrored and odd blocks of 64 change sign: i = 300 reads entry 212
            // unchanged (block 4), i = 100 reads entry 100 negated (block 1).
            const int h = kHalfWindow[i <= 256 ? i : 512 - i];
            mD[i] = float(h / 65536.0 * ((i / 64) & 1 ? -1.0 : 1.0));
        }
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 8; ++i) {
                // Even taps come from the first half of a 64-block and odd taps from the second:
                // for j = 3 and i = 1 they are D[67] and D[99].
                mRow[j][2 * i] = mD[j + 64 * i];
                mRow[j][2 * i + 1] = mD[j + 64 * i + 32];
            }
        for (int q = 0; q < 8; ++q)
            for (int m = 0; m < 16; ++m)
                for (int lane = 0; lane < 4; ++lane) mQuad[q][m][lane] = mRow[4 * q + lane][m];
        for (int k = 0; k < 32; ++k)
            for (int m = 0; m < 32; ++m) mCos[k][m] = float(std::cos((2 * k + 1) * m * M_PI / 64.0));
        FillLee(mLee32, 32);
        FillLee(mLee16, 16);
        FillLee(mLee8, 8);
        FillLee(mLee4, 4);
        FillLee(mLee2, 2);
    }

    static void FillLee(float* coefficients, int n) {
        // The angle stays below pi/2 because 2i + 1 is at most n - 1, so the divisor cannot be
        // zero. For n = 2 the single value is 0.7071.
        for (int i = 0; i < n / 2; ++i) coefficients[i] = float(1.0 / (2.0 * std::cos((2 * i + 1) * M_PI / (2 * n))));
    }

    const float* Lee(int n) const {
        switch (n) {
        case 32: return mLee32;
        case 16: return mLee16;
        case 8: return mLee8;
        case 4: return mLee4;
        default: return mLee2;
        }
    }
};

const TSynthesisTables& Tables() {
    // Built on the first call; C++ guarantees that a local static is initialised once even when
    // threads race for it.
    static const TSynthesisTables tables;
    return tables;
}

// Unnormalised DCT-II of n values in place, X[m] = sum x[k] cos((2k+1) m pi / 2n),
// by Lee's recursive factorisation; tmp holds n values.
void LeeDCT(float* x, float* tmp, int n) {
    // The DCT of the folded sums gives the even outputs; the DCT of the weighted differences gives
    // the odd ones, after adding neighbours. For n = 2 the inputs a, b become a + b and 0.7071 (a
    // - b).
    if (n == 1) return;
    const int half = n / 2;
    const float* coefficients = Tables().Lee(n);
    for (int i = 0; i < half; ++i) {
        const float a = x[i], b = x[n - 1 - i];
        tmp[i] = a + b;
        tmp[i + half] = (a - b) * coefficients[i];
    }
    // By now all of x has been folded into tmp, so the two buffers swap roles and x serves as
    // scratch for both halves.
    LeeDCT(tmp, x, half);
    LeeDCT(tmp + half, x, half);
    for (int i = 0; i < half - 1; ++i) {
        x[2 * i] = tmp[i];
        x[2 * i + 1] = tmp[i + half] + tmp[i + half + 1];
    }
    // The last odd output has no right-hand neighbour to add, so it is copied outside the loop.
    x[n - 2] = tmp[half - 1];
    x[n - 1] = tmp[n - 1];
}

// V[i] = sum S[k] cos((16 + i)(2k + 1) pi / 64) from the DCT-II values A[m]:
// the cosine's symmetries fold the 64 outputs onto the 32 of A.
inline void SpreadVector(const float* a, float* v) {
    for (int i = 0; i < 16; ++i) v[i] = a[i + 16];
    // The cosine here is that of an odd multiple of pi/2, which is zero for every k. Beyond it the
    // values return mirrored and negated: v[20] is -a[28], v[48] is -a[0].
    v[16] = 0.0f;
    for (int i = 17; i <= 48; ++i) v[i] = -a[48 - i];
    for (int i = 49; i < 64; ++i) v[i] = -a[i - 48];
}

// Vector t of the period goes to 2304 - 64 (t + 1): newer vectors lie lower.
inline float* VectorOfSlot(float* v, int slot) { return v + kHistoryStart - kVectorSize * (slot + 1); }

inline void CarryHistory(float* v) {
    // Floats 0 to 959 hold slots 35 down to 21 of the last period. They move behind slot 0's
    // place, and must do so before the new slots overwrite them.
    std::memmove(v + kHistoryStart, v, sizeof(float) * kHistoryVectors * kVectorSize);
}

uint64_t Microseconds() {
    // The steady clock does not run backwards, so the unsigned differences taken from it cannot
    // wrap below zero.
    return uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

const float* GetSynthesisWindow() { return Tables().mD; }

void TransposeSubBandRow(float* input, float* work, int bandCount) {
    // The input is cleared because the decoders add into it. Bands from bandCount up are not
    // touched: their places in the work row keep the zeros written by SetMaxBandOutput or the
    // constructor.
    for (int band = 0; band < bandCount; ++band) {
        float* from = input + kSamplesPerBand * band;
        for (int t = 0; t < kSynthSlots; ++t) work[kSubBands * t + band] = from[t];
        std::memset(from, 0, sizeof(float) * kSamplesPerBand);
    }
}

void SynthesiseRowScalar(const float* work, float* v, float* pcm) {
    const TSynthesisTables& tables = Tables();
    CarryHistory(v);
    for (int slot = 0; slot < kSynthSlots; ++slot) {
        float a[32], tmp[32];
        // Copied because LeeDCT works in place and the work row is const.
        std::memcpy(a, work + kSubBands * slot, sizeof(a));
        LeeDCT(a, tmp, 32);
        float* vector = VectorOfSlot(v, slot);
        SpreadVector(a, vector);
        // Comes after the vector is stored: even a period without output must extend the history
        // that later slots read.
        if (!pcm) continue;
        float* out = pcm + kSubBands * slot;
        for (int j = 0; j < 32; ++j) {
            const float* d = tables.mRow[j];
            float sum = 0.0f;
            // Pairs of vectors are read, the newest first: the first half of vector 2i and the
            // second half of vector 2i + 1, whose offset 64 (2i + 1) + 32 equals 128i + 96.
            for (int i = 0; i < 8; ++i) {
                sum += d[2 * i] * vector[128 * i + j];
                sum += d[2 * i + 1] * vector[128 * i + 96 + j];
            }
            out[j] += sum;
        }
    }
}

#if TARN_SYNTH_SSE
void SynthesiseRowSIMD(const float* work, float* v, float* pcm) {
    const TSynthesisTables& tables = Tables();
    CarryHistory(v);
    for (int slot = 0; slot < kSynthSlots; ++slot) {
        const float* s = work + kSubBands * slot;
        __m128 acc[8];
        // Multiplies by the full 32 x 32 cosine table instead of factorising, four outputs to a
        // register. The sums are the same as LeeDCT's apart from rounding.
        for (int q = 0; q < 8; ++q) acc[q] = _mm_setzero_ps();
        for (int k = 0; k < 32; ++k) {
            const __m128 sk = _mm_set1_ps(s[k]);
            const float* row = tables.mCos[k];
            for (int q = 0; q < 8; ++q) acc[q] = _mm_add_ps(acc[q], _mm_mul_ps(sk, _mm_load_ps(row + 4 * q)));
        }
        alignas(16) float a[32];
        for (int q = 0; q < 8; ++q) _mm_store_ps(a + 4 * q, acc[q]);
        float* vector = VectorOfSlot(v, slot);
        SpreadVector(a, vector);
        if (!pcm) continue;
        float* out = pcm + kSubBands * slot;
        for (int q = 0; q < 8; ++q) {
            const int j = 4 * q;
            __m128 sum = _mm_setzero_ps();
            for (int i = 0; i < 8; ++i) {
                // Each register covers samples j to j + 3. Since j is a multiple of 4, every
                // offset keeps the 16-byte alignment of v that the aligned loads require.
                sum =
                    _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(tables.mQuad[q][2 * i]), _mm_load_ps(vector + 128 * i + j)));
                sum = _mm_add_ps(
                    sum, _mm_mul_ps(_mm_load_ps(tables.mQuad[q][2 * i + 1]), _mm_load_ps(vector + 128 * i + 96 + j)));
            }
            _mm_store_ps(out + j, _mm_add_ps(_mm_load_ps(out + j), sum));
        }
    }
}
#else
void SynthesiseRowSIMD(const float* work, float* v, float* pcm) { SynthesiseRowScalar(work, v, pcm); }
#endif

// --- TFilterSynth ------------------------------------------------------------------

TFilterSynth::TFilterSynth()
    : mActiveMask(0), mOutput(nullptr), mBandCount(kSubBands), mTotalTime(0), mTransposeTime(0) {
    // Builds the shared tables now, so that the cost does not fall into the first period
    // processed.
    Tables();
    mInput.SetSubBandUse();
    mInput.ClearAll();
    std::memset(mWork, 0, sizeof(mWork));
    std::memset(mV, 0, sizeof(mV));
}

int TFilterSynth::SetMaxBandOutput(int bands) {
    mBandCount = bands < 0 ? 0 : bands > kSubBands ? kSubBands : bands;
    mInput.ClearAll();
    // Going from 32 bands to 16 would otherwise leave the old bands 16 to 31 in the work rows,
    // where they would be synthesised again every period.
    std::memset(mWork, 0, sizeof(mWork));
    std::memset(mV, 0, sizeof(mV));
    return 0;
}

void TFilterSynth::Process() { Run(TCPU::SupportsSSE()); }
void TFilterSynth::ProcessScalar() { Run(false); }
// Takes the SIMD path without the processor check that Process makes.
void TFilterSynth::ProcessSIMD() { Run(true); }

void TFilterSynth::Run(bool simd) {
    const uint64_t start = Microseconds();
    // Outputs whose mask bit is clear are passed over in both loops, so their V history stands
    // still until they become active again.
    for (int k = 0; k < kOutputPlanes; ++k)
        if (mActiveMask & (1u << k)) TransposeSubBandRow(mInput.GetPlane(k), mWork[k], mBandCount);
    const uint64_t transposed = Microseconds();
    for (int k = 0; k < kOutputPlanes; ++k) {
        if (!(mActiveMask & (1u << k))) continue;
        // Without an output buffer the row still runs with null, which only advances its history.
        float* pcm = mOutput ? mOutput->GetPlane(k) : nullptr;
        if (simd)
            SynthesiseRowSIMD(mWork[k], mV[k], pcm);
        else
            SynthesiseRowScalar(mWork[k], mV[k], pcm);
    }
    const uint64_t end = Microseconds();
    mTransposeTime += transposed - start;
    // The total includes the transpose time.
    mTotalTime += end - start;
}

// --- TFXFilterSynth ------------------------------------------------------------------

TFXFilterSynth::TFXFilterSynth() : mOutput(nullptr), mBandCount(kSubBands), mTotalTime(0), mTransposeTime(0) {
    Tables();
    mInput.SetSubBandUse();
    mInput.Clear();
    std::memset(mWork, 0, sizeof(mWork));
    std::memset(mV, 0, sizeof(mV));
}

int TFXFilterSynth::SetMaxBandOutput(int bands) {
    // Clamped to 0..32: -3 becomes 0 and 40 becomes 32. With 0 bands nothing is transposed and the
    // work row stays silent.
    mBandCount = bands < 0 ? 0 : bands > kSubBands ? kSubBands : bands;
    mInput.Clear();
    std::memset(mWork, 0, sizeof(mWork));
    std::memset(mV, 0, sizeof(mV));
    return 0;
}

void TFXFilterSynth::Process() { Run(TCPU::SupportsSSE()); }
void TFXFilterSynth::ProcessScalar() { Run(false); }
void TFXFilterSynth::ProcessSIMD() { Run(true); }

void TFXFilterSynth::Run(bool simd) {
    const uint64_t start = Microseconds();
    // There is no active mask here: the row is synthesised on every call, so the filter history
    // also runs out when the input has gone silent.
    TransposeSubBandRow(mInput.GetPlane(), mWork, mBandCount);
    const uint64_t transposed = Microseconds();
    float* pcm = mOutput ? mOutput->GetPlane() : nullptr;
    if (simd)
        SynthesiseRowSIMD(mWork, mV, pcm);
    else
        SynthesiseRowScalar(mWork, mV, pcm);
    const uint64_t end = Microseconds();
    mTransposeTime += transposed - start;
    mTotalTime += end - start;
}
