#pragma once
// The animation sets of two bodies at once (one carrying the other, one
// being guarded), indexed by body type; the per-body-type track masks that
// play an animation on the upper or lower body only; and the stored
// animations that queued actions keep loaded.
#include "DravexGame/Characters/AnimBodyTypes.h"

#include <cstdint>

class TAnimationCacheNode;
class TAnimationSet;
class TEntCharacter;
class TEntItemDescription;
class TStoredAnimation;
struct granny_track_mask;

enum TAnimMaskKind : int { kAnimMaskUpperBody = 0, kAnimMaskLowerBody = 1 };

// Missing files leave their entries null, which means no animations.
void LoadCarryAnimationSets();
void ReleaseCarryAnimationSets();
TAnimationSet* GetCarryingSet(int carriedBodyType, int carrierBodyType);
TAnimationSet* GetCarriedBySet(int carriedBodyType, int carrierBodyType);
TAnimationSet* GetBeingGuardedSet(int bodyType);
// Built from the first character of its body type and shared by all of
// them; null for a character of unknown body type or without a model.
granny_track_mask* GetTrackMask(const TEntCharacter* character, int kind);
// The body type of a character's description (9 when unknown).
int GetCharacterBodyType(const TEntCharacter* character);
// An item description's motion set for a carrier's body type (its
// "ItemMotionSet" entry), loaded on first use and kept until the carry sets
// are released; null when it names none or the file is missing.
TAnimationSet* GetItemMotionSet(const TEntItemDescription* description, int bodyType);

void RetainAnimation(const TStoredAnimation* animation);
void ReleaseAnimation(const TStoredAnimation* animation);
// Releases the entry of a node retained earlier (found by identity under its
// identifier); nothing when a purge has dropped it already.
void ReleaseRetainedNode(TAnimationCacheNode* node, uint32_t identifier);
// Drops every retained node that may be released (once per rendered frame).
void PurgeRetainedAnimations();
void ReleaseAllRetainedAnimations();
int GetRetainedAnimationCount();
