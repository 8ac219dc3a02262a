/*
 * Reads the character's part of an entity description from a text record and answers which sound
 * belongs to a feedback event. ReadAscii lets the base class read first, then matches keywords one
 * after another until none fits, and stores each value over what the description already holds.
 * The key table and the enum below it are tied by position, and the feedback words are tied to
 * event numbers in the same way. A sound is stored under its event as an id, which
 * GetFeedbackSound looks up.
 */
#include "DravexGame/Characters/CharacterDescription.h"

#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Resources/Resource.h"

#include <string>
#include <strings.h>

namespace {

// The index is the event number. Raising kFeedbackEventCount without adding a word leaves a null
// entry, which strcasecmp would then read.
const char* const kFeedbackWords[kFeedbackEventCount] = {
    "MoveTo", "Attack", "Capture", "UseObject", "MurderMinion", "BoostOrder", "UseSpecial", "UseObjectQueued", "Gloat"};

const char* const kKeys[] = {
    "---",           "EvidenceMod",    "ValueMod",       "ThreatMod",        "IsFemale",         "HiddenStats",
    "Armour.Health", "Armour.Loyalty", "Armour.Smarts",  "Armour.Attention", "Armour.Endurance", "WeaponID",
    "DesiredName",   "Immortal",       "CannotBeTagged", "ImmuneToSensors",  "FeedbackSound"};
constexpr int kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);
// Must keep the order of kKeys, since the matched index is compared with these values. The five
// armour keys take 6 to 10, so kKeyWeaponID is 11 again in both.
enum {
    kKeyDashes,
    kKeyEvidenceMod,
    kKeyValueMod,
    kKeyThreatMod,
    kKeyIsFemale,
    kKeyHiddenStats,
    kKeyArmourHealth,
    kKeyArmourEndurance = kKeyArmourHealth + 4,
    kKeyWeaponID,
    kKeyDesiredName,
    kKeyImmortal,
    kKeyCannotBeTagged,
    kKeyImmuneToSensors,
    kKeyFeedbackSound
};

int32_t ReadImmortality(int32_t current) {
    // The value follows "Immortal", with or without "=".
    std::string value = GetKeywordText() + std::string("Immortal").size();
    // Takes off one separator at most; a bare "Immortal" leaves an empty value and counts as
    // kImmortal.
    if (!value.empty() && (value[0] == '=' || value[0] == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.pop_back();
    // "false" keeps the current value, so it does not undo an immortality set before.
    if (strcasecmp(value.c_str(), "false") == 0) return current;
    if (value == "ExceptHealthTorture") return kImmortalExceptHealthTorture;
    return kImmortal;
}

} // namespace

// Case does not matter, and an unknown word falls back to MoveTo.
int32_t GetFeedbackEventFromWord(const char* word) {
    for (int32_t event = 0; event < kFeedbackEventCount; ++event)
        if (strcasecmp(word, kFeedbackWords[event]) == 0) return event;
    return kFeedbackMoveTo;
}

TEntCharacterDescription::TEntCharacterDescription() {
    mItemType = 7;
    mForcesWalkMode = true;
}

// 0 means no sound, which PlayFeedbackSound takes as nothing to play.
uint32_t TEntCharacterDescription::GetFeedbackSound(int32_t event) const {
    auto found = mFeedbackSounds.find(event);
    return found == mFeedbackSounds.end() ? 0 : found->second;
}

TError TEntCharacterDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntItemDescription::ReadAscii(filter);
    bool weaponsReplaced = false;
    for (;;) {
        int keyword = MatchKeywordArray(kKeys, &filter, kKeyCount);
        if (keyword < 0) break;
        if (keyword >= kKeyEvidenceMod && keyword <= kKeyThreatMod) {
            // The three modifiers lie in key order: ThreatMod is key 3, so it fills index 3 - 1 =
            // 2.
            ReadKeywordFloat(mModifiers[keyword - kKeyEvidenceMod]);
        } else if (keyword == kKeyIsFemale) {
            mIsFemale = true;
        } else if (keyword >= kKeyArmourHealth && keyword <= kKeyArmourEndurance) {
            float percent = 0.0f;
            // The file gives percent: "Armour.Attention" (key 9) with 25 stores 0.25 at index 3.
            // If the number cannot be read, the old value stays.
            if (ReadKeywordFloat(percent)) mArmour[keyword - kKeyArmourHealth] = percent * 0.01f;
        } else if (keyword == kKeyWeaponID) {
            // The first line of a file replaces the weapons it inherits.
            if (!weaponsReplaced) mWeaponIDs.clear();
            weaponsReplaced = true;
            mWeaponIDs.push_back(ReadRecordUnsigned());
        } else if (keyword == kKeyDesiredName) {
            mDesiredName = RecordValueText();
        } else if (keyword == kKeyImmortal) {
            mImmortalityType = ReadImmortality(mImmortalityType);
        } else if (keyword == kKeyCannotBeTagged) {
            mCanBeTagged = false;
        } else if (keyword == kKeyImmuneToSensors) {
            mImmuneToSensors = true;
        } else if (keyword == kKeyFeedbackSound) {
            std::string value = RecordValueText();
            // Splits at the first blank only, so a sound name may hold blanks itself. A second
            // line for the same event replaces the first.
            size_t space = value.find(' ');
            std::string word = value.substr(0, space);
            std::string sound = space == std::string::npos ? "" : value.substr(space + 1);
            mFeedbackSounds[GetFeedbackEventFromWord(word.c_str())] = TResource::StrToID(sound.c_str());
        }
    }
    return result;
}
