#include "TarnBase/Maths/FastFunctions.h"

#include "TarnBase/Maths/MathsConstants.h"

#include <cmath>

float TFastAtan::AtanTab[TFastAtan::kTableSize];
float TFastAtan::AtanTabO8[TFastAtan::kTableSize];

TFastAtan::TFastAtan() {
    for (int i = 0; i < kTableSize; ++i) {
        float a = std::atan(static_cast<float>(i) / 1024.0f);
        AtanTab[i] = a;
        AtanTabO8[i] = a * 0.125f / (kMathsPi * 0.25f);
    }
}

// Filled early so that other static initialisers may already use the tables.
__attribute__((init_priority(200))) static TFastAtan sFastAtanTables;

float TFastAtan::Atan2(float y, float x) {
    float ay = std::fabs(y), ax = std::fabs(x);
    if (ay < kMathsTiny) return x > 0.0f ? 0.0f : kMathsPi;
    if (ax < kMathsTiny) return y > 0.0f ? kMathsHalfPi : -kMathsHalfPi;
    if (std::fabs(ay - ax) < kMathsTiny) {
        if (x > 0.0f) return y > 0.0f ? 0.25f * kMathsPi : -0.25f * kMathsPi;
        return y > 0.0f ? 0.75f * kMathsPi : -0.75f * kMathsPi;
    }
    float r = ay < ax ? ay / ax : ax / ay;
    // NaN or infinite operands have no table entry: defer to the library.
    if (!(r >= 0.0f && r <= 1.0f)) return std::atan2(y, x);
    float t = 1024.0f * r;
    int k = static_cast<int>(t);
    if (k > 1023) k = 1023;
    float f = t - static_cast<float>(k);
    float a = (1.0f - f) * AtanTab[k] + f * AtanTab[k + 1];
    if (x > 0.0f && y > 0.0f) return x > y ? a : kMathsHalfPi - a;
    if (x <= 0.0f && y > 0.0f) return ax < y ? kMathsHalfPi + a : kMathsPi - a;
    if (x < 0.0f) return ax > ay ? a - kMathsPi : -kMathsHalfPi - a;
    return ay > x ? a - kMathsHalfPi : -a;
}

uint32_t FastSqrt(uint32_t n) {
    uint32_t res = 0;
    uint32_t bit = 1u << 30;
    while (bit != 0) {
        if (n >= res + bit) {
            n -= res + bit;
            res += 2 * bit;
        }
        bit >>= 2;
        res >>= 1;
    }
    return res;
}

int32_t WithinRange(int32_t value, int32_t low, int32_t high) {
    if (high < low) return value; // an empty range has nowhere to wrap to
    // Widened so that ranges spanning the whole int range do not overflow.
    int64_t n = static_cast<int64_t>(high) - low + 1;
    int64_t r = (static_cast<int64_t>(value) - low) % n;
    int64_t result = low + r;
    if (result < low) result += n;
    return static_cast<int32_t>(result);
}
