#pragma once
// Small numeric helpers: float comparisons with a tolerance, the table-driven
// arc tangent, the integer square root and the integer range wrap.
#include <cstdint>

// Comparisons with a tolerance; every test is strict.
inline bool FloatIsZero(float x, float tolerance) { return -tolerance < x && x < tolerance; }
inline bool FloatGreaterThanZero(float x, float tolerance) { return x > -tolerance; }
inline bool FloatLessThanZero(float x, float tolerance) { return x < tolerance; }
inline bool FloatEquals(float a, float b, float tolerance) {
    float d = a - b;
    return -tolerance < d && d < tolerance;
}
inline bool FloatLessThan(float a, float b, float tolerance) { return a - b < tolerance; }
inline bool FloatGreaterThan(float a, float b, float tolerance) { return a - b > -tolerance; }

// Arc tangent through two tables of 1025 entries over the first octant,
// filled by the constructor; the library keeps one instance so the tables are
// ready before user code runs.
class TFastAtan {
public:
    static constexpr int kTableSize = 1025;

    TFastAtan();

    static float Atan(int i) { return AtanTab[i]; }
    static float AtanO8(int i) { return AtanTabO8[i]; }
    // The angle of the point (x, y) in (-pi, pi].
    static float Atan2(float y, float x);

    // atan(i/1024) in radians.
    static float AtanTab[kTableSize];
    // The same angle in turns (0 to 0.125).
    static float AtanTabO8[kTableSize];
};

// Largest r with r*r <= n.
uint32_t FastSqrt(uint32_t n);

// value wrapped into [low, high]; an empty range (high < low) returns value.
int32_t WithinRange(int32_t value, int32_t low, int32_t high);
