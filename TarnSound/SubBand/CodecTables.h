#pragma once
// The encoder's fixed tables, compiled in from the codec's numeric tables by
// tools/CodecTables/make_codec_tables.py (CodecTables.cpp is its output).
#include <cstdint>

// A value per quantiser, keyed by its number of steps (0: no allocation).
struct TStepValue {
    int mSteps;
    double mValue;
};
// The quantisation coefficients A and B of a quantiser.
struct TStepPair {
    int mSteps;
    double mA;
    double mB;
};

// Scale factors 2^(1 - i/3), i = 0..62.
extern const double kScaleFactorTable[63];
// The analysis window C[0..511].
extern const double kAnalysisWindow[512];
// Scale factors used for a pair of difference classes: entry 5 x c1 + c2
// (classes 0..4) is 123, 122, 133, 113, 111, 222, 333 or 444.
extern const int kScaleFactorPatterns[25];
// Signal-to-noise ratio in dB of each quantiser, 0 steps first.
extern const TStepValue kQuantiserSnr[18];
// Quantisation coefficients of each quantiser, 3 steps first.
extern const TStepPair kQuantiserCoefficients[17];
// Threshold in quiet per FFT line 0..512 at 44100 Hz, as energy on the scale
// of unnormalised 16-bit samples.
extern const double kQuietThreshold44100[513];
