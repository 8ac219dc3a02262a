#pragma once
// The five scales of a character by index (their names are the building
// block's attribute names), and the damage a blow does to one of them.
#include <cstdint>

enum CharacterScale : int32_t {
    kScaleHealth = 0,
    kScaleLoyalty,
    kScaleSmarts,
    kScaleAttention,
    kScaleEndurance,
    kScaleCount
};

// The scale whose fullness softens damage to this one: Health by Endurance,
// Loyalty by Smarts, Smarts by Attention, Attention by Loyalty, Endurance by
// Health.
int32_t GetSofteningScale(int32_t scale);

// The damage a blow of amount takes: protection is min(1, difficulty factor
// x armour); the softening fraction is that scale's value / maximum, at most 1.
float ComputeScaleDamage(float amount, float difficultyFactor, float armour, float softeningFraction);
