#pragma once
// The least of the small state effects over a character until the special
// effects system builds them: the indicator keeps the effect types attached
// to it, so callers and tests can see what is shown. A character has an
// indicator only when one was bound to it.
#include "TarnBase/General/LibAllocator.h"

#include <cstdint>
#include <vector>

class TEntCharacter;

class TCharacterStateIndicator : public TBaseAllocator {
public:
    struct TStateEffect {
        uint32_t mTypeID;
        int32_t mDummy; // -1: at the character's position
    };

    // An effect of the type at the dummy of the character's model.
    void AddStateEffect(uint32_t typeID, int32_t dummy);
    // Every attached effect of the type goes; none attached does nothing.
    void RemoveStateEffect(uint32_t typeID);
    bool HasStateEffect(uint32_t typeID) const;
    const std::vector<TStateEffect>& GetStateEffects() const { return mEffects; }

private:
    std::vector<TStateEffect> mEffects;
};

// Null for a character without one.
TCharacterStateIndicator* GetCharacterStateIndicator(const TEntCharacter* character);
// Binds an indicator (not owned) to a character; null unbinds.
void SetCharacterStateIndicator(const TEntCharacter* character, TCharacterStateIndicator* indicator);
