#pragma once
// Small numeric helpers shared by the sound library: level measures, the
// library's random numbers, number lists in text, quadratic curves and bit
// searches.
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

// 20 log10 |x|, with |x| raised to 1e-20 first (so never below -400 dB).
float LinearLevelTodB(float value);
// RMS of samples 0, stride, 2 stride ... below count; divided by sqrt(count),
// not by the number visited. The 16-bit form scales by 2^-30 under the root.
double GetRMSLevel(const int16_t* samples, int count, int stride);
double GetRMSLevelFloat(const float* samples, int count, int stride);
// The largest |x| over the same samples; 0 when count < 1.
float GetPeakLevel(const int16_t* samples, int count, int stride);

// Random numbers from the run-time library's rand(), 13 bits used.
float RandomPMS(float range); // [-range, range)
float RandomPS(float range);  // [0, range)
float RandomUnit();           // [0, 1)

// Reads successive numbers of the text into values[k * stride] until
// maximum are read or one cannot be; returns how many were read.
int ConvertCSVStringToArray(const TString* text, float* values, int maximum, int stride);
int ConvertCSVStringToArray(const TString* text, int* values, int maximum, int stride);

// y = a t^2 + b t + c.
struct TQuadraticCurve {
    float c;
    float b;
    float a;
};
// Through p0, p1, p2 at t = 0, 1, 2.
void FitQuadratic3(TQuadraticCurve& curve, float p0, float p1, float p2);
// From p0..p3 at t = -1, 0, 1, 2; passes through p1 and p2.
void FitQuadratic4(TQuadraticCurve& curve, float p0, float p1, float p2, float p3);
// With t = (x - x0) * scale.
float EvaluateQuadratic(const TQuadraticCurve& curve, float x, float x0, float scale);

// Index of the lowest set bit; 32 for 0.
int LowestSetBit(uint32_t value);
// Index of the bit at which the count of set bits, scanning bits 0 to
// bits - 1, reaches n; 0 when it never does.
int FindNthSetBit(uint32_t mask, int n, int bits);
