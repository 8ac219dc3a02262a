/*
 * Keeps a list of effect types on each indicator, and one shared map from character pointers to
 * the uncounted indicators bound to them.
 */
#include "DravexGame/Visuals/SpecialEffects/CharacterStateIndicatorPending.h"

#include <algorithm>
#include <map>

namespace {

std::map<const TEntCharacter*, TCharacterStateIndicator*>& Indicators() {
    static std::map<const TEntCharacter*, TCharacterStateIndicator*> indicators;
    return indicators;
}

} // namespace

// Duplicates are kept: adding a type twice makes two entries, and a single RemoveStateEffect takes
// both.
void TCharacterStateIndicator::AddStateEffect(uint32_t typeID, int32_t dummy) { mEffects.push_back({typeID, dummy}); }

void TCharacterStateIndicator::RemoveStateEffect(uint32_t typeID) {
    std::erase_if(mEffects, [typeID](const TStateEffect& effect) { return effect.mTypeID == typeID; });
}

bool TCharacterStateIndicator::HasStateEffect(uint32_t typeID) const {
    return std::any_of(mEffects.begin(), mEffects.end(),
                       [typeID](const TStateEffect& effect) { return effect.mTypeID == typeID; });
}

TCharacterStateIndicator* GetCharacterStateIndicator(const TEntCharacter* character) {
    auto found = Indicators().find(character);
    return found != Indicators().end() ? found->second : nullptr;
}

void SetCharacterStateIndicator(const TEntCharacter* character, TCharacterStateIndicator* indicator) {
    // A null erases the entry instead of storing it, so the map holds no null indicators.
    if (indicator)
        Indicators()[character] = indicator;
    else
        Indicators().erase(character);
}
