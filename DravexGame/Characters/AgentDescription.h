#pragma once
// TEntAgentDescription (entity type 10): the character description with what
// an agent's escape, leaving, stealing, death and evening wear read, and a
// damage factor per trap category. The freak's description (type 62) is the
// same with its own type.
#include "DravexGame/Characters/CharacterDescription.h"

#include <utility>
#include <vector>

// The trap categories of trap descriptions: 0 None ... 13 Attraction.
constexpr int32_t kTrapCategoryCount = 14;
// The category of a name ("Fire", in any case with ignoreCase); 0 (None) for
// any other text. Agents' trap modifiers name it exactly, trap descriptions
// in any case.
int32_t TrapCategoryFromName(const char* name, bool ignoreCase = false);

class TEntAgentDescription : public TEntCharacterDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Agent; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Agent, type); }
    // The factor of the first entry of the category, 1.0 without one.
    virtual float GetTrapDamageModifier(int32_t category) const;

    float mGutsLevel = 0.0f;
    float mHeatRequired = 20.0f;
    float mEscapeTime = 120.0f;
    float mNotorietyFromGloat = 1.0f;
    float mEPGainedFromDeath = 0.0f;
    uint32_t mTortureTrainingDescriptionID = 0;
    TString mEveningWear;
    int32_t mAgentAccessLevel = 0;
    int32_t mMaxCashToSteal = 10000;
    // Other tourists take pictures of an agent of this description (the
    // bare key "Photographed").
    bool mPhotographed = false;
    std::vector<std::pair<int32_t, float>> mTrapDamageModifer;
};

class TEntFreakDescription : public TEntAgentDescription {
public:
    int32_t GetType() const override { return ET_Freak; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Freak, type); }
};
