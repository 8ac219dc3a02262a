/*
 * Stateless number helpers for the sound code: levels of sample buffers, coarse random numbers,
 * number lists in text, quadratic curves and bit searches. The random functions draw on the shared
 * sequence of rand(), so other callers of rand() change what they return. Both list readers run
 * one template, and a curve is fitted once and then evaluated from its stored coefficients.
 */
#include "TarnSound/SubBand/SoundMaths.h"

#include <cmath>
#include <cstdlib>

float LinearLevelTodB(float value) {
    float magnitude = std::fabs(value);
    if (magnitude < 1e-20f) magnitude = 1e-20f;
    return 20.0f * std::log10(magnitude);
}

double GetRMSLevel(const int16_t* samples, int count, int stride) {
    if (count < 1 || stride < 1) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < count; i += stride) sum += double(samples[i]) * double(samples[i]);
    // 2^-30 is (1/32768) squared, so with stride 1 a buffer filled with -32768 gives exactly 1.
    return std::sqrt(sum * (1.0 / 1073741824.0)) / std::sqrt(double(count));
}

double GetRMSLevelFloat(const float* samples, int count, int stride) {
    if (count < 1 || stride < 1) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < count; i += stride) sum += double(samples[i]) * double(samples[i]);
    return std::sqrt(sum) / std::sqrt(double(count));
}

float GetPeakLevel(const int16_t* samples, int count, int stride) {
    if (count < 1 || stride < 1) return 0.0f;
    int peak = 0;
    for (int i = 0; i < count; i += stride) {
        // Widened to int first, because 32768, the magnitude of -32768, doesn't fit in 16 bits.
        int magnitude = std::abs(int(samples[i]));
        if (magnitude > peak) peak = magnitude;
    }
    return float(peak);
}

float RandomPMS(float range) { return float((std::rand() & 0x1FFF) - 4096) * range / 4096.0f; }

float RandomPS(float range) { return float(std::rand() & 0x1FFF) * range / 8192.0f; }

float RandomUnit() { return float(std::rand() & 0x1FFF) / 8192.0f; }

namespace {
template <class T>
int ReadNumbers(const TString* text, T* values, int maximum, int stride) {
    if (!text || !values) return 0;
    int count = 0;
    int position = 0;
    while (count < maximum) {
        T value;
        int next = position;
        if (!text->ReadNextNumber(&value, &next, position)) break;
        // The caller's array needs (maximum - 1) * stride + 1 entries.
        values[count * stride] = value;
        ++count;
        // A reader that does not move on would repeat the same number forever.
        if (next <= position) break;
        position = next;
    }
    return count;
}
} // namespace

int ConvertCSVStringToArray(const TString* text, float* values, int maximum, int stride) {
    return ReadNumbers(text, values, maximum, stride);
}

int ConvertCSVStringToArray(const TString* text, int* values, int maximum, int stride) {
    return ReadNumbers(text, values, maximum, stride);
}

void FitQuadratic3(TQuadraticCurve& curve, float p0, float p1, float p2) {
    // For 1, 2, 5 this gives a = 1, b = 0, c = 1, and t = 2 returns 5.
    curve.a = (p0 + p2) * 0.5f - p1;
    curve.b = p1 - p0 - curve.a;
    curve.c = p0;
}

void FitQuadratic4(TQuadraticCurve& curve, float p0, float p1, float p2, float p3) {
    curve.a = (p0 - p1 - p2 + p3) * 0.25f;
    // Taking a away here makes t = 1 land on p2 whatever the outer points did to the curvature.
    curve.b = p2 - p1 - curve.a;
    curve.c = p1;
}

float EvaluateQuadratic(const TQuadraticCurve& curve, float x, float x0, float scale) {
    float t = (x - x0) * scale;
    return t * (t * curve.a + curve.b) + curve.c;
}

// __builtin_ctz has no defined result for 0, hence the test.
int LowestSetBit(uint32_t value) { return value ? __builtin_ctz(value) : 32; }

int FindNthSetBit(uint32_t mask, int n, int bits) {
    if (n <= 0) return 0;
    int found = 0;
    for (int bit = 0; bit < bits && bit < 32; ++bit) {
        if (mask & (1u << bit)) {
            if (++found == n) return bit;
        }
    }
    return 0;
}
