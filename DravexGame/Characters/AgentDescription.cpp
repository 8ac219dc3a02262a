/*
 * Fills an agent's description from keyword text and answers how strongly a trap category affects
 * that agent. The base class reads its own part first, then a loop matches the agent keys until
 * one is not recognised. Trap entries are turned from names into category numbers while reading,
 * so the later lookup compares integers only. The field of view is set last and does not depend on
 * the text.
 */
#include "DravexGame/Characters/AgentDescription.h"

#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

const char* const kTrapCategoryNames[kTrapCategoryCount] = {
    "None",  "Fire",     "Electric",  "Gas",          "Physical",  "Movement", "Pit",
    "Water", "Crushing", "Confusion", "Intelligence", "Endurance", "Hypnosis", "Attraction"};

// The order must match the enum below, since a matched keyword comes back as its index in this
// array. A new key goes into both at the same place.
const char* const kKeys[] = {"---",
                             "GutsLevel",
                             "HeatRequired",
                             "EscapeTime",
                             "NotorietyFromGloat",
                             "EPGainedFromDeath",
                             "TortureTrainingDescriptionID",
                             "MaxCashToSteal",
                             "EveningWear",
                             "AccessLevel",
                             "InformationEntity",
                             "TrapDamageModifer",
                             "Photographed"};
constexpr int kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);
enum {
    kKeyDashes,
    kKeyGutsLevel,
    kKeyHeatRequired,
    kKeyEscapeTime,
    kKeyNotorietyFromGloat,
    kKeyEPGainedFromDeath,
    kKeyTortureTraining,
    kKeyMaxCashToSteal,
    kKeyEveningWear,
    kKeyAccessLevel,
    kKeyInformationEntity,
    kKeyTrapDamageModifer,
    kKeyPhotographed
};

} // namespace

// Text that matches no name gives the same 0 as "None", so a caller cannot tell the two apart from
// the result.
int32_t TrapCategoryFromName(const char* name, bool ignoreCase) {
    for (int32_t category = 0; category < kTrapCategoryCount; ++category) {
        const char* known = kTrapCategoryNames[category];
        if ((ignoreCase ? strcasecmp(known, name) : std::strcmp(known, name)) == 0) return category;
    }
    return 0;
}

TError TEntAgentDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntCharacterDescription::ReadAscii(filter);
    float* const floats[] = {&mGutsLevel, &mHeatRequired, &mEscapeTime, &mNotorietyFromGloat, &mEPGainedFromDeath};
    bool trapListStarted = false;
    for (;;) {
        int keyword = MatchKeywordArray(kKeys, &filter, kKeyCount);
        if (keyword < 0) break;
        // The five float keys are consecutive and in the order of the floats array. kKeyEscapeTime
        // is 3, for example, so it takes floats[2], which is mEscapeTime.
        if (keyword >= kKeyGutsLevel && keyword <= kKeyEPGainedFromDeath) {
            ReadKeywordFloat(*floats[keyword - kKeyGutsLevel]);
        } else if (keyword == kKeyTortureTraining) {
            // The reader works on a signed integer, so the ID goes through one and back with its
            // bits kept; it changes only when a number was read.
            int32_t value = int32_t(mTortureTrainingDescriptionID);
            if (ReadKeywordInteger(value)) mTortureTrainingDescriptionID = uint32_t(value);
        } else if (keyword == kKeyMaxCashToSteal) {
            ReadKeywordInteger(mMaxCashToSteal);
        } else if (keyword == kKeyEveningWear) {
            mEveningWear = std::string(KeywordValue().GetData()).c_str();
        } else if (keyword == kKeyAccessLevel) {
            int32_t level = 0;
            if (ReadKeywordInteger(level)) mAgentAccessLevel = std::clamp(level, 0, 2);
        } else if (keyword == kKeyInformationEntity) {
            mInformationEntity = TResource::StrToID(std::string(KeywordValue().GetData()).c_str());
        } else if (keyword == kKeyPhotographed) {
            mPhotographed = true;
        } else if (keyword == kKeyTrapDamageModifer) {
            // The first entry of a reading replaces the list held so far and later ones append.
            // Text without this key leaves the list as it was.
            if (!trapListStarted) mTrapDamageModifer.clear();
            trapListStarted = true;
            std::string value = std::string(KeywordValue().GetData());
            size_t blank = value.find(' ');
            std::string name = value.substr(0, blank);
            // "Fire 0.5" gives the name "Fire" and the factor 0.5, as strtof skips the blank.
            // "Fire" alone gives the factor 0, not the 1.0 of a category without an entry.
            float factor = blank == std::string::npos ? 0.0f : std::strtof(value.c_str() + blank, nullptr);
            mTrapDamageModifer.emplace_back(TrapCategoryFromName(name.c_str()), factor);
        }
    }
    // Agents see the same way whatever their file says.
    mFOVRange = 30.0f;
    // 0.8 of a right angle in radians: about 1.257, or 72 degrees.
    mFOVAngle = 3.14159265f * 0.5f * 0.8f;
    return result;
}

float TEntAgentDescription::GetTrapDamageModifier(int32_t category) const {
    for (const auto& [entryCategory, factor] : mTrapDamageModifer)
        if (entryCategory == category) return factor;
    return 1.0f;
}
