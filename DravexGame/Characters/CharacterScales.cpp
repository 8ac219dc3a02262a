/*
 * Picks the scale that cushions a blow, with Health for an index out of range, and works out the
 * damage left.
 */
#include "DravexGame/Characters/CharacterScales.h"

#include <algorithm>

int32_t GetSofteningScale(int32_t scale) {
    static const int32_t kSoftening[kScaleCount] = {kScaleEndurance, kScaleSmarts, kScaleAttention, kScaleLoyalty,
                                                    kScaleHealth};
    return scale >= 0 && scale < kScaleCount ? kSoftening[scale] : kScaleHealth;
}

float ComputeScaleDamage(float amount, float difficultyFactor, float armour, float softeningFraction) {
    float protection = std::min(1.0f, difficultyFactor * armour);
    // With amount 10, softening 0.5 and protection 1, 5 gets through.
    return amount * (1.0f - std::min(softeningFraction, 1.0f) * protection);
}
