#pragma once
// The synthesis filter bank straight from its definition, for benchmarks to
// set beside the library's: every V vector by the full 64 x 32 cosine
// matrix, then the 512-tap window.
#include <cmath>
#include <vector>

#include "TarnSound/SubBand/Synthesis.h"

struct TPlainSynthesis {
    std::vector<float> mCos = std::vector<float>(64 * 32);
    std::vector<float> mV = std::vector<float>(1024, 0.0f);
    const float* mD = GetSynthesisWindow();

    TPlainSynthesis() {
        for (int i = 0; i < 64; ++i)
            for (int k = 0; k < 32; ++k) mCos[32 * i + k] = float(std::cos((16 + i) * (2 * k + 1) * M_PI / 64));
    }
    // Band-major input row in, 1152 PCM samples added into out.
    void Period(const float* input, float* out) {
        for (int t = 0; t < 36; ++t) {
            float s[32];
            for (int b = 0; b < 32; ++b) s[b] = input[36 * b + t];
            for (int i = 1023; i >= 64; --i) mV[i] = mV[i - 64];
            for (int i = 0; i < 64; ++i) {
                float sum = 0.0f;
                for (int k = 0; k < 32; ++k) sum += mCos[32 * i + k] * s[k];
                mV[i] = sum;
            }
            for (int j = 0; j < 32; ++j) {
                float sum = 0.0f;
                for (int i = 0; i < 8; ++i)
                    sum += mD[j + 64 * i] * mV[128 * i + j] + mD[j + 64 * i + 32] * mV[128 * i + 96 + j];
                out[32 * t + j] += sum;
            }
        }
    }
};
