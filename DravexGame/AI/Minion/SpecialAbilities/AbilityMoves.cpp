/*
 * Gives abilities shared steps built on the character's action queue: claim a free quad and walk
 * to it, or queue one animation. The walk depends on the claim, so a character that gets no quad
 * stays put.
 */
#include "DravexGame/AI/Minion/SpecialAbilities/AbilityMoves.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <cfloat>
#include <cmath>

TVector3 ReserveQuadUnder(TEntCharacter* character, bool& reserved) {
    const TVector3& at = character->GetPosition();
    TGridTile* tile = GetWorldGrid().GetTile(int(std::lround(at.x * 0.5f)), int(std::lround(at.y * 0.5f)));
    TVector3 centre = at;
    // The reservation is tried last, so nothing is claimed on a missing, solid or full tile.
    reserved = tile && !tile->IsSolid() && tile->HasFreeQuad() && character->ReserveQuadInTile(tile, centre);
    return reserved ? centre : at;
}

TVector3 SettleOnFreeQuad(TEntCharacter* character) {
    bool reserved = false;
    TVector3 destination = ReserveQuadUnder(character, reserved);
    if (reserved) character->QueueAction(new TCEntityActionMoveTo(destination, 0.0f), 0);
    return destination;
}

void PlayAbilityAnim(TEntCharacter* character, uint32_t anim, int32_t state, uint32_t attachment) {
    character->QueueAction(new TCEntityActionAnim(anim, 0, attachment, -FLT_MAX, false), state);
}

// Multiplying before the shift keeps the fraction: low bits 0x8000 give 50, and 0xFFFF gives 99,
// never 100.
int32_t GameRandomPercent() { return int32_t(((GetGameRandom().iRand32() & 0xFFFF) * 100) >> 16); }
