#include "TarnSound/SubBand/FXReverb.h"

#include <algorithm>

void TFXReverb::Init(float roomSize, float rate) {
    mRoomSize = std::clamp(roomSize, 10.0f, 500.0f);
    mRate = rate;
}

void TFXReverb::SetOutputTaps(int line, int count, const float* delays, const float* gains) {
    if (line < 0 || line > 1) return;
    mTapCount = std::clamp(count, 0, 8);
    for (int tap = 0; tap < mTapCount; ++tap) {
        mTapDelay[line][tap] = delays[tap];
        mTapGain[line][tap] = std::clamp(gains[tap], -1.0f, 1.0f);
    }
}
