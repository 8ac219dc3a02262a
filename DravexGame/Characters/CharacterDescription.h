#pragma once
// TEntCharacterDescription: the description of entity type 3 "Character"
// and the base of the character subclasses' descriptions.
#include "DravexGame/Characters/CharacterScales.h"
#include "DravexGame/Entities/EntItem.h"

#include <map>
#include <vector>

// Feedback events of a character, by index.
enum FeedbackEvent : int32_t {
    kFeedbackMoveTo = 0,
    kFeedbackAttack,
    kFeedbackCapture,
    kFeedbackUseObject,
    kFeedbackMurderMinion,
    kFeedbackBoostOrder,
    kFeedbackUseSpecial,
    kFeedbackUseObjectQueued,
    kFeedbackGloat,
    kFeedbackEventCount
};

// Immortality: 0 mortal, 1 immortal, 2 immortal except by health damage
// during torture.
enum ImmortalityType : int32_t { kMortal = 0, kImmortal = 1, kImmortalExceptHealthTorture = 2 };

class TEntCharacterDescription : public TEntItemDescription {
public:
    TEntCharacterDescription();
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Character; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Character, type); }

    float GetModifier(int index) const { return mModifiers[index]; }
    float GetArmour(int32_t scale) const { return mArmour[scale]; }
    // The sound of a feedback event, 0 when none.
    uint32_t GetFeedbackSound(int32_t event) const;

    // EvidenceMod, ValueMod, ThreatMod.
    float mModifiers[3] = {0.0f, 0.0f, 0.0f};
    float mArmour[kScaleCount] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    int32_t mImmortalityType = kMortal;
    bool mCanBeTagged = true;
    std::vector<uint32_t> mWeaponIDs;
    TString mDesiredName;
    bool mIsFemale = false;
    bool mImmuneToSensors = false;
    std::map<int32_t, uint32_t> mFeedbackSounds;
};

// The feedback event of a word (case ignored); any other word is MoveTo.
int32_t GetFeedbackEventFromWord(const char* word);
