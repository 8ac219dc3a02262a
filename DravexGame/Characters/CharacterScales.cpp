#include "DravexGame/Characters/CharacterScales.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kScaleNames[kScaleCount] = {"Health", "Loyalty", "Smarts", "Attention", "Endurance"};

} // namespace

const char* GetScaleName(int32_t scale) { return scale >= 0 && scale < kScaleCount ? kScaleNames[scale] : ""; }

int32_t GetScaleFromName(const char* name) {
    for (int32_t scale = 0; scale < kScaleCount; ++scale)
        if (std::strcmp(name, kScaleNames[scale]) == 0) return scale;
    return -1;
}

int32_t GetSofteningScale(int32_t scale) {
    static const int32_t kSoftening[kScaleCount] = {kScaleEndurance, kScaleSmarts, kScaleAttention, kScaleLoyalty,
                                                    kScaleHealth};
    return scale >= 0 && scale < kScaleCount ? kSoftening[scale] : kScaleHealth;
}

float ComputeScaleDamage(float amount, float difficultyFactor, float armour, float softeningFraction) {
    float protection = std::min(1.0f, difficultyFactor * armour);
    return amount * (1.0f - std::min(softeningFraction, 1.0f) * protection);
}
