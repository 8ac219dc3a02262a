#pragma once
// Moves that the henchman abilities share: settling a character on a free
// quad of the tile under it, and playing a plain animation.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntCharacter;

// Reserves a free quad of the tile under the character (column and row
// round(x × 0.5), round(y × 0.5)) and gives its centre; the character's own
// position when the tile is missing, solid or full.
TVector3 ReserveQuadUnder(TEntCharacter* character, bool& reserved);
// Reserves a free quad under the character and queues the walk there; the
// destination.
TVector3 SettleOnFreeQuad(TEntCharacter* character);
// Queues the animation with no flags, no height, at the entity-action
// state; attachment is the description of an object held while it plays.
void PlayAbilityAnim(TEntCharacter* character, uint32_t anim, int32_t state = 0, uint32_t attachment = 0);
// An integer from 0 to 99 from the game generator (its low 16 bits × 100
// shifted right by 16).
int32_t GameRandomPercent();
