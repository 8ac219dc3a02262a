#pragma once
// The command a click on a target gives a selected character, and whether the
// cursor shows it as possible. The player's click runs the callback with the
// character and the target.
#include <cstdint>

class TEntCharacter;
class TEntity;

using TContextCallback = void (*)(TEntCharacter* character, TEntity* target);

// The command that does nothing.
void DoNothingContextAction(TEntCharacter* character, TEntity* target);

struct TContextAction {
    TContextCallback mCallback = DoNothingContextAction;
    bool mEnabled = false;

    bool DoesNothing() const { return mCallback == DoNothingContextAction; }
    // Runs the callback when the action is enabled; true when it ran.
    bool Run(TEntCharacter* character, TEntity* target) const {
        if (!mEnabled || !mCallback) return false;
        mCallback(character, target);
        return true;
    }
};

// True when the entity's description is of the entity type or one below it.
bool IsEntityOfType(const TEntity* entity, int32_t type);
